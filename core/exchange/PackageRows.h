#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class DatabaseManager;
class Experiment;
class Gel;
struct StoredMatch;

// PackageRows: the few row queries of the exchange files that no store of
// the model offers: the superspots of an experiment's current set and the
// superspot links of a gel's spots (analysis-set members go through
// AnalysisSetRowStore). Rows of the state the manager shows; every value is
// a bound parameter; nothing commits. Failures are reported through the
// manager's "Database Error" dialog and give what was read so far.
class PackageRows {
public:
    explicit PackageRows(DatabaseManager& db) : db_(db) {}

    // The superspot ids of the experiment's current set in member order.
    std::vector<int32_t> CurrentSuperSpotIds(int experimentId);
    // Spot id -> superspot id of the gel's link rows whose superspot is in
    // `current` (the newest link wins).
    std::unordered_map<int32_t, int32_t> SpotSuperSpots(int experimentId, int gelId,
                                                        const std::vector<int32_t>& current);

private:
    std::vector<int32_t> Ints(const std::string& sql, const std::vector<int>& params);

    DatabaseManager& db_;
};

// A stored match between two gels of the experiment.
struct OrderedMatch {
    Gel* gel0 = nullptr;
    Gel* gel1 = nullptr;
    int matchId = 0;
};

// The stored matches of the experiment whose gels are both in it, ordered by
// the first gel and then the second in group order (the exchange files'
// order).
std::vector<OrderedMatch> CollectMatchesInGelOrder(Experiment& experiment, DatabaseManager& db);
