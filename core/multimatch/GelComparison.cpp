/*
 * Implements the comparison model together with its per-superspot view. Superspots are reached
 * through the owner by index and wrapped in a short-lived ComparedSuperSpot, which looks up their
 * spots on the gels held in `gels_`; selection, intensity and assignment work builds on that view.
 * The selected state lives in the spots themselves, so whole-superspot selection is derived by
 * scanning and cached against the selection change counter. Regulation classes and scale steps are
 * computed from the limits, separators and colours kept here. Manual assignments are checked for
 * refusals first and then handed to the owner or the model operations.
 */
#include "core/multimatch/GelComparison.h"

#include "core/gel/Gel.h"
#include "core/multimatch/MultiMatch.h"
#include "core/gel/ModelOperations.h"
#include "core/match/PairMatch.h"
#include "core/spot/Spot.h"
#include "core/multimatch/SuperSpot.h"

#include <algorithm>
#include <cmath>

namespace {

// Red sits in the low byte. Components must lie in 0..255, since nothing is masked and a larger
// one would spill into its neighbour; (238, 140, 0) packs to 238 + 140 * 256 = 36078.
constexpr int32_t PackRgb(int red, int green, int blue)
{
    return red | (green << 8) | (blue << 16);
}

// Two compared gels belong together when they are of one group and one
// puzzle fraction.
bool SameGroupAndFraction(Gel& a, Gel& b)
{
    return a.Group() == b.Group() && a.Info().PuzzleFractionId() == b.Info().PuzzleFractionId();
}

}  // namespace

// Three colours match the three classes that the two default separators produce. Replacing one
// list through its setter leaves the other as it was, and a class index without a colour then
// reads as -1.
GelComparison::GelComparison(MultiMatch* owner)
    // The regulation colours of the comparison views: down, unchanged, up.
    : classColours_{PackRgb(2, 176, 202), PackRgb(238, 140, 0), PackRgb(178, 4, 94)}, owner_(owner)
{
}

// ---- Owner and gels -----------------------------------------------------------

int GelComparison::GetSuperSpotCount() const
{
    return owner_ != nullptr ? owner_->GetSuperSpotCount() : 0;
}

// The index is checked against the current count on each call, so loops that compare with
// GetSuperSpotCount() get a non-null superspot as long as the list does not change under them.
SuperSpot* GelComparison::GetSuperSpot(int index) const
{
    if (owner_ == nullptr || index < 0 || index >= owner_->GetSuperSpotCount())
        return nullptr;
    return owner_->SuperSpotAt(index);
}

Experiment* GelComparison::GetExperiment() const
{
    return owner_ != nullptr ? owner_->GetExperiment() : nullptr;
}

void GelComparison::SetAnalysisGroups(AnalysisGroups* groups)
{
    if (owner_ != nullptr)
        owner_->SetAnalysisGroups(groups);
}

AnalysisGroups* GelComparison::GetAnalysisGroups() const
{
    return owner_ != nullptr ? owner_->GetAnalysisGroups() : nullptr;
}

// Returning null outside the range lets SpotOnGel() and the two-sided intensity lookup ask for gel
// 0 or 1 even when fewer gels are compared.
Gel* GelComparison::GelAt(int index) const
{
    return index >= 0 && index < GelCount() ? gels_[static_cast<std::size_t>(index)] : nullptr;
}

void GelComparison::AddGel(Gel* gel)
{
    if (gel == nullptr)
        return;
    // Searching from the back finds the last relative, and inserting behind it keeps arrival order
    // within a group: with A1, A2, B1 present, A3 matches at i = 1 and goes in at index 2. A gel
    // that is already listed is not filtered out.
    for (std::size_t i = gels_.size(); i-- > 0;) {
        if (SameGroupAndFraction(*gels_[i], *gel)) {
            gels_.insert(gels_.begin() + static_cast<std::ptrdiff_t>(i) + 1, gel);
            return;
        }
    }
    gels_.push_back(gel);
}

