#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class DatabaseManager;
struct TransformMesh;

// A match vector as stored: the ids of its spots on the match's first gel
// (spot0Id) and second gel (spot1Id) and its kind (MatchVector::Kind).
struct StoredVector {
    int32_t spot0Id = 0;
    int32_t spot1Id = 0;
    uint8_t kind = 0;
};

// A present match as the loader finds it: the row of tqt_matches and its
// four MATCH info values.
struct StoredMatch {
    int id = 0;
    int experiment0 = 0;
    int experiment1 = 0;
    int gel0 = 0;
    int gel1 = 0;
    int primaryCount = -1;
    int secondaryCount = -1;
    int handCount = -1;
    bool valid = true;
};

// The vector counts and valid flag of a match's MATCH info; a value below 0
// leaves its info alone.
struct MatchInfoValues {
    int primaryCount = -1;
    int secondaryCount = -1;
    int handCount = -1;
    int valid = -1;
};

// What MatchRowStore::SaveMatch writes for one match.
struct MatchRowsToSave {
    std::span<const StoredVector> vectors;
    const TransformMesh* forward = nullptr;  // null: no forward mesh rows
    const TransformMesh* inverse = nullptr;  // null: no inverse mesh rows
    MatchInfoValues info;
    // Called between the vectors and the meshes (a progress text).
    std::function<void()> beforeMeshes;
};

// MatchRowStore: the stored pair matches of experiments.
//
// A match's row in tqt_matches is never ended; its id lives as long as the
// experiment. The match is present while its four MATCH info values
// (PRIMARY_VEC_COUNT, SECONDARY_VEC_COUNT, HAND_VEC_COUNT, VALID; no
// experiment) are current; its vectors (tqt_vectors, kinds as the letters
// 'P', 'S', 'H') and the nodes of its forward and inverse meshes
// (tqt_mesh_coords, coordinates in single precision) are versioned rows of
// their own.
//
// Writers do nothing under an operation below 1: 0 is the id a history view
// hands out and -1 means "memory only", and no row may carry either. Vector
// and mesh rows go in batches of the engine's bulk shape, not a round trip
// per row. Failures are reported through the manager's "Database Error"
// dialog. A thin view over the manager: make one where needed.
class MatchRowStore {
public:
    explicit MatchRowStore(DatabaseManager& db) : db_(db) {}

    // Inserts a match row; its id, or 0 after a failure.
    int InsertMatch(int operation, int experiment0, int gel0, int experiment1, int gel1);

    // Inserts vector rows of a match; nothing is committed. False after a
    // failure.
    [[nodiscard]] bool InsertVectors(int operation, int matchId, std::span<const StoredVector> vectors);

    // Inserts one row per node of the mesh (row by row, the first `columns`
    // nodes of each), then commits, also for an empty mesh. No commit after a
    // failure.
    [[nodiscard]] bool InsertMeshCoords(int operation, int matchId, const TransformMesh& mesh, bool inverse);

    // Replaces each given info value (ends the current row of its type and
    // writes the new one), then commits, whatever was given.
    [[nodiscard]] bool StoreMatchInfo(int operation, int matchId, const MatchInfoValues& values);

    // Ends current vectors of a match: all of them, or those with the given
    // spot on the first gel and/or on the second (a negative id means any,
    // 0 matches nothing stored).
    [[nodiscard]] bool InvalidateVectors(int operation, int matchId, int spot0Id, int spot1Id);
    // Ends the current vectors that were not set by hand.
    [[nodiscard]] bool InvalidateAutomaticVectors(int operation, int matchId);

    // Ends the match's MATCH info (then commits), its vectors and its mesh
    // nodes (then commits again). Nothing for an operation below 1.
    void DeleteMatch(int operation, int matchId);

    // Stores a whole match in one transaction: with `replace` the current
    // info, vectors and mesh nodes are ended first; then the vectors, the
    // meshes and, last, the info are written and committed together. A crash
    // or failure before the commit leaves the stored match as it was; a
    // failure after part of the rows were sent leaves no current info, so the
    // half-written match is not loaded. False after a failure (reported).
    [[nodiscard]] bool SaveMatch(int operation, int matchId, bool replace, const MatchRowsToSave& rows);

    // Every present match among the experiment's gels: both gels in the
    // experiment itself, or for an experiment built from others in any of
    // its groups' source experiments. False after a failure (reported).
    [[nodiscard]] bool LoadMatches(int experimentId, bool builtFromOthers, std::vector<StoredMatch>& matches);

    // The match's vectors of the state being viewed, in stored order. False
    // after a failure (reported); the vectors read so far stay.
    [[nodiscard]] bool LoadVectors(int matchId, std::vector<StoredVector>& vectors);

    // Fills both meshes from the match's mesh rows of the state being viewed;
    // each mesh takes its size from its highest row and column. A mesh whose
    // rows claim more nodes than were stored is damaged and stays empty.
    [[nodiscard]] bool LoadMeshCoords(int matchId, TransformMesh& forward, TransformMesh& inverse);

    // Copies every present match between gels of the source experiment into
    // the target experiment, with its current info, vectors and mesh nodes,
    // committing after each match. False after a failure (reported).
    [[nodiscard]] bool CopyMatches(int operation, int targetExperimentId, int sourceExperimentId);

    // The letter a kind is stored as ('P', 'S' or 'H'; other kinds 'S') and
    // the kind a letter reads back as ('P' 1, 'H' 2, anything else 0).
    static char KindLetter(uint8_t kind);
    static uint8_t KindOfLetter(char letter);

private:
    // LoadVectors where the engine reads a run of row ids in stored order
    // (SQLite) and the current state is viewed: the same rows in the same
    // order, read in two statements instead of three values a row. False
    // (nothing read, nothing reported) when it does not apply: the rows are
    // then read one by one.
    [[nodiscard]] bool LoadVectorsOfRowRun(int matchId, std::vector<StoredVector>& vectors);
    // The unreported forms: false after a failure, nothing shown.
    [[nodiscard]] bool WriteVectors(int operation, int matchId, std::span<const StoredVector> vectors);
    [[nodiscard]] bool WriteMeshCoords(int operation, int matchId, const TransformMesh& mesh, bool inverse);
    [[nodiscard]] bool WriteMatchInfo(int operation, int matchId, const MatchInfoValues& values);
    [[nodiscard]] bool EndMatchRows(int operation, int matchId);

    DatabaseManager& db_;
};
