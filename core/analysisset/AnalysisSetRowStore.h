#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class DatabaseManager;
class AnalysisSetOwner;
struct Spot;

// AnalysisSetRowStore: the hand-made members of analysis sets as rows of
// tqt_analysis_sets, and the queries around the sets.
//
// A member row names an experiment's set (exper_id, anset_id = the object id
// of the set's "ANALYS_SET" object info) and a superspot, with removed 0
// (its spots were added by hand) or 1 (removed by hand). Rows are versioned:
// a superspot has at most one current row per set, and storing it again
// ends that row first. The spots of a member are the current links of its
// superspot (tqt_spot_superspots).
//
// Every value reaches SQL as a bound parameter. Nothing here commits;
// failures go to the manager's "Database Error" dialog, after which a method
// stops where it is. A thin view over the manager: make one where needed.
class AnalysisSetRowStore {
public:
    explicit AnalysisSetRowStore(DatabaseManager& db) : db_(db) {}

    // Each superspot becomes a current member of the set, ending the row it
    // had, with the given removed flag.
    void StoreAnalysisSetMembers(int operation, int experimentId, int setId, std::span<const int32_t> superSpotIds,
                                 bool removed);
    // Ends every current member row of the set.
    void DeleteAnalysisSet(int operation, int experimentId, int setId);
    // Appends the current members with that removed flag.
    void LoadAnalysisSetMembers(int experimentId, int setId, bool removed, std::vector<int32_t>& superSpotIds);
    // Appends the distinct ids of the experiment's current "ANALYS_SET"
    // object info, ascending.
    void ListAnalysisSetIds(int experimentId, std::vector<int32_t>& setIds);
    // Appends every member spot of the set that the experiment holds, and
    // its member's removed byte at the same index. Rows on gels the
    // experiment lacks, or with a spot id outside the gel's list, are
    // skipped.
    void LoadAnalysisSetSpots(AnalysisSetOwner& experiment, int experimentId, int setId, std::vector<Spot*>& spots,
                              std::vector<uint8_t>& removed);
    // Appends, at the same index, experiment id, set id and NAME of every
    // published set (current EXPORTED = 1) whose members share a spot with
    // the experiment's current superspots; its own sets included.
    void ListExportedAnalysisSets(int experimentId, std::vector<int32_t>& experimentIds,
                                  std::vector<int32_t>& setIds, std::vector<std::string>& names);
    // Copies a set's current top-level definition (not its conditions) and
    // its current member rows into the target experiment under the next set
    // id there: one above the largest "ANALYS_SET" object id the target
    // ever used. Returns that id, or 0 after a failure.
    int CopyAnalysisSet(int operation, int targetExperimentId, int sourceExperimentId, int sourceSetId);

private:
    DatabaseManager& db_;
};
