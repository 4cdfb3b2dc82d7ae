/*
 * Owns a list of superspots and keeps hash look-ups in step with it. Superspots report each entry
 * change through OnSuperSpotEntryChanged, which updates the spot index and the per-gel counts;
 * adding and forgetting a superspot go through the same function. The public accessors load first,
 * while adding, clearing and the id functions work on what is in memory. Membership in owned_
 * decides whether a report counts, so a superspot must enter that set before its entries are
 * indexed and leave it after they are unindexed.
 */
#include "core/multimatch/MultiMatch.h"

#include "core/gel/Gel.h"
#include "core/gel/GelContext.h"
#include "core/base/HeapSort.h"
#include "core/gel/GelLists.h"
#include "core/match/MatchContext.h"
#include "core/match/MatchMatrix.h"
#include "core/multimatch/MultiMatchContext.h"
#include "core/settings/CoreSettings.h"
#include "core/match/PairMatch.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotHost.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace {

std::list<MultiMatch*>& RegistryList()
{
    // Built on first use, so a multi-match constructed during static initialisation already finds
    // the list.
    static std::list<MultiMatch*> registry;
    return registry;
}

// The spot an entry value holds, or 0 for none and for an estimated
// position.
uintptr_t SpotValue(uintptr_t value)
{
    return value == 0 || SuperSpot::IsPackedPosition(value) ? 0 : value;
}

}  // namespace

std::size_t MultiMatch::GelSpotHash::operator()(const GelSpotKey& key) const
{
    const std::size_t a = std::hash<const Gel*>()(key.gel);
    const std::size_t b = std::hash<uintptr_t>()(key.spot);
    return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
}

MultiMatch::MultiMatch(Experiment* experiment) : experiment_(experiment)
{
    // A gel's spot list rebases the multi-matches through this when it moves
    // without an experiment to tell.
    static const bool rebaseInstalled = [] {
        // The static's initialiser runs once per process, so later constructions do not install
        // the hook again.
        InstallMultiMatchSpotRebase(&MultiMatch::RebaseSpots);
        return true;
    }();
    (void)rebaseInstalled;
    RegistryList().push_back(this);
    // A list iterator stays valid while other multi-matches come and go, so the destructor can
    // erase this entry without a search.
    registryEntry_ = std::prev(RegistryList().end());
}

MultiMatch::~MultiMatch()
{
    RegistryList().erase(registryEntry_);
    // Done here while the look-ups still exist: superSpots_ is declared before them, so member
    // destruction would reach it only after they are gone.
    ClearSuperSpots();
}

const std::list<MultiMatch*>& MultiMatch::Registry()
{
    return RegistryList();
}

// ---- The experiment ---------------------------------------------------------------

MultiMatchContext* MultiMatch::Context() const
{
    return MultiMatchContextOf(experiment_);
}

MatchContext* MultiMatch::MatchesContext() const
{
    return MatchContextOf(experiment_);
}

MatchMatrix* MultiMatch::Matrix() const
{
    MatchContext* context = MatchesContext();
    return context != nullptr ? &context->ContextMatchMatrix() : nullptr;
}

DatabaseManager* MultiMatch::OpenDatabase() const
{
    const MatchContext* context = MatchesContext();
    return context != nullptr ? context->MatchDatabase() : nullptr;
}

CoreSettings* MultiMatch::LoadedSettings() const
{
    GelContext* context = GelContextOf(experiment_);
    if (context == nullptr)
        return nullptr;
    CoreSettings& settings = context->GelSettings();
    settings.EnsureLoaded();
    return &settings;
}

// ---- Look-ups -------------------------------------------------------------------

