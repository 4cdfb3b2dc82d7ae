// Splitting a spot along a drawn segment, and its partners on the other
// gels of an MFA set along the same segment.

#include "analysis/SpotEditing.h"

#include "analysis/OutlineSplit.h"
#include "analysis/SpotEditingOutline.h"
#include "analysis/SpotEditingSet.h"

#include "core/spot/DetailedSpot.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/match/MatchMatrix.h"
#include "core/operation/OperationManager.h"

#include <cmath>
#include <memory>

namespace spotediting {

namespace {

// One spot that the split changes: the spot on its gel (by id, since new
// spots may move the list), its working copy holding the largest piece and
// the new spots of the further pieces.
struct SplitTarget {
    Gel* gel = nullptr;
    int id = 0;
    PairMatch* match = nullptr;  // the match that links it to the split spot; null for that spot
    float storedIntensity = 0.0f;
    std::unique_ptr<DetailedSpot> working;
    std::vector<std::unique_ptr<DetailedSpot>> added;
};

// The pieces keep the spot's stored intensity together, in proportion to
// what each measured; when they measured nothing (a flat image, or the
// background at the spot's level), in proportion to their areas.
void ShareIntensity(SplitTarget& target, const std::vector<double>& areas)
{
    std::vector<DetailedSpot*> spots{target.working.get()};
    for (const auto& spot : target.added)
        spots.push_back(spot.get());
    double measured = 0.0;
    double area = 0.0;
    for (std::size_t i = 0; i < spots.size(); ++i) {
        measured += spots[i]->intensity;
        area += areas[i];
    }
    const double stored = target.storedIntensity;
    for (std::size_t i = 0; i < spots.size(); ++i) {
        double share = 1.0 / static_cast<double>(spots.size());
        if (measured > 0.0 && std::isfinite(measured))
            share = spots[i]->intensity / measured;
        else if (area > 0.0)
            share = areas[i] / area;
        spots[i]->intensity = static_cast<float>(stored * share);
    }
}

}  // namespace

bool SplitSpot(Spot* spot, float x1, float y1, float x2, float y2, std::string* refusal)
{
    if (spot == nullptr)
        return Refuse(refusal, kNoSpot);
    Gel* gel = spot->gel;
    if (gel == nullptr || gel->GetExperiment() == nullptr)
        return Refuse(refusal, kNoExperiment);
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2) ||
        (x1 == x2 && y1 == y2))
        return Refuse(refusal, kZeroLengthSegment);
    CropPolygon polygon = CropPolygon::FromOutline(spot->GetOutline(gel));
    if (polygon.Count() <= 2)
        return Refuse(refusal, kNoOutline);
    if (!IsEditableOutline(polygon))
        return Refuse(refusal, kDegenerateOutline);
    if (gel->GetMfaIndex() > 0 && !gel->IsIpsGel())
        return Refuse(refusal, kSecondaryMfaGel);
    EditingSet set(*gel);
    if (set.IsTooLarge())
        return Refuse(refusal, TooLargeSetText(*gel, set.Gels().size()));
    if (!set.HoldImages())
        return Refuse(refusal, kNoImage);

    std::vector<CropPolygon> pieces;
    const int k = SplitOutlineAlongSegment(polygon, pieces, static_cast<double>(x1) - x2,
                                           static_cast<double>(y1) - y2, x2, y2);
    std::vector<double> areas{EnclosedArea(polygon)};
    for (const CropPolygon& piece : pieces)
        areas.push_back(EnclosedArea(piece));

    std::vector<SplitTarget> targets(1);
    targets[0].gel = gel;
    targets[0].id = spot->id;
    targets[0].storedIntensity = spot->intensity;
    std::vector<Spot*> originals{spot};
    if (set.IsMfaSet()) {
        for (const MfaPartner& partner : CollectMfaPartners(*spot)) {
            SplitTarget target;
            target.gel = partner.spot->gel;
            target.id = partner.spot->id;
            target.match = partner.match;
            target.storedIntensity = partner.spot->intensity;
            targets.push_back(std::move(target));
            originals.push_back(partner.spot);
        }
    }

    std::vector<DetailedSpot*> changed;
    std::vector<std::vector<DetailedSpot*>> newSpots;
    for (std::size_t t = 0; t < targets.size(); ++t) {
        SplitTarget& target = targets[t];
        target.working = std::make_unique<DetailedSpot>();
        target.working->AssignFromSpot(*originals[t]);
        CropPolygon largest = polygon;
        ApplyOutlineToSpot(*target.working, largest, true);
        changed.push_back(target.working.get());
        if (k <= 1) {
            target.working->intensity = target.storedIntensity;
            continue;
        }
        const int count = target.gel->Spots().GetCount();
        std::vector<DetailedSpot*> list;
        for (std::size_t j = 0; j < pieces.size(); ++j) {
            auto piece = std::make_unique<DetailedSpot>();
            piece->AssignFromSpot(*originals[t]);
            piece->superSpotLink = 0;
            piece->selected = false;
            piece->id = count + static_cast<int>(j) + 1;
            CropPolygon outline = pieces[j];
            ApplyOutlineToSpot(*piece, outline, true);
            list.push_back(piece.get());
            target.added.push_back(std::move(piece));
        }
        ShareIntensity(target, areas);
        newSpots.push_back(std::move(list));
    }

    const int operation = OperationManager::SplitSpot(changed, newSpots, [&](int op) {
        for (SplitTarget& target : targets)
            for (const auto& piece : target.added)
                target.gel->Spots().AppendSpot(*piece);
        // The new spots of a partner gel are linked from the split gel's new
        // spot of the same piece, in the partner's match.
        for (std::size_t t = 1; t < targets.size(); ++t) {
            if (targets[t].match == nullptr)
                continue;
            for (std::size_t j = 0; j < targets[t].added.size(); ++j) {
                Spot* own = gel->Spots().FindById(targets[0].added[j]->id);
                Spot* partner = targets[t].gel->Spots().FindById(targets[t].added[j]->id);
                if (own != nullptr && partner != nullptr)
                    LinkByPrimaryVector(op, *targets[t].match, *partner, *own);
            }
        }
        for (SplitTarget& target : targets) {
            if (k > 1)
                gel->GetExperiment()->GetMatchMatrix().InvalidateMatchesOfGel(op, target.gel, true);
            if (Spot* stored = target.gel->Spots().FindById(target.id))
                *stored = static_cast<const Spot&>(*target.working);
        }
    });
    return operation >= 0;
}

}  // namespace spotediting