// Erases every occurrence of the pointer; a gel that is not listed changes nothing.
void GelComparison::RemoveGel(const Gel* gel)
{
    std::erase(gels_, gel);
}

// ---- Scale and classes --------------------------------------------------------

double GelComparison::GetScaleValue(int i, int n) const
{
    if (i <= 0)
        return lowerLimit_;
    if (i >= n)
        return upperLimit_;
    // Past the two end checks 0 < i < n holds, so n is at least 2 and the divisor n - 1 is not
    // zero.
    const double k = std::log(upperLimit_ / lowerLimit_) / (n - 1);
    // An exponential curve pinned to the lower limit at i = 0 and the upper at i = n. With the
    // default limits and n = 7, k is ln 10, and i = 5 gives about 0.001 + 999.999 * 99999 /
    // 9999999 = 10.0009, which rounds to 10.0.
    const double v = lowerLimit_ + (upperLimit_ - lowerLimit_) * (std::exp(i * k) - 1.0) / (std::exp(n * k) - 1.0);
    if (v >= 1.0)
        return std::trunc(v * 10.0 + 0.5) * 0.1;
    // Rounding the reciprocal keeps down-regulation factors as readable as up-regulation ones: v =
    // 0.1009 gives 10 / v = 99.1, so 9.9, and the result is 1 / 9.9.
    return 1.0 / (std::trunc(10.0 / v + 0.5) * 0.1);
}

int GelComparison::GetScaleStep(double value, int n) const
{
    if (value <= lowerLimit_)
        return 0;
    if (value >= upperLimit_)
        return n;
    // The early returns keep the value strictly between the limits, so the logarithm's argument is
    // above 1 and the result stays in 0..n. With the default limits and n = 6, the value 1 gives
    // ln(1000) * 6 / ln(1000000) = 3.
    return static_cast<int>(std::log(value / lowerLimit_) * n / std::log(upperLimit_ / lowerLimit_) + 0.5);
}

int GelComparison::GetRegulationClass(double ratio) const
{
    if (ratio <= -10.0)
        return -1;
    // Starts as the class above all separators, which remains when no separator matches. With 0.3
    // and 3, a ratio of 0.3 fails the first test and gets class 1, while 3 matches neither and
    // gets class 2.
    std::size_t found = separators_.size();
    for (std::size_t s = 0; s < separators_.size(); ++s) {
        // The separators must be ascending, as the first one above the ratio wins. Ratios above
        // -10 up to and including -1 match none and so end in the last class.
        if (ratio > -1.0 && ratio < separators_[s]) {
            found = s;
            break;
        }
    }
    return found >= classColours_.size() ? -1 : static_cast<int>(found);
}

// ---- Sides ----------------------------------------------------------------------

std::optional<int> GelComparison::HubGroupOfSide(int side) const
{
    // An empty result tells the callers to use the compared gels instead of hub groups; a hub with
    // a single group has no second side to offer.
    const AnalysisGroups* hub = GetAnalysisGroups();
    if (hub == nullptr || hub->GroupCount() <= 1)
        return std::nullopt;
    return side == 0 ? hub->FirstComparedGroup() : hub->SecondComparedGroup();
}

void GelComparison::GetComparedIntensities(const ComparedSuperSpot& compared, float& side1, float& side2) const
{
    float* sides[2] = {&side1, &side2};
    AnalysisGroups* hub = GetAnalysisGroups();
    for (int side = 0; side < 2; ++side) {
        float& value = *sides[side];
        value = 0.0f;
        // A group index here implies a non-null hub, because HubGroupOfSide() returns one only
        // from a hub; that is why `hub` is used without its own check.
        if (const std::optional<int> group = HubGroupOfSide(side)) {
            if (*group < 0 || *group >= hub->GroupCount())
                continue;
            const float average = hub->GroupAverageIntensity(hub->GroupSpots(compared.Get(), *group));
            // A negative average means that none could be formed. It becomes 0, the same value as
            // an absent spot, so ratio selection treats both as missing on that side.
            value = average < 0.0f ? 0.0f : average;
        } else if (const Spot* spot = compared.SpotOnGel(side)) {
            value = spot->GetNormalizedIntensity();
        }
    }
}

