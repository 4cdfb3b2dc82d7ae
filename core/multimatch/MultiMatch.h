#pragma once

#include "core/multimatch/GelComparison.h"
#include "core/base/LazyObject.h"
#include "core/multimatch/SuperSpot.h"
#include "core/multimatch/SuperSpotRowStore.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CoreSettings;
class DatabaseManager;
class Experiment;
class Gel;
class MatchContext;
class MatchMatrix;
class MultiMatchContext;
class MultiMatchTable;
class PairMatch;
struct Spot;

// Fills a one-phase multi-match table and links its pairs on a thread of its
// own while the caller reads the next pairs' matches from the database: the
// reading is the slow part, and the core has no threads. The analysis layer
// provides one (MultiMatch::SetPairLinkerMaker); without it the caller fills
// and links on its own thread as it reads.
//
// Made for a table of empty columns and the gels whose spot lists are loaded
// (the caller loads them: loading reads the database). It fills column c from
// gels[c] (MultiMatchTable::InitGelColumn), then links the pairs in the order
// they are handed over (MultiMatchTable::LinkByMatch), so the links are those
// of filling and linking on the calling thread. Matches and lists are only
// read there; a match goes back to the caller to be destroyed on the caller's
// thread (matches enter process-wide registries). The table is not touched
// after Finish returns or the linker is destroyed.
class MultiMatchPairLinker {
public:
    using Matches = std::vector<std::unique_ptr<PairMatch>>;

    virtual ~MultiMatchPairLinker() = default;

    // Hands over the match of columns i < j (gel 0 of the match is gels[i]);
    // waits while many matches are waiting. Returns the matches linked since
    // the last call.
    virtual Matches Link(std::unique_ptr<PairMatch> match, int i, int j) = 0;
    // Waits until the columns are filled and every match handed over is
    // linked; returns the matches not returned yet.
    virtual Matches Finish() = 0;
};

// MultiMatch: the superspots over a set of gels, one SuperSpot per protein
// with at most one entry per gel.
//
// The container owns its superspots (order of creation or loading) and keeps
// three look-ups current on every change, each a hash map: stored id ->
// superspot (superspots with id 0 are not in it), (gel, spot) -> the
// superspot that holds the spot (fed by the superspots themselves through
// SuperSpotOwner, so changes made directly on a superspot count too), and
// gel -> position in the gel set. The gel set is the list of compared gels in
// the order they were added; wherever the match of two of its gels is needed,
// the matrix match ordered by that position is taken (FindMatchOrdered).
//
// Two kinds exist: the experiment's own (ExperimentMultiMatch), which loads
// its superspots from the database and stores recalculated ones, and the
// pair-match window's (MatchWindowMultiMatch), which computes them in memory
// on every load; GetPairMatch() tells them apart (null: changes are stored).
// Every live multi-match is in a process-wide registry in order of
// construction, so that a gel's moving spot array is followed in all of them
// (RebaseSpots).
//
// Operation ids follow the model's rule: 1 or more stores under that
// operation, -1 changes memory only.
class MultiMatch : public LazyObject, public SuperSpotOwner, public SuperSpotDirectory {
public:
    // The experiment is not owned; its match matrix gives the pair matches.
    // The experiment's own multi-match is built among its members: nothing
    // of the experiment is asked until the multi-match is used.
    explicit MultiMatch(Experiment* experiment);
    ~MultiMatch() override;

    MultiMatch(const MultiMatch&) = delete;
    MultiMatch& operator=(const MultiMatch&) = delete;

    // ---- Kind ----------------------------------------------------------------

    // Recomputes the vectors of the pair matches this multi-match is built
    // from (every automatic vector with `allVectors`, else the secondary
    // ones).
    virtual void RecomputeMatches(int operation, bool allVectors) = 0;
    // The pair-match window's match, or null for the experiment's superspots
    // (whose changes are stored).
    virtual PairMatch* GetPairMatch() const { return nullptr; }

    // ---- SuperSpotOwner and SuperSpotDirectory ---------------------------------

