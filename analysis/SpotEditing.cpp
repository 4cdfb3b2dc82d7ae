// Applying an outline to a working spot, adding a drawn spot to a gel and
// its MFA set, and moving, stretching or shrinking a spot; the registration
// with the core.

#include "analysis/SpotEditing.h"

#include "analysis/ContourTrace.h"
#include "analysis/SpotEditingOutline.h"
#include "analysis/SpotEditingSet.h"

#include "core/spot/DetailedSpot.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/match/MatchMatrix.h"
#include "core/operation/OperationManager.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotEditingServices.h"

#include <cmath>
#include <memory>

namespace spotediting {

namespace {

// A drawn spot's first radius, until quantification measures it.
constexpr float kDrawnSpotRadius = 5.0f;

// The drawn outline as a closed polygon.
CropPolygon ClosedPolygon(const SpotOutline& outline)
{
    CropPolygon polygon;
    for (const OutlinePoint& p : outline.points)
        polygon.AddPoint(p);
    if (!outline.points.empty() && outline.points.front() != outline.points.back())
        polygon.AddPoint(outline.points.front());
    polygon.ComputeCentroid();
    return polygon;
}

// The new spots are in their lists (found by id, as appending may have
// moved earlier ones): each gel's spot but the IPS gel's is linked from the
// IPS gel's, and every gel's matches outside the set lose VALID.
void LinkNewSpots(int operation, const std::vector<Gel*>& gels, std::size_t ips, const std::vector<int>& ids)
{
    Spot* ipsSpot = gels[ips]->Spots().FindById(ids[ips]);
    for (std::size_t i = 0; i < gels.size(); ++i) {
        if (i == ips || ipsSpot == nullptr)
            continue;
        Spot* spot = gels[i]->Spots().FindById(ids[i]);
        if (PairMatch* match = MfaMatchOf(*gels[ips], *gels[i]); match != nullptr && spot != nullptr)
            LinkByPrimaryVector(operation, *match, *ipsSpot, *spot);
    }
    for (Gel* gel : gels)
        if (Experiment* experiment = gel->GetExperiment())
            experiment->GetMatchMatrix().InvalidateMatchesOfGel(operation, gel, true);
}

}  // namespace

void ApplyOutlineToSpot(DetailedSpot& spot, EditablePolygon& polygon, bool moveCentre)
{
    spot.SetOutline(polygon, moveCentre);
    spot.SetManualActive(true);
    if (spot.gel != nullptr)
        spot.gel->QuantifySpotInOutline(spot, polygon.outline);
}

int FindIpsGelIndex(const std::vector<Gel*>& gels)
{
    for (std::size_t i = 0; i < gels.size(); ++i)
        if (gels[i] != nullptr && gels[i]->IsIpsGel())
            return static_cast<int>(i);
    return -1;
}

bool AddSpotToGels(Gel& gel, float x, float y, const SpotOutline& outline, std::string* refusal)
{
    if (gel.GetExperiment() == nullptr)
        return Refuse(refusal, kNoExperiment);
    const CropPolygon drawn = ClosedPolygon(outline);
    if (!IsEditableOutline(drawn))
        return Refuse(refusal, kDegenerateOutline);
    EditingSet set(gel);
    if (set.IsTooLarge())
        return Refuse(refusal, TooLargeSetText(gel, set.Gels().size()));
    const int ips = set.IsMfaSet() ? FindIpsGelIndex(set.Gels()) : 0;
    if (ips < 0)
        return Refuse(refusal, kNoIpsGel);
    if (!set.HoldImages())
        return Refuse(refusal, kNoImage);

    const std::vector<Gel*>& gels = set.Gels();
    std::vector<std::unique_ptr<DetailedSpot>> spots;
    std::vector<DetailedSpot*> toStore;
    std::vector<int> ids;
    for (Gel* member : gels) {
        auto spot = std::make_unique<DetailedSpot>(member, x, y, kDrawnSpotRadius, 0, 1.0f);
        spot->id = member->Spots().GetCount() + 1;
        CropPolygon polygon = drawn;
        ApplyOutlineToSpot(*spot, polygon, false);
        ids.push_back(spot->id);
        toStore.push_back(spot.get());
        spots.push_back(std::move(spot));
    }
    const int operation = OperationManager::DrawSpot(toStore, [&](int op) {
        for (std::size_t i = 0; i < gels.size(); ++i)
            gels[i]->Spots().AppendSpot(*spots[i]);
        LinkNewSpots(op, gels, static_cast<std::size_t>(ips), ids);
    });
    return operation >= 0;
}

bool DrawSpot(Spot* spot, bool stretch, float x, float y, std::string* refusal)
{
    if (spot == nullptr)
        return Refuse(refusal, kNoSpot);
    Gel* gel = spot->gel;
    if (gel == nullptr || gel->GetExperiment() == nullptr)
        return Refuse(refusal, kNoExperiment);
    const SpotOutline& outline = spot->GetOutline(gel);
    if (outline.IsEmpty())
        return Refuse(refusal, kNoOutline);
    CropPolygon polygon = CropPolygon::FromOutline(outline);
    if (!IsEditableOutline(polygon))
        return Refuse(refusal, kDegenerateOutline);
    GelImageLock image(*gel);
    if (!image.Ok())
        return Refuse(refusal, kNoImage);
    const int width = gel->RawImage().width;
    const int height = gel->RawImage().height;

    if (!std::isfinite(x) || !std::isfinite(y))
        return Refuse(refusal, kOutsideImage);
    const bool move = x >= 0 && y >= 0;
    polygon.SelectAllPoints();
    if (!move) {
        polygon.GrowShrink(!stretch, 0, 0, width - 1, height - 1);
    } else {
        if (x >= static_cast<float>(width) || y >= static_cast<float>(height))
            return Refuse(refusal, kOutsideImage);
        polygon.Translate(static_cast<int>(x) - polygon.centreX, static_cast<int>(y) - polygon.centreY);
    }
    DetailedSpot working;
    working.AssignFromSpot(*spot);
    ApplyOutlineToSpot(working, polygon, true);
    return OperationManager::ChangeSpotOutline(*gel, working, stretch, move, [&](int) {
        static_cast<Spot&>(*spot) = static_cast<const Spot&>(working);
    });
}

}  // namespace spotediting

void RegisterSpotEditing()
{
    SpotEditingServices services;
    services.normalizeOutline = [](SpotOutline& outline) {
        CropPolygon polygon;
        for (const OutlinePoint& p : outline.points)
            polygon.AddPoint(p);
        NormalizeOutline(polygon);
        outline.Assign(polygon.outline);
    };
    services.addSpotToGels = [](Gel& gel, float x, float y, const SpotOutline& outline) {
        return spotediting::AddSpotToGels(gel, x, y, outline);
    };
    GetSpotEditingServices().Exchange(services);
    // Selecting a spot of an IPS gel selects its partners on the set's
    // other gels; the core finds them through this layer's vector lookup.
    SetMfaPartnerFinder(&spotediting::FindMfaPartners);
}