void MultiMatch::OnSuperSpotEntryChanged(const SuperSpot& superSpot, const Gel* gel, uintptr_t before,
                                         uintptr_t after)
{
    // Copies of a superspot keep their owner but are not in the list.
    if (!owned_.contains(&superSpot))
        return;
    // The cast is sound because owned_ holds only superspots that this object owns as non-const.
    auto* holder = const_cast<SuperSpot*>(&superSpot);
    // The old spot leaves before the new one enters. When the gel's only indexed entry goes from
    // spot S to spot T, the count drops from 1 to 0, its record is erased, and the insertion below
    // starts it at 1 again.
    if (const uintptr_t spot = SpotValue(before)) {
        const auto found = bySpot_.find({gel, spot});
        // Another superspot may have taken the spot over already.
        if (found != bySpot_.end() && found->second == holder) {
            bySpot_.erase(found);
            if (--spotsPerGel_[gel] == 0)
                spotsPerGel_.erase(gel);
        }
    }
    if (const uintptr_t spot = SpotValue(after)) {
        // A takeover replaces the holder under an existing key, so the count must not grow. If X
        // holds S and Y then receives S, the count stays 1, and X's later release finds Y in the
        // index and leaves it alone.
        const auto [it, inserted] = bySpot_.insert_or_assign({gel, spot}, holder);
        (void)it;
        if (inserted)
            ++spotsPerGel_[gel];
    }
}

void MultiMatch::IndexEntries(SuperSpot& superSpot)
{
    // Each entry is replayed as a change from nothing, which has an effect only if the superspot
    // is already in owned_.
    for (const SuperSpotEntry& entry : superSpot.Entries())
        OnSuperSpotEntryChanged(superSpot, entry.gel, 0, entry.value);
}

void MultiMatch::UnindexEntries(const SuperSpot& superSpot)
{
    for (const SuperSpotEntry& entry : superSpot.Entries())
        OnSuperSpotEntryChanged(superSpot, entry.gel, entry.value, 0);
}

void MultiMatch::ForgetSuperSpot(const SuperSpot& superSpot)
{
    // Must come before the erase from owned_, since reports from a superspot outside that set are
    // ignored and its spots would stay indexed with a dangling holder.
    UnindexEntries(superSpot);
    const auto found = byId_.find(superSpot.DatabaseId());
    if (found != byId_.end() && found->second == &superSpot)
        byId_.erase(found);
    owned_.erase(&superSpot);
}

SuperSpot* MultiMatch::FindSuperSpot(int32_t databaseId)
{
    const auto found = byId_.find(databaseId);
    return found != byId_.end() ? found->second : nullptr;
}

void MultiMatch::Reindex(SuperSpot& superSpot, int32_t previousId)
{
    // The superspot already carries its new id, so the old key has to be passed in. The holder
    // check spares an entry that another superspot has since taken under that id.
    const auto found = byId_.find(previousId);
    if (found != byId_.end() && found->second == &superSpot)
        byId_.erase(found);
    if (superSpot.DatabaseId() != 0)
        byId_[superSpot.DatabaseId()] = &superSpot;
}

// ---- Superspots ----------------------------------------------------------------

int MultiMatch::GetSuperSpotCount()
{
    EnsureLoaded();
    return static_cast<int>(superSpots_.size());
}

SuperSpot* MultiMatch::SuperSpotAt(int index)
{
    EnsureLoaded();
    // The index is not checked; it must lie between 0 and the superspot count minus 1.
    return superSpots_[static_cast<std::size_t>(index)].get();
}

void MultiMatch::SortSuperSpots(const std::function<bool(const SuperSpot& a, const SuperSpot& b)>& precedes)
{
    EnsureLoaded();
    // The look-ups hold the superspots themselves, not positions, so they
    // stay valid.
    HeapSortWithCompare(superSpots_.data(), static_cast<int32_t>(superSpots_.size()),
                        [&precedes](const std::unique_ptr<SuperSpot>& a, const std::unique_ptr<SuperSpot>& b) {
                            return precedes(*a, *b);
                        });
}

std::vector<SuperSpot*> MultiMatch::SuperSpots()
{
    EnsureLoaded();
    std::vector<SuperSpot*> list;
    list.reserve(superSpots_.size());
    for (const auto& superSpot : superSpots_)
        list.push_back(superSpot.get());
    return list;
}