    Experiment* GetExperiment() const override { return experiment_; }
    [[nodiscard]] bool TransformPoint(Gel& from, Gel& to, float& x, float& y) const override;
    void OnSuperSpotEntryChanged(const SuperSpot& superSpot, const Gel* gel, uintptr_t before,
                                 uintptr_t after) override;
    // The superspot with that stored id, without loading (the loaders call
    // it while loading); null when none.
    SuperSpot* FindSuperSpot(int32_t databaseId) override;

    // ---- Superspots (each loads first) -----------------------------------------

    int GetSuperSpotCount();
    SuperSpot* SuperSpotAt(int index);
    // The superspots in order, as plain pointers.
    std::vector<SuperSpot*> SuperSpots();
    // Reorders the superspots in place by heap sort (not stable) so that no
    // superspot comes after one that `precedes` puts behind it. Loads first.
    void SortSuperSpots(const std::function<bool(const SuperSpot& a, const SuperSpot& b)>& precedes);
    // Takes the superspot over (it becomes its owner) and enters its id and
    // spots into the look-ups; returns it. Does not load.
    SuperSpot* AddSuperSpot(std::unique_ptr<SuperSpot> superSpot);
    // Deletes every superspot and empties the look-ups. Does not load.
    void ClearSuperSpots();
    // The superspot whose spot on the gel is `spot`, or null.
    SuperSpot* FindSuperSpotOfSpot(const Gel* gel, const Spot* spot);
    // The gel leaves every superspot (last first); superspots left without
    // entries are deleted. Nothing to do while nothing is loaded.
    void RemoveGel(const Gel* gel);
    // A gel's spot array moved from the freed buffer at `oldBase` (`count`
    // records) to `newBase`: every multi-match that holds spots of the gel
    // follows, each entry to the same index of the new buffer.
    static void RebaseSpots(const Gel& gel, uintptr_t oldBase, std::size_t count, Spot* newBase);

    // ---- Gel set -----------------------------------------------------------------

    const std::vector<Gel*>& Gels() const { return gels_; }
    // The gel set becomes the list of all gels of the experiment, group by
    // group.
    void RefreshGelList();
    void SetGels(std::vector<Gel*> gels);
    // The gel leaves the gel set (nothing is deleted).
    void RemoveGelFromList(const Gel* gel);
    // The gel's position in the gel set, or -1.
    int GelPosition(const Gel* gel) const;
    // The matrix match of the two gels ordered by their positions in the gel
    // set; null when a gel is null or both are the same. `swapped` (when
    // given) tells whether b comes before a.
    PairMatch* FindMatchOrdered(const Gel* a, const Gel* b, bool* swapped = nullptr) const;

    // ---- Comparison ----------------------------------------------------------------

    // The comparison of the superspots on the compared gels, and the results
    // hub the comparison views set (not owned; null for none).
    GelComparison& Comparison() { return comparison_; }
    AnalysisGroups* GetAnalysisGroups() const { return analysisGroups_; }
    void SetAnalysisGroups(AnalysisGroups* groups) { analysisGroups_ = groups; }

    // ---- Work-flow steps ----------------------------------------------------------

