/*
 * Keeps one gel's spot records in a single vector and does the look-ups, selection and crop tests
 * over it. Reading methods go through EnsureLoaded, whose DoLoad has the row store append the
 * stored rows and then has the host set the flags. Appends run through Push and Reserve, which
 * notices when the buffer moves and has RebaseReferences correct the addresses kept elsewhere.
 * Without a host no rows are read and no flags set.
 */
#include "core/spot/SpotList.h"

#include "core/database/DatabaseManager.h"
#include "core/spot/EditablePolygon.h"
#include "core/spot/SpotHost.h"
#include "core/spot/SpotRowStore.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Larger than any squared distance a spot radius can reach on a gel.
constexpr int64_t kFarAway = 1000000;

}  // namespace

SpotList::~SpotList() = default;

Spot* SpotList::ItemAt(int index)
{
    EnsureLoaded();
    return &spots_[static_cast<std::size_t>(index)];
}

int SpotList::GetCount()
{
    EnsureLoaded();
    return static_cast<int>(spots_.size());
}

std::span<Spot> SpotList::Spots()
{
    EnsureLoaded();
    return spots_;
}

void SpotList::Reserve(std::size_t n, bool noRebase)
{
    // An append to 8 full records asks for 9 and gets 16; a jump to 40 gets 40.
    const std::size_t capacity = spots_.capacity();
    if (n <= capacity)
        return;
    const std::size_t oldCount = spots_.size();
    const auto oldBase = reinterpret_cast<uintptr_t>(spots_.data());
    // Spot's move constructor is noexcept, so the records move: outlines
    // and set marks go along without copies.
    spots_.reserve(std::max(2 * capacity, n));
    if (!noRebase && oldCount > 0 && reinterpret_cast<uintptr_t>(spots_.data()) != oldBase)
        RebaseReferences(oldBase, oldCount, spots_.data());
}

void SpotList::RebaseReferences(uintptr_t oldBase, std::size_t count, Spot* newBase)
{
    if (host_ == nullptr || !host_->ForwardSpotArrayMove(oldBase, count, newBase)) {
        if (gel_ != nullptr)
            RebaseMultiMatchSpots(*gel_, oldBase, count, newBase);
        RebaseSuperSpotEntries(gel_, std::span<Spot>(newBase, count), oldBase, newBase);
    }
}

Spot* SpotList::AppendSpot(const Spot& spot, bool noRebase)
{
    // The spot may be one of this list's records, which growing moves.
    Spot copy;
    copy = spot;
    return AppendSpot(std::move(copy), noRebase);
}

Spot* SpotList::AppendSpot(Spot&& spot, bool noRebase)
{
    // Stored rows must be in the list first; loaded later, they would be appended behind the new
    // record.
    EnsureLoaded();
    return Push(std::move(spot), noRebase);
}

Spot* SpotList::AppendStoredSpot(Spot&& spot)
{
    return Push(std::move(spot), false);
}

// The spot must not be a record of this list, because Reserve may move it away before it is read.
// The returned address holds until the buffer next moves.
Spot* SpotList::Push(Spot&& spot, bool noRebase)
{
    // Growing here keeps push_back from reallocating by itself, which would move the records
    // without telling the holders of their addresses.
    Reserve(spots_.size() + 1, noRebase);
    spots_.push_back(std::move(spot));
    Spot& added = spots_.back();
    added.gel = gel_;
    return &added;
}

void SpotList::SetCount(int n, const Spot& fill)
{
    const auto count = static_cast<std::size_t>(std::max(n, 0));
    // Shrinking keeps the buffer, so the addresses of the remaining records stay good. A negative
    // n has become 0 and empties the list.
    if (count <= spots_.size()) {
        spots_.resize(count);
        return;
    }
    Spot copy;
    copy = fill;
    Reserve(count, false);
    // Assigned, not copy-constructed: the new records get the outline too.
    while (spots_.size() < count) {
        spots_.emplace_back();
        spots_.back() = copy;
    }
}

