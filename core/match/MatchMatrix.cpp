#include "core/match/MatchMatrix.h"

#include "core/database/DatabaseManager.h"
#include "core/match/MatchContext.h"
#include "core/gel/Gel.h"
#include "core/match/MatchRows.h"
#include "core/match/PairMatch.h"
#include "core/base/ProgressScope.h"

#include <algorithm>

namespace {

// Room for the pairs of a few hundred gels without rehashing.
constexpr std::size_t kInitialBuckets = 200000;

}  // namespace

std::size_t MatchMatrix::KeyHash::operator()(const Key& key) const
{
    const auto a = reinterpret_cast<uintptr_t>(key.first);
    const auto b = reinterpret_cast<uintptr_t>(key.second);
    return std::hash<uintptr_t>()(a * 0x9E3779B97F4A7C15ULL ^ (b + (a << 6) + (a >> 2)));
}

MatchMatrix::MatchMatrix(Experiment* experiment) : experiment_(experiment), walk_(entries_.end())
{
    index_.reserve(kInitialBuckets);
}

MatchMatrix::~MatchMatrix() = default;

DatabaseManager* MatchMatrix::OpenDatabase() const
{
    MatchContext* context = MatchContextOf(experiment_);
    return context != nullptr ? context->MatchDatabase() : nullptr;
}

// ---- Loading ------------------------------------------------------------------

bool MatchMatrix::DoLoad()
{
    MatchContext* context = MatchContextOf(experiment_);
    if (context == nullptr || !context->EnsureMatchGelsLoaded())
        return false;
    if (DatabaseManager* db = context->MatchDatabase()) {
        std::vector<StoredMatch> stored;
        // A matrix read short would pass for the stored one.
        if (!MatchRowStore(*db).LoadMatches(context->MatchExperimentId(), context->MatchesGelsOfOthers(), stored))
            return false;
        for (const StoredMatch& row : stored) {
            Gel* gel0 = context->FindMatchGel(row.experiment0, row.gel0);
            Gel* gel1 = context->FindMatchGel(row.experiment1, row.gel1);
            PairMatch* match = GetOrCreateMatch(0, gel0, gel1);
            if (match == nullptr)
                continue;
            match->SetDatabaseId(row.id);
            match->SetCounts(row.primaryCount, row.secondaryCount, row.handCount);
            match->SetValid(-1, row.valid);
        }
    }
    // What is not stored (any more) goes: computed in memory and never
    // saved, or ended in the database since the last load.
    // By their keys: a window told of one match may drop others (a picker
    // image removes its own).
    std::vector<Key> unstored;
    for (const auto& match : entries_) {
        if (match->DatabaseId() == 0)
            unstored.emplace_back(match->Gel0(), match->Gel1());
    }
    for (const Key& key : unstored) {
        const auto it = index_.find(key);
        if (it != index_.end() && (*it->second)->DatabaseId() == 0)
            Drop(it->second->get());
    }
    maxVectorCount_ = -1;
    return true;
}

void MatchMatrix::DoUnload()
{
    for (const auto& match : entries_)
        match->SetDatabaseId(0);
    maxVectorCount_ = -1;
}

std::string MatchMatrix::GetLoadingText() const
{
    return "Loading match-matrix...";
}

// ---- Look-up and creation -------------------------------------------------------

PairMatch* MatchMatrix::PeekMatch(const Gel* gel0, const Gel* gel1) const
{
    const auto it = index_.find(Key(gel0, gel1));
    return it != index_.end() ? it->second->get() : nullptr;
}

PairMatch* MatchMatrix::FindMatch(const Gel* gel0, const Gel* gel1)
{
    EnsureLoaded();
    return PeekMatch(gel0, gel1);
}

void MatchMatrix::Insert(std::unique_ptr<PairMatch> match)
{
    const Key key(match->Gel0(), match->Gel1());
    entries_.push_back(std::move(match));
    index_.emplace(key, std::prev(entries_.end()));
}

PairMatch* MatchMatrix::GetOrCreateMatch(int operation, Gel* gel0, Gel* gel1)
{
    if (gel0 == nullptr || gel1 == nullptr)
        return nullptr;
    // Inside DoLoad this returns at once; everywhere else it makes sure a
    // stored match is found rather than computed again.
    EnsureLoaded();
    if (PairMatch* match = PeekMatch(gel0, gel1))
        return match;
    auto match = std::make_unique<PairMatch>(experiment_, gel0, gel1, false);
    if (operation != 0 && !match->Recompute(operation, true, false))
        return nullptr;
    PairMatch* result = match.get();
    Insert(std::move(match));
    return result;
}

