// Merging two spots of a gel, and their partners on the other gels of an
// MFA set, into the brighter one.

#include "analysis/SpotEditing.h"

#include "analysis/ContourTrace.h"
#include "analysis/SpotEditingOutline.h"
#include "analysis/SpotEditingSet.h"

#include "core/spot/DetailedSpot.h"
#include "core/gel/Gel.h"
#include "core/operation/OperationManager.h"

#include <memory>
#include <utility>

namespace spotediting {

namespace {

// The kept and the removed spot on one gel of the merge; the removed one
// is missing when the set links no partner of it to that gel.
struct MergePair {
    Spot* kept = nullptr;
    Spot* removed = nullptr;
};

// The pairs of the partner gels first, then the spots' own gel.
std::vector<MergePair> MergePairs(Spot& kept, Spot& removed)
{
    std::vector<MergePair> pairs;
    const std::vector<MfaPartner> removedPartners = CollectMfaPartners(removed);
    for (const MfaPartner& partner : CollectMfaPartners(kept)) {
        MergePair pair{partner.spot, nullptr};
        for (const MfaPartner& other : removedPartners)
            if (other.spot->gel == partner.spot->gel)
                pair.removed = other.spot;
        pairs.push_back(pair);
    }
    pairs.push_back({&kept, &removed});
    return pairs;
}

}  // namespace

bool MergeSpots(Spot* a, Spot* b, float maxDistance, std::string* refusal)
{
    if (a == nullptr || b == nullptr)
        return Refuse(refusal, kNoSpot);
    if (a == b || (a->gel == b->gel && a->id != 0 && a->id == b->id))
        return Refuse(refusal, kSameSpot);
    Gel* gel = a->gel;
    if (gel == nullptr || gel->GetExperiment() == nullptr)
        return Refuse(refusal, kNoExperiment);
    if (b->gel != gel)
        return Refuse(refusal, kDifferentGels);

    // The brighter spot stays, b on equal values; a spot of a superspot
    // stays rather than one of none, so that the superspot keeps its spot.
    Spot* kept = a->GetNormalizedIntensity() > b->GetNormalizedIntensity() ? a : b;
    Spot* removed = kept == a ? b : a;
    if (!kept->HasSuperSpot() && removed->HasSuperSpot())
        std::swap(kept, removed);

    CropPolygon united = CropPolygon::FromOutline(kept->GetOutline(gel));
    const CropPolygon other = CropPolygon::FromOutline(removed->GetOutline(gel));
    if (united.Count() == 0 || other.Count() == 0)
        return Refuse(refusal, kNoOutline);
    if (!IsEditableOutline(united) || !IsEditableOutline(other))
        return Refuse(refusal, kDegenerateOutline);
    // Written so that a NaN limit refuses too.
    if (!(united.MinDistance(other) <= static_cast<double>(maxDistance)))
        return Refuse(refusal, kTooFarApart);
    UniteOutlines(united, other);
    if (!IsEditableOutline(united))
        return Refuse(refusal, kDegenerateOutline);

    EditingSet set(*gel);
    if (set.IsTooLarge())
        return Refuse(refusal, TooLargeSetText(*gel, set.Gels().size()));
    if (!set.HoldImages())
        return Refuse(refusal, kNoImage);

    // Working copies only: the spots themselves change once the operation
    // has stored the copies.
    const std::vector<MergePair> pairs = MergePairs(*kept, *removed);
    std::vector<std::unique_ptr<DetailedSpot>> copies;
    std::vector<Spot*> keptCopies;
    std::vector<Spot*> removedCopies;
    for (const MergePair& pair : pairs) {
        auto copy = std::make_unique<DetailedSpot>();
        copy->AssignFromSpot(*pair.kept);
        CropPolygon polygon = united;
        ApplyOutlineToSpot(*copy, polygon, true);
        copy->intensity = pair.kept->intensity + (pair.removed != nullptr ? pair.removed->intensity : 0.0f);
        keptCopies.push_back(copy.get());
        copies.push_back(std::move(copy));
        if (pair.removed != nullptr) {
            auto gone = std::make_unique<DetailedSpot>();
            gone->AssignFromSpot(*pair.removed);
            gone->SetManualActive(false);
            removedCopies.push_back(gone.get());
            copies.push_back(std::move(gone));
        }
    }

    const int operation = OperationManager::MergeSpots(*gel->GetExperiment(), keptCopies, removedCopies, [&](int) {
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            *pairs[i].kept = static_cast<const Spot&>(*keptCopies[i]);
            if (pairs[i].removed != nullptr)
                pairs[i].removed->SetManualActive(false);
        }
    });
    if (operation < 0)
        return false;
    kept->SetSelected(false);
    removed->SetSelected(false);
    for (const MergePair& pair : pairs)
        pair.kept->gel->Spots().Reload(false);
    return true;
}

}  // namespace spotediting