void SpotList::Reset(int n)
{
    // The swap gives the buffer back, which clear() would not do. No address is rebased, so none
    // taken earlier may be used again.
    std::vector<Spot>().swap(spots_);
    if (n > 0)
        spots_.resize(static_cast<std::size_t>(n));
}

void SpotList::Clear()
{
    Reset(0);
    SetLoaded(true);
}

Spot* SpotList::FindById(int id)
{
    EnsureLoaded();
    return FindLoadedById(id);
}

Spot* SpotList::FindLoadedById(int id)
{
    const auto count = static_cast<int64_t>(spots_.size());
    // With ids running 1, 2, 3 ... id 7 is met at once at index 6. If three earlier records are
    // gone it sits at index 3, and the backward pass finds it. An id outside 1 to count starts at
    // 0, so the forward pass covers the whole list.
    const int64_t start = id >= 1 && id <= count ? id - 1 : 0;
    for (int64_t i = start; i < count; ++i) {
        if (spots_[static_cast<std::size_t>(i)].id == id)
            return &spots_[static_cast<std::size_t>(i)];
    }
    for (int64_t i = start - 1; i >= 0; --i) {
        if (spots_[static_cast<std::size_t>(i)].id == id)
            return &spots_[static_cast<std::size_t>(i)];
    }
    return nullptr;
}

Spot* SpotList::FindSpotAt(int x, int y, bool activeOnly)
{
    EnsureLoaded();
    int64_t best = kFarAway;
    Spot* bestSpot = nullptr;
    for (Spot& spot : spots_) {
        if (activeOnly && !spot.active)
            continue;
        const SpotOutline* outline = spot.LoadedOutline();
        if (outline != nullptr && !outline->IsEmpty()) {
            if (PolygonContainsPoint(outline->points, x, y))
                return &spot;
            // A spot with an outline is judged by that alone, even when the point lies within its
            // radius.
            continue;
        }
        const double dx = x - static_cast<double>(spot.x);
        const double dy = y - static_cast<double>(spot.y);
        const double squared = dx * dx + dy * dy;
        // Written as a negation so that NaN centres drop out too; what passes fits the integer
        // conversion below.
        if (!(squared < static_cast<double>(kFarAway)))
            continue;
        const auto d = static_cast<int64_t>(squared);
        const double r2 = static_cast<double>(spot.r) * spot.r;
        // The truncation lets in a point slightly outside: offsets of 1.5 and 1.5 give 4.5, cut to
        // 4, which is below 4.41 for r = 2.1. Of equally near centres the first in the list stays.
        if (d < best && r2 > static_cast<double>(d)) {
            best = d;
            bestSpot = &spot;
        }
    }
    return bestSpot;
}

bool SpotList::IsEligible(const Spot& spot, bool activeOnly)
{
    if (!activeOnly)
        return (spot.flags & Spot::kDetected) == 0;
    if (!spot.active)
        return false;
    const SpotGroupLink* superSpot = SpotGroupLinkOfSuperSpot(spot.GetSuperSpot());
    return superSpot == nullptr || superSpot->IsLinkActive();
}

void SpotList::SelectInRect(int x, int y, int width, int height, bool activeOnly)
{
    EnsureLoaded();
    // Doubles keep x + width from overflowing an int; a width or height of zero or less selects
    // nothing.
    const double left = x;
    const double top = y;
    const double right = static_cast<double>(x) + width;
    const double bottom = static_cast<double>(y) + height;
    for (Spot& spot : spots_) {
        if (!IsEligible(spot, activeOnly))
            continue;
        if (left < spot.x && spot.x < right && top < spot.y && spot.y < bottom)
            spot.SetSelected(true);
    }
}

void SpotList::InvertSelection(bool activeOnly)
{
    EnsureLoaded();
    for (Spot& spot : spots_) {
        if (IsEligible(spot, activeOnly))
            spot.SetSelected(!spot.selected);
    }
}

void SpotList::DeselectAll()
{
    EnsureLoaded();
    for (Spot& spot : spots_)
        spot.SetSelected(false);
}

