#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class DatabaseManager;
class Experiment;
class SuperSpot;

// The superspots of one experiment as the rows code reaches them: the
// container that holds them (the experiment's multi-match) implements it.
class SuperSpotDirectory {
public:
    virtual ~SuperSpotDirectory() = default;
    // The superspot with that database id, or null.
    virtual SuperSpot* FindSuperSpot(int32_t databaseId) = 0;
};

// SuperSpotRowStore: an experiment's superspots as rows.
//
// - tqt_superspots: one row per superspot, never ended; its identity is the
//   superspot's database id.
// - tqt_superspot_sets: versioned membership rows (experiment, set number,
//   member number, superspot). The current set of an experiment is its rows
//   without valid_to; a new set takes the highest number the experiment
//   ever used plus one, so sets run 1, 2, 3 ...
// - tqt_spot_superspots: one row per spot of a superspot (the experiment and
//   gel that hold the spot's rows, the spot id, the superspot), written once
//   when the superspot gets its id and never ended here. Whether a superspot
//   belongs to an experiment is decided by the set rows alone.
//
// Estimated positions of a superspot are never stored. Failures go to the
// manager's "Database Error" dialog; after Ignore a method stops where it
// is. A thin view over the manager: make one where needed, and keep one for
// a batch of InsertSuperSpot calls, which carries its set and member
// numbers from call to call.
class SuperSpotRowStore {
public:
    explicit SuperSpotRowStore(DatabaseManager& db) : db_(db) {}

    // Stores the superspots as members of the experiment's set. With
    // `newSet` the current set ends and a new one holds exactly these;
    // without it they are appended to the current set. Superspots without a
    // database id get one and link rows for their spots; every member spot
    // is pointed at its superspot. A superspot without entries is skipped
    // and leaves a gap in the member numbers. Commits at the end (not after
    // a failure). False after a reported failure, the commit's included:
    // the caller rolls back what was sent.
    [[nodiscard]] bool StoreSuperSpotSet(int operation, int experimentId, std::span<SuperSpot* const> superSpots, bool newSet);

    // A new superspot row appended to the experiment's current set (set 1
    // when the experiment has none); its id, or 0 after a failure. The first
    // call of a batch passes `continuing` false, the later ones true. Nothing
    // is committed.
    int InsertSuperSpot(int operation, int experimentId, bool continuing);

    // Ends the superspot's current membership in the experiment's set; its
    // links stay. Nothing for operation -1.
    void RemoveSuperSpotFromSet(int operation, int experimentId, int superSpotId);

    // Connects the spots of the experiment's gels to the superspots of the
    // directory from the current set and its link rows: the superspot gets
    // the (gel, spot) entry and the spot links to it. A link to a superspot
    // that the directory does not hold leaves the spot with the stored id.
    // Rows whose gel or spot is not in the experiment are skipped.
    void LoadSuperSpots(Experiment& experiment, SuperSpotDirectory& directory);

    // Appends the ids of every superspot that shares a spot with the given
    // one (itself included when it has links), newest first; with
    // `annotatedOnly` only those with old-style superspot texts.
    void FindLinkedSuperSpots(int superSpotId, std::vector<int32_t>& ids, bool annotatedOnly);

    // Appends three texts: the superspot's creation date, the names of the
    // gels that hold its spots and the names of the experiments whose sets
    // ever held it (each name followed by a line feed). The list's new
    // count, or 0 with nothing appended after a failure.
    int DescribeSuperSpot(int superSpotId, std::vector<std::string>& texts);

private:
    // MAX(ss_set_id) of the experiment into `setNumber` (0 without rows).
    [[nodiscard]] bool QueryHighestSetNumber(int experimentId, int& setNumber);
    // MAX(id) of the set into `memberNumber` (0 without rows).
    [[nodiscard]] bool QueryHighestMemberNumber(int experimentId, int setNumber, int& memberNumber);
    // A new superspot row; its id, or 0 after a failure (reported).
    int InsertSuperSpotRow(int operation);
    [[nodiscard]] bool InsertSetRow(int operation, int experimentId, int setNumber, int memberNumber, int superSpotId);
    // Runs the query and appends column 1 of each row, each followed by a
    // line feed, to `text`; false after a failure (reported).
    [[nodiscard]] bool ReadNames(const std::string& statement, std::string& text);

    DatabaseManager& db_;
    // Carried between InsertSuperSpot calls of one batch.
    bool batchStarted_ = false;
    int batchSetNumber_ = 1;
    int batchNextMember_ = 1;
};