// ---- Invalidation and counts -------------------------------------------------------

bool IsSameMfaSetPair(bool keepMfa, const PairMatch& match)
{
    if (!keepMfa || match.Gel0() == nullptr || match.Gel1() == nullptr)
        return false;
    const int index = match.Gel0()->GetMfaIndex();
    return index > 0 && match.Gel1()->GetMfaIndex() == index;
}

void MatchMatrix::InvalidateMatchesOfGel(int operation, const Gel* gel, bool keepMfa)
{
    EnsureLoaded();
    for (const auto& match : entries_) {
        if ((match->Gel0() == gel || match->Gel1() == gel) && !IsSameMfaSetPair(keepMfa, *match))
            match->SetValid(operation, false);
    }
}

int MatchMatrix::GetMaxVectorCount()
{
    if (maxVectorCount_ < 0) {
        EnsureLoaded();
        int largest = 0;
        for (const auto& match : entries_)
            largest = std::max({largest, match->PrimaryCount(), match->SecondaryCount(), match->HandCount()});
        maxVectorCount_ = largest;
    }
    return maxVectorCount_;
}

// ---- Removal ---------------------------------------------------------------------

void MatchMatrix::Drop(PairMatch* match)
{
    const Key key(match->Gel0(), match->Gel1());
    auto it = index_.find(key);
    if (it == index_.end() || it->second->get() != match)
        return;
    if (MatchContext* context = MatchContextOf(experiment_)) {
        context->TellMatchChanged(*match);
        // What the window let go of meanwhile may have removed the match
        // already (a picker image removes its own): it is looked up again,
        // by its key, not through the pointer.
        it = index_.find(key);
        if (it == index_.end() || it->second->get() != match)
            return;
    }
    const Entries::iterator entry = it->second;
    index_.erase(it);
    if (walk_ == entry)
        ++walk_;
    entries_.erase(entry);
    maxVectorCount_ = -1;
}

void MatchMatrix::RemoveMatch(PairMatch* match, bool keepMfa)
{
    if (match == nullptr || IsSameMfaSetPair(keepMfa, *match))
        return;
    Drop(match);
}

void MatchMatrix::RemoveMatchesOfGel(const Gel* gel)
{
    EnsureLoaded();
    // By their keys, as the window told of one may drop others.
    std::vector<Key> ofGel;
    for (const auto& match : entries_) {
        if (match->Gel0() == gel || match->Gel1() == gel)
            ofGel.emplace_back(match->Gel0(), match->Gel1());
    }
    for (const Key& key : ofGel) {
        if (const auto it = index_.find(key); it != index_.end())
            Drop(it->second->get());
    }
}

int MatchMatrix::CollectMatches(std::vector<PairMatch*>& list, bool keepMfa)
{
    EnsureLoaded();
    int walked = 0;
    for (const auto& match : entries_) {
        ++walked;
        if (!IsSameMfaSetPair(keepMfa, *match))
            list.push_back(match.get());
    }
    return walked;
}

void MatchMatrix::DeleteAllMatches(int operation, bool keepMfa)
{
    std::vector<PairMatch*> matches;
    CollectMatches(matches, keepMfa);
    if (matches.empty())
        return;
    if (MatchContext* context = MatchContextOf(experiment_))
        context->TellMatchesReset();
    SetProgressText("Deleting matches...");
    DatabaseManager* db = OpenDatabase();
    for (PairMatch* match : matches) {
        if (db != nullptr && match->DatabaseId() != 0)
            MatchRowStore(*db).DeleteMatch(operation, match->DatabaseId());
        Drop(match);
    }
}

// ---- Spots and walks ----------------------------------------------------------------

void MatchMatrix::RebaseSpots(const Gel& gel, uintptr_t oldBase, std::size_t count, Spot* newBase)
{
    // The registry holds the matrix's matches and every private copy.
    for (PairMatch* match : PairMatch::Registry()) {
        if (match->GetExperiment() == experiment_)
            match->RebaseSpots(gel, oldBase, count, newBase);
    }
}

void MatchMatrix::BeginWalk()
{
    EnsureLoaded();
    walk_ = entries_.begin();
}

PairMatch* MatchMatrix::NextMatch()
{
    if (walk_ == entries_.end())
        return nullptr;
    PairMatch* match = walk_->get();
    ++walk_;
    return match;
}