// The first label names side 2 and the second side 1 when the hub supplies them; the pair match
// likewise names gel 1 before gel 0. A pair match takes precedence over the hub.
void GelComparison::GetIntensityAxisLabels(PairMatch* match, std::string& first, std::string& second) const
{
    if (match != nullptr) {
        first = "Intensity in " + (match->Gel1() != nullptr ? match->Gel1()->GetName() : std::string());
        second = "Intensity in " + (match->Gel0() != nullptr ? match->Gel0()->GetName() : std::string());
        return;
    }
    AnalysisGroups* hub = GetAnalysisGroups();
    if (hub == nullptr)
        return;
    const auto label = [hub](int group) {
        if (group < 0 || group >= hub->GroupCount())
            return std::string("Average Intensity");
        return "Average Intensity in " + hub->GroupName(group);
    };
    first = label(hub->SecondComparedGroup());
    second = label(hub->FirstComparedGroup());
}

// ---- Selection ------------------------------------------------------------------

void GelComparison::DeselectAllSpots()
{
    for (Gel* gel : gels_)
        gel->Spots().DeselectAll();
}

void GelComparison::InvertSelection(bool activeOnly)
{
    for (Gel* gel : gels_)
        gel->Spots().InvertSelection(activeOnly);
    // Must follow the inversion of the gels, since it reads the new states. A superspot with one
    // of two spots selected still has one selected after inverting, so both end up selected; a
    // wholly selected one has none left and stays unselected.
    for (int i = 0; i < GetSuperSpotCount(); ++i) {
        SuperSpot* superSpot = GetSuperSpot(i);
        if (activeOnly && !superSpot->IsActive())
            continue;
        const ComparedSuperSpot compared(*superSpot, *this);
        compared.SelectSpots(compared.IsAnySpotSelected());
    }
}

int GelComparison::SyncSuperSpotSelection(const Gel* gel, const Spot* spot)
{
    int count = 0;
    for (int i = 0; i < GetSuperSpotCount(); ++i) {
        SuperSpot* superSpot = GetSuperSpot(i);
        const Spot* onGel = superSpot->GetSpotOnGel(gel);
        if (spot != nullptr && onGel != spot)
            continue;
        // The state is read from the reference gel before any spot is written. A superspot without
        // a spot on that gel, reached when `spot` is null, is deselected on the other gels.
        ComparedSuperSpot(*superSpot, *this).SelectSpots(onGel != nullptr && onGel->selected);
        ++count;
    }
    return count;
}

// One scan refreshes the count, the single selected superspot and the any-selected flag together,
// so HasSelection() and GetSingleSelectedSuperSpot() call this before reading their fields.
int GelComparison::CountSelectedSuperSpots()
{
    const uint64_t stamp = SelectionChangeCounter();
    if (stamp == selectionStamp_)
        return selectedCount_;
    selectionStamp_ = stamp;
    selectedCount_ = 0;
    singleSelected_ = nullptr;
    for (int i = 0; i < GetSuperSpotCount(); ++i) {
        SuperSpot* superSpot = GetSuperSpot(i);
        if (!ComparedSuperSpot(*superSpot, *this).AreAllSpotsSelected())
            continue;
        // Holds the superspot at a count of exactly 1; the second hit resets it to null, and later
        // hits keep it null.
        singleSelected_ = ++selectedCount_ == 1 ? superSpot : nullptr;
    }
    // Spots selected on a compared gel count as a selection even when no superspot is wholly
    // selected.
    anySelected_ = selectedCount_ > 0 ||
                   std::any_of(gels_.begin(), gels_.end(), [](Gel* gel) { return gel->Spots().CountSelected() > 0; });
    return selectedCount_;
}

bool GelComparison::HasSelection()
{
    CountSelectedSuperSpots();
    return anySelected_;
}