    // Makes the pair matches the setting "Match matrix creation"
    // (MS_MATCHMATRIX_MODE) asks for, recomputes the invalid ones and drops
    // invalid matches without hand vectors. False when cancelled (the matches
    // made so far stay).
    [[nodiscard]] bool FillMatchMatrix(int operation);
    // Builds the superspots again, keeps the stored ids of the ones that kept
    // exactly their spots, stores them as a new set and reloads them; after a
    // cancel nothing is stored and the stored superspots come back. False
    // after a cancel or when the new set could not be stored whole (its rows
    // are rolled back, reported): the stored superspots then come back too.
    [[nodiscard]] bool Recalculate(int operation);
    // Build the superspots from the private copies of the pair matches, in
    // one phase or group by group with a final phase between the groups.
    // Nothing is stored.
    void MatchOnePhase();
    void MatchByGroups();
    // Moves the spot of `source` on the gel (none without a source) into
    // `target`; a spot the target had there becomes a superspot of its own
    // (handed out through `created`). Hand vectors join the moved spot with
    // the target's spots on the other gels. Without a pair match the changed
    // superspots are stored as new ones. False when nothing moved and there
    // was no spot to move, or the final store failed.
    [[nodiscard]]
    bool MoveSpotToSuperSpot(int operation, SuperSpot* target, SuperSpot* source, Gel* gel,
                             SuperSpot** created = nullptr);
    // One spot on the average gel `target` per superspot that enough gels of
    // the list hold (MS_AVE_SPOT_PERCENT), at its mean position on the first
    // gel of the list that is no average gel; the spots and their superspot
    // links are stored.
    void CreateSpotsFromSuperSpots(int operation, const std::vector<Gel*>& gels, Gel* target);

    // Stored id -> number of real spots, as the recalculation compares them.
    using SpotCountMap = std::unordered_map<int32_t, int32_t>;
    // Every real spot of a superspot links to its superspot's id (odd form);
    // with a map, each superspot's id and spot count are entered.
    void TagSpotsWithIds(SpotCountMap* counts);
    // Every superspot's id becomes 0, except that one whose real spots all
    // carry the same previous id, and as many spots as that id had, takes
    // that id again.
    void RestoreSuperSpotIds(const SpotCountMap& counts);

    // Every live multi-match in order of construction.
    static const std::list<MultiMatch*>& Registry();

    // Makes the linker of a one-phase table (see MultiMatchPairLinker), or
    // null to fill and link on the calling thread.
    using PairLinkerMaker =
        std::function<std::unique_ptr<MultiMatchPairLinker>(MultiMatchTable& table, const std::vector<Gel*>& gels)>;
    // Installs the maker and returns the previous one (empty at start).
    static PairLinkerMaker SetPairLinkerMaker(PairLinkerMaker maker);

protected:
    void DoUnload() override { ClearSuperSpots(); }
    std::string GetLoadingText() const override { return "Loading super-spots..."; }

    // Re-enters the superspot under its (new) id after a store gave it one.
    void Reindex(SuperSpot& superSpot, int32_t previousId);
    // Stores one superspot as a new member of the experiment's current set
    // (the old membership ended first when it had an id); true when it got
    // an id.
    [[nodiscard]] bool StoreAsNew(int operation, SuperSpot& superSpot);

    // What the multi-match reaches of its experiment, each looked up when
    // asked; null without an experiment. The settings are loaded first.
    MultiMatchContext* Context() const;
    MatchContext* MatchesContext() const;
    MatchMatrix* Matrix() const;
    DatabaseManager* OpenDatabase() const;
    CoreSettings* LoadedSettings() const;

private:
    struct GelSpotKey {
        const Gel* gel;
        uintptr_t spot;
        bool operator==(const GelSpotKey&) const = default;
    };
    struct GelSpotHash {
        std::size_t operator()(const GelSpotKey& key) const;
    };

    void IndexEntries(SuperSpot& superSpot);
    void UnindexEntries(const SuperSpot& superSpot);
    void ForgetSuperSpot(const SuperSpot& superSpot);

    Experiment* experiment_;
    std::vector<std::unique_ptr<SuperSpot>> superSpots_;
    std::unordered_set<const SuperSpot*> owned_;
    std::unordered_map<int32_t, SuperSpot*> byId_;
    std::unordered_map<GelSpotKey, SuperSpot*, GelSpotHash> bySpot_;
    // How many spots of each gel are in bySpot_, so that a rebase of a gel
    // none of whose spots is held costs nothing.
    std::unordered_map<const Gel*, std::size_t> spotsPerGel_;
    std::vector<Gel*> gels_;
    std::unordered_map<const Gel*, int> gelPositions_;
    std::list<MultiMatch*>::iterator registryEntry_;
    GelComparison comparison_{this};
    AnalysisGroups* analysisGroups_ = nullptr;
};
