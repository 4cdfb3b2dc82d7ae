#pragma once

#include "core/base/LazyObject.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class DatabaseManager;
class Experiment;
class Gel;
class PairMatch;
struct Spot;

// MatchMatrix: every pair match of an experiment, one per ordered pair of
// gels: (a, b) and (b, a) are different entries. The matrix owns its
// matches.
//
// It loads lazily: the first look-up reads the stored matches with their
// ids, counts and VALID flags (no vectors). An unload keeps the match
// objects but clears their ids; the next load gives the stored ones their
// ids back and drops the others, so windows that hold a match still stored
// keep a valid object across an undo or a history view. The experiment's
// window is told before a match goes.
//
// Walks follow the order in which the entries were made. Look-ups by pair
// take constant time, for experiments with tens of thousands of pairs.
class MatchMatrix : public LazyObject {
public:
    explicit MatchMatrix(Experiment* experiment);
    ~MatchMatrix();

    MatchMatrix(const MatchMatrix&) = delete;
    MatchMatrix& operator=(const MatchMatrix&) = delete;

    // The match of exactly that ordered pair, or null; loads first.
    PairMatch* FindMatch(const Gel* gel0, const Gel* gel1);
    // The same without loading (for the matches themselves, which may ask
    // while the matrix loads or unloads).
    PairMatch* PeekMatch(const Gel* gel0, const Gel* gel1) const;

    // The pair's match, made when missing: with operation 0 an empty one
    // (counts -1); otherwise it is computed first (operation -1: in memory
    // only; above 0: stored). Null when a gel is null or the computation was
    // cancelled; a cancelled match is not kept.
    PairMatch* GetOrCreateMatch(int operation, Gel* gel0, Gel* gel1);

    // Clears VALID on every match of the gel, except, with `keepMfa`, those
    // between two gels of one MFA set.
    void InvalidateMatchesOfGel(int operation, const Gel* gel, bool keepMfa);
    // The largest primary, secondary or hand count over all matches (0 when
    // none is counted), cached until a recount marks it stale.
    int GetMaxVectorCount();
    void MarkMaxVectorCountStale() { maxVectorCount_ = -1; }

    // Removes one match from memory and destroys it, the window told first;
    // with `keepMfa` a match within an MFA set stays. The database is not
    // touched.
    void RemoveMatch(PairMatch* match, bool keepMfa);
    // Removes and destroys every match of the gel, each told to the window.
    // The database is not touched.
    void RemoveMatchesOfGel(const Gel* gel);
    // Appends every match (but, with `keepMfa`, those within an MFA set) and
    // returns the number of matches walked, skipped ones included.
    int CollectMatches(std::vector<PairMatch*>& list, bool keepMfa);
    // Ends the stored rows of every match (but, with `keepMfa`, those within
    // an MFA set) under the operation and removes them from memory; the
    // window is told once before and about each match.
    void DeleteAllMatches(int operation, bool keepMfa);

    // A gel's spot array moved: every vector that pointed into the freed
    // array at `oldBase` (`count` records) points to the same index of
    // `newBase`. Reaches the private copies of matches too, which hold the
    // same addresses.
    void RebaseSpots(const Gel& gel, uintptr_t oldBase, std::size_t count, Spot* newBase);

    // A walk over the entries in order: BeginWalk, then NextMatch until null.
    // One walk at a time; the matrix must not change during it.
    void BeginWalk();
    PairMatch* NextMatch();

    // Entries in memory, without loading.
    std::size_t EntryCount() const { return entries_.size(); }

protected:
    [[nodiscard]] bool DoLoad() override;
    void DoUnload() override;
    std::string GetLoadingText() const override;

private:
    // The open database of the experiment, or null.
    DatabaseManager* OpenDatabase() const;
    using Key = std::pair<const Gel*, const Gel*>;
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    using Entries = std::list<std::unique_ptr<PairMatch>>;

    // Tells the window (when there is one), then removes and destroys.
    void Drop(PairMatch* match);
    void Insert(std::unique_ptr<PairMatch> match);

    Experiment* experiment_;
    Entries entries_;
    std::unordered_map<Key, Entries::iterator, KeyHash> index_;
    Entries::iterator walk_;
    int maxVectorCount_ = -1;
};

// True when `keepMfa` is set and both gels of the match belong to one MFA
// set (the same MFA index above 0).
bool IsSameMfaSetPair(bool keepMfa, const PairMatch& match);