SuperSpot* GelComparison::GetSingleSelectedSuperSpot()
{
    CountSelectedSuperSpots();
    return singleSelected_;
}

// The count covers the superspots that qualify, including those already in the requested state.
int GelComparison::SelectSuperSpotsByRatio(float lower, float upper, bool select)
{
    int changed = 0;
    for (int i = 0; i < GetSuperSpotCount(); ++i) {
        SuperSpot* superSpot = GetSuperSpot(i);
        const ComparedSuperSpot compared(*superSpot, *this);
        if (!superSpot->IsActive() || !compared.HasActiveSpot())
            continue;
        float a = 0.0f;
        float b = 0.0f;
        GetComparedIntensities(compared, a, b);
        bool qualifies = false;
        // Here `a` is side 1 and `b` side 2: 200 and 600 give a ratio of 3. The division needs
        // both to be non-zero, and a negative limit on either end rules out the two-sided
        // superspots altogether.
        if (b != 0.0f && a != 0.0f) {
            const float ratio = b / a;
            qualifies = lower >= 0.0f && upper >= 0.0f && lower <= ratio && ratio <= upper;
        } else if (b != 0.0f) {
            // A spot on side 2 alone has no finite ratio, so the sign of the upper limit decides.
            qualifies = upper < 0.0f;
        } else {
            // Reached whenever side 2 is 0, including when both sides are 0.
            qualifies = lower < 0.0f;
        }
        if (qualifies) {
            compared.SelectSpots(select);
            ++changed;
        }
    }
    return changed;
}

// A null `spot` matches the first superspot that has no spot on the gel.
int GelComparison::FindSuperSpotIndexOfSpot(const Gel* gel, const Spot* spot) const
{
    for (int i = 0; i < GetSuperSpotCount(); ++i) {
        if (GetSuperSpot(i)->GetSpotOnGel(gel) == spot)
            return i;
    }
    return -1;
}

int GelComparison::FindNearestEstimatedSuperSpot(const Gel* gel, float x, float y) const
{
    // Estimated positions farther than 10 pixels are no hit.
    double best = 100.0;
    int found = -1;
    for (int i = 0; i < GetSuperSpotCount(); ++i) {
        float ex = 0.0f;
        float ey = 0.0f;
        if (!GetSuperSpot(i)->GetEstimatedPosition(gel, ex, ey))
            continue;
        const double dx = static_cast<double>(ex) - x;
        const double dy = static_cast<double>(ey) - y;
        // Squared distances are compared, hence the starting 100. The test is strict: an offset of
        // (6, 8) gives exactly 100 and is no hit, and among equal distances the lowest index wins.
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            found = i;
        }
    }
    return found;
}

// ---- Manual assignment ------------------------------------------------------------

std::optional<std::string> GelComparison::AssignSpotToSuperSpot(SuperSpot* target, SuperSpot* source, Gel* gel)
{
    if (target == nullptr)
        return "No selected super-spot";
    if (source != nullptr && source->GetSpotOnGel(gel) == nullptr)
        return "No spot highlighted on the current gel";
    if (source == nullptr && target->GetSpotOnGel(gel) == nullptr)
        return "Selected spot does not appear on the current gel";
    if (owner_ == nullptr || gel == nullptr)
        return std::nullopt;
    // The route depends on the owner: without a pair match the multimatch operation runs; with
    // one, a gel that has a picker image path moves the spot through the owner, and other gels use
    // the pair-match operation. An empty result therefore means "not refused", not that a spot has
    // moved.
    if (owner_->GetPairMatch() == nullptr)
        // A failed operation has told the user itself.
        static_cast<void>(modeloperations::ManualMultimatch(*owner_, target, source, gel));
    else if (gel->PickerImagePath().has_value())
        // False also when nothing moved; a refusal is reported and fails a batch line.
        static_cast<void>(owner_->MoveSpotToSuperSpot(-1, target, source, gel));
    else
        // A failed operation has told the user itself.
        static_cast<void>(modeloperations::ManualPairmatch(*owner_, target, source, gel));
    return std::nullopt;
}

