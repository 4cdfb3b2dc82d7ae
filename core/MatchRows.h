#pragma once

class DatabaseManager;

// MatchRowStore: what experiment copies and deletions need of the stored
// pair matches. A match's row in tqt_matches is never ended; the match is
// present while its MATCH info (vector counts and valid flag, no
// experiment) is current, and its vectors and mesh nodes are versioned rows
// of their own. A thin view over the manager: make one where needed.
class MatchRowStore {
public:
    explicit MatchRowStore(DatabaseManager& db) : db_(db) {}

    // Ends the match's MATCH info (then commits), its vectors and its mesh
    // nodes (then commits again). Nothing for an operation below 1.
    void DeleteMatch(int operation, int matchId);

    // Copies every present match between gels of the source experiment into
    // the target experiment, with its current info, vectors and mesh nodes,
    // committing after each match. False after a failure (reported).
    bool CopyMatches(int operation, int targetExperimentId, int sourceExperimentId);

private:
    DatabaseManager& db_;
};