SuperSpot* MultiMatch::AddSuperSpot(std::unique_ptr<SuperSpot> superSpot)
{
    SuperSpot* added = superSpot.get();
    added->SetOwner(this);
    superSpots_.push_back(std::move(superSpot));
    // Needed before IndexEntries, which would otherwise index nothing.
    owned_.insert(added);
    if (added->DatabaseId() != 0)
        byId_[added->DatabaseId()] = added;
    IndexEntries(*added);
    return added;
}

void MultiMatch::ClearSuperSpots()
{
    // Last first, as the list always deleted them.
    while (!superSpots_.empty()) {
        // The superspot leaves both the list and owned_ before it is destroyed at the end of this
        // pass, so nothing it might report on the way out reaches the look-ups.
        std::unique_ptr<SuperSpot> last = std::move(superSpots_.back());
        superSpots_.pop_back();
        owned_.erase(last.get());
    }
    owned_.clear();
    byId_.clear();
    bySpot_.clear();
    spotsPerGel_.clear();
}

SuperSpot* MultiMatch::FindSuperSpotOfSpot(const Gel* gel, const Spot* spot)
{
    EnsureLoaded();
    if (spot == nullptr)
        return nullptr;
    const auto found = bySpot_.find({gel, reinterpret_cast<uintptr_t>(spot)});
    if (found == bySpot_.end())
        return nullptr;
    // The index names the holder; the entry itself has the last word.
    return found->second->GetSpotOnGel(gel) == spot ? found->second : nullptr;
}

void MultiMatch::RemoveGel(const Gel* gel)
{
    // Nothing in memory refers to the gel while nothing is loaded, and a
    // later load no longer finds it: loading here (it may run while the gel
    // is being destroyed) would gain nothing.
    if (!IsLoaded() && !IsLoading())
        return;
    std::vector<std::unique_ptr<SuperSpot>> kept;
    kept.reserve(superSpots_.size());
    // Survivors are moved out, which leaves null pointers in superSpots_ until the swap. Emptied
    // superspots stay behind, already forgotten by the look-ups, and are destroyed with the old
    // vector on return.
    for (std::unique_ptr<SuperSpot>& superSpot : superSpots_) {
        superSpot->RemoveGel(gel);
        if (superSpot->Count() == 0)
            ForgetSuperSpot(*superSpot);
        else
            kept.push_back(std::move(superSpot));
    }
    // The emptied superspots go with the old list; the order stays.
    superSpots_.swap(kept);
}

void MultiMatch::RebaseSpots(const Gel& gel, uintptr_t oldBase, std::size_t count, Spot* newBase)
{
    for (MultiMatch* multiMatch : RegistryList()) {
        if (!multiMatch->spotsPerGel_.contains(&gel))
            continue;
        // Collected first: rebasing changes the index.
        std::vector<SuperSpot*> holders;
        for (std::size_t i = 0; i < count; ++i) {
            // The old buffer is gone, so its addresses serve only as keys and are never read.
            // Index 3, for example, is looked up as oldBase + 3 * sizeof(Spot) and corresponds to
            // newBase + 3.
            const auto found = multiMatch->bySpot_.find({&gel, oldBase + i * sizeof(Spot)});
            if (found != multiMatch->bySpot_.end())
                holders.push_back(found->second);
        }
        for (SuperSpot* superSpot : holders)
            superSpot->RebaseSpot(&gel, oldBase, count, newBase);
    }
}

// ---- Gel set ---------------------------------------------------------------------

void MultiMatch::RefreshGelList()
{
    if (experiment_ != nullptr)
        SetGels(CollectExperimentGels(*experiment_));
}

void MultiMatch::SetGels(std::vector<Gel*> gels)
{
    gels_ = std::move(gels);
    gelPositions_.clear();
    // If a gel is listed twice, its first position counts: A, B, A gives A position 0 and B
    // position 1.
    for (std::size_t i = 0; i < gels_.size(); ++i)
        gelPositions_.try_emplace(gels_[i], static_cast<int>(i));
}

void MultiMatch::RemoveGelFromList(const Gel* gel)
{
    if (!gelPositions_.contains(gel))
        return;
    // Going through SetGels renumbers the gels behind the removed one: taking B out of A, B, C
    // moves C from position 2 to 1.
    std::vector<Gel*> gels = gels_;
    std::erase(gels, gel);
    SetGels(std::move(gels));
}