std::optional<std::string> GelComparison::AssignSpotToSelectedSuperSpot(SuperSpot* source, Gel* gel)
{
    if (gels_.size() == 2) {
        Gel& a = *gels_[0];
        Gel& b = *gels_[1];
        if (a.IsAverageGel() || b.IsAverageGel())
            return "Cannot match spots of average gels";
        // Two gels that both carry a positive MFA index must both be IPS gels; one non-IPS gel is
        // enough to refuse.
        if (a.GetMfaIndex() > 0 && b.GetMfaIndex() > 0 && (!a.IsIpsGel() || !b.IsIpsGel()))
            return "Cannot edit non-IPS spots";
    }
    SuperSpot* selected = nullptr;
    for (int i = 0; i < GetSuperSpotCount(); ++i) {
        SuperSpot* superSpot = GetSuperSpot(i);
        if (!ComparedSuperSpot(*superSpot, *this).AreAllSpotsSelected())
            continue;
        if (selected != nullptr)
            return "Too many super-spots selected";
        selected = superSpot;
    }
    // With nothing wholly selected the target is null, and the call below answers with its own
    // refusal.
    return AssignSpotToSuperSpot(selected, source, gel);
}

bool GelComparison::ConfirmSelectedSuperSpots()
{
    // Collected first: an assignment may change the superspot list.
    std::vector<SuperSpot*> selected;
    for (int i = 0; i < GetSuperSpotCount(); ++i) {
        SuperSpot* superSpot = GetSuperSpot(i);
        if (ComparedSuperSpot(*superSpot, *this).AreAllSpotsSelected())
            selected.push_back(superSpot);
    }
    for (SuperSpot* superSpot : selected) {
        std::vector<Gel*> gels;
        for (const SuperSpotEntry& entry : superSpot->Entries()) {
            // Zero and packed-position values are not real spots, so their gels are left out. The
            // gels are copied before assigning, so the loop below does not walk the entries while
            // an assignment may alter them.
            if (entry.value != 0 && !SuperSpot::IsPackedPosition(entry.value))
                gels.push_back(entry.gel);
        }
        for (Gel* gel : gels)
            // The gels come from the superspot's own entries, which it accepts.
            static_cast<void>(AssignSpotToSuperSpot(superSpot, superSpot, gel));
    }
    return true;
}

// ---- ComparedSuperSpot ----------------------------------------------------------

Spot* ComparedSuperSpot::SpotOnGel(int index) const
{
    const Gel* gel = GetGel(index);
    return gel != nullptr ? superSpot_.GetSpotOnGel(gel) : nullptr;
}

// Gels without a spot of this superspot are skipped rather than counted as unselected. `seen`
// keeps a superspot with no compared spots from passing as selected.
bool ComparedSuperSpot::AreAllSpotsSelected() const
{
    bool seen = false;
    for (int i = GetGelCount(); i-- > 0;) {
        if (const Spot* spot = SpotOnGel(i)) {
            if (!spot->selected)
                return false;
            seen = true;
        }
    }
    return seen;
}

bool ComparedSuperSpot::IsAnySpotSelected() const
{
    for (int i = 0; i < GetGelCount(); ++i) {
        if (const Spot* spot = SpotOnGel(i); spot != nullptr && spot->selected)
            return true;
    }
    return false;
}

void ComparedSuperSpot::SelectSpots(bool selected) const
{
    for (int i = 0; i < GetGelCount(); ++i) {
        if (Spot* spot = SpotOnGel(i))
            spot->SetSelected(selected);
    }
}

// The superspot's own flag overrides its spots: an inactive superspot gives false whatever they
// hold. A single spot must be both active and shown to count.
bool ComparedSuperSpot::HasActiveSpot() const
{
    if (!superSpot_.IsActive())
        return false;
    for (int i = 0; i < GetGelCount(); ++i) {
        if (const Spot* spot = SpotOnGel(i); spot != nullptr && spot->active && spot->shown)
            return true;
    }
    return false;
}
