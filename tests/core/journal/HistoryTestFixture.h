#pragma once

// The experiment fixture with what the purge and restore tests share: rows
// written directly for the tables whose model code writes them elsewhere, and
// a picture of everything an experiment holds at one moment of its history.
#include "tests/core/experiment/ExperimentTestFixture.h"

#include <string>
#include <vector>

class HistoryFixture : public ExperimentFixture {
protected:
    // Runs a statement and fails the test when it fails.
    void Exec(const std::string& sql, const SqlParams& params = {});

    void AddSpot(int operation, int experimentId, int gelId, int spotId, double x);
    // The rows of a spot, a vector or an analysis-set entry, current ones,
    // ended under `operation`.
    void EndRows(int operation, const std::string& table, const std::string& condition);
    // A stored match of two gels with a primary vector count; its id.
    int AddMatch(int operation, int experimentId, int gel0, int gel1);
    void AddVector(int operation, int matchId, int spot0, int spot1, const char* type);
    int AddSuperspot(int operation);
    // A FILEPATH value of a gel; its row id.
    int AddFilePath(int operation, int experimentId, int gelId, const std::string& path);

    // Every row of the experiment that is valid after `asOf` (0: the current
    // rows), one line each, sorted: the versioned tables' own rows, its own
    // object info and that of its superspots and matches, each object info
    // line with the key of the row it hangs below.
    std::vector<std::string> Snapshot(int experimentId, int asOf = 0);

    // The experiment's rows ended before `operation`, in every versioned
    // table.
    int EndedRowsBefore(int experimentId, int operation);
};