int MultiMatch::GelPosition(const Gel* gel) const
{
    const auto found = gelPositions_.find(gel);
    return found != gelPositions_.end() ? found->second : -1;
}

PairMatch* MultiMatch::FindMatchOrdered(const Gel* a, const Gel* b, bool* swapped) const
{
    // Set before the early return so that the caller reads a defined value even when there is no
    // match.
    if (swapped != nullptr)
        *swapped = false;
    MatchMatrix* matrix = Matrix();
    if (a == nullptr || b == nullptr || a == b || matrix == nullptr)
        return nullptr;
    // A gel outside the set sorts after every gel in it.
    const auto position = [this](const Gel* gel) {
        const int p = GelPosition(gel);
        return p < 0 ? static_cast<int>(gels_.size()) : p;
    };
    // With a at position 2 and b at 0, the matrix is asked for (b, a) and swapped becomes true.
    // Two gels outside the set tie, so they keep the order given.
    const bool bFirst = position(b) < position(a);
    if (swapped != nullptr)
        *swapped = bFirst;
    return bFirst ? matrix->FindMatch(b, a) : matrix->FindMatch(a, b);
}

bool MultiMatch::TransformPoint(Gel& from, Gel& to, float& x, float& y) const
{
    PairMatch* match = FindMatchOrdered(&from, &to);
    if (match == nullptr)
        return false;
    double px = x;
    double py = y;
    // The match may have the two gels in either order, so the source gel is passed to say which
    // side the point lies on. Without a match x and y stay untouched.
    match->TransformPoint(px, py, &from);
    x = static_cast<float>(px);
    y = static_cast<float>(py);
    return true;
}

// ---- Ids across a recalculation ----------------------------------------------------

void MultiMatch::TagSpotsWithIds(SpotCountMap* counts)
{
    // Call this before the superspots are rebuilt: the tags sit on the spots, so
    // RestoreSuperSpotIds can read them afterwards. Unsaved superspots share the key 0 in the map,
    // which does no harm because the restore ignores id 0.
    for (const auto& superSpot : superSpots_) {
        if (counts != nullptr)
            (*counts)[superSpot->DatabaseId()] = superSpot->CountSpots(false);
        for (const SuperSpotEntry& entry : superSpot->Entries()) {
            // Estimated positions are skipped because their value is no address to write through.
            // Id 5 is stored as 11, that is 5 * 2 + 1.
            if (const uintptr_t spot = SpotValue(entry.value)) {
                // An unsaved superspot tags its spots with the odd form of 0,
                // which is 1.
                reinterpret_cast<Spot*>(spot)->superSpotLink =
                    (static_cast<uintptr_t>(static_cast<uint32_t>(superSpot->DatabaseId())) << 1) | 1u;
            }
        }
    }
}

void MultiMatch::RestoreSuperSpotIds(const SpotCountMap& counts)
{
    for (const auto& superSpot : superSpots_) {
        const int32_t previous = superSpot->DatabaseId();
        superSpot->SetDatabaseId(0);
        int32_t common = 0;
        int32_t spots = 0;
        bool same = true;
        // Equal tags show that no foreign spot came in, and the count shows that none was lost. If
        // id 7 had three spots, a superspot with exactly those three takes 7 again; one with only
        // two of them, or with a fourth spot from elsewhere, keeps 0.
        for (const SuperSpotEntry& entry : superSpot->Entries()) {
            const uintptr_t value = SpotValue(entry.value);
            if (value == 0)
                continue;
            const int32_t id = reinterpret_cast<const Spot*>(value)->GetSuperSpotId();
            if (spots == 0)
                common = id;
            else if (id != common)
                same = false;
            ++spots;
        }
        if (same && spots > 0 && common != 0) {
            const auto found = counts.find(common);
            if (found != counts.end() && found->second == spots)
                superSpot->SetDatabaseId(common);
        }
        // Works in any list order: if an earlier superspot has already taken this one's previous
        // id, Reindex sees the other holder and leaves that entry in place.
        Reindex(*superSpot, previous);
    }
}