int SpotList::CountSelected()
{
    EnsureLoaded();
    return static_cast<int>(std::count_if(spots_.begin(), spots_.end(), [](const Spot& s) { return s.selected; }));
}

int SpotList::CountActiveSpots()
{
    EnsureLoaded();
    return static_cast<int>(std::count_if(spots_.begin(), spots_.end(), [](const Spot& s) { return s.active; }));
}

void SpotList::SetManualActiveForSelected(bool on, std::vector<Spot*>& changed)
{
    EnsureLoaded();
    for (Spot& spot : spots_) {
        if (!spot.selected)
            continue;
        const uint32_t before = spot.flags;
        spot.SetManualActive(on);
        // The pointers collected here hold only until the array next moves.
        if (spot.flags != before)
            changed.push_back(&spot);
    }
}

namespace {

// Centres truncated toward zero, saturated so that the int conversion is
// defined for any float.
int TruncatedCoordinate(double value)
{
    // clamp would hand NaN on to the cast, whose result is then undefined.
    if (!(value == value))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

}  // namespace

int SpotList::ApplyCropPolygon(const OutlinePolygon& polygon)
{
    EnsureLoaded();
    if (polygon.modified)
        return 0;
    int inside = 0;
    for (Spot& spot : spots_) {
        const bool in = polygon.Contains(TruncatedCoordinate(spot.x), TruncatedCoordinate(spot.y));
        spot.ChangeFlags(in, Spot::kOutsideCrop);
        inside += in ? 1 : 0;
    }
    return inside;
}

int SpotList::ApplyCropFlags(const OutlinePolygon& polygon, std::span<DetailedSpot* const> spots, int dx, int dy)
{
    if (polygon.modified)
        return 0;
    int inside = 0;
    for (DetailedSpot* spot : spots) {
        if (spot == nullptr)
            continue;
        // Shifted before truncating: a centre at -0.5 with dx 1 gives 0.5 and so 0, where
        // truncating first would give 1.
        const bool in = polygon.Contains(TruncatedCoordinate(static_cast<double>(spot->x) + dx),
                                         TruncatedCoordinate(static_cast<double>(spot->y) + dy));
        spot->ChangeFlags(in, Spot::kOutsideCrop);
        inside += in ? 1 : 0;
    }
    return inside;
}

void SpotList::ApplyGelFlags()
{
    if (host_ != nullptr)
        host_->ApplySpotListFlags();
}

bool SpotList::DoLoad()
{
    // The last argument asks the store to refresh by id; false appends, as suits a list not yet
    // read.
    if (DatabaseManager* db = host_ != nullptr ? host_->SpotListDatabase() : nullptr)
        SpotRowStore(*db).LoadSpotPositions(host_->SpotRowsExperimentId(), host_->SpotRowsGelId(), *this, false);
    ApplyGelFlags();
    return true;
}

void SpotList::Reload(bool append)
{
    // A list that was never read is simply read: there is nothing to merge
    // into, and loading inside the row loader would run a second query over
    // the open one.
    if (!IsLoaded() && !IsLoading()) {
        EnsureLoaded();
        return;
    }
    if (DatabaseManager* db = host_ != nullptr ? host_->SpotListDatabase() : nullptr)
        SpotRowStore(*db).LoadSpotPositions(host_->SpotRowsExperimentId(), host_->SpotRowsGelId(), *this, !append);
    ApplyGelFlags();
}

void SpotList::DoUnload()
{
    Reset(0);
}

std::string SpotList::GetLoadingText() const
{
    return "Loading spots (" + (host_ != nullptr ? host_->SpotHostName() : std::string()) + ")...";
}

void RebaseSuperSpotEntries(const Gel* gel, std::span<Spot> spots, uintptr_t oldBase, Spot* newBase)
{
    for (Spot& spot : spots) {
        // A superspot reached through two spots is called twice with the same range, so its
        // rebasing has to leave entries outside the old buffer alone.
        if (SpotGroupLink* superSpot = SpotGroupLinkOfSuperSpot(spot.GetSuperSpot()))
            superSpot->RebaseLinkedSpot(gel, oldBase, spots.size(), newBase);
    }
}
