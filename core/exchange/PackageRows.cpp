/*
 * Reads superspot sets, spot links and stored matches from the database and hands them back as
 * plain lists and maps for the exchange files. The two superspot queries belong together: the ids
 * of the current set come first, and the link query takes them as its filter. Matches are loaded
 * through the match store and only filtered and put in order here.
 */
#include "core/exchange/PackageRows.h"

#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/gel/GelLists.h"
#include "core/match/MatchRows.h"

#include <algorithm>
#include <map>
#include <string>

// The params fill the question marks of the statement in order, so a statement that names the
// experiment twice needs its id twice. Column 1 of each row is the value.
std::vector<int32_t> PackageRows::Ints(const std::string& sql, const std::vector<int>& params)
{
    SqlParams bound;
    for (int p : params)
        bound.push_back(SqlParam::Int(p));
    std::vector<int32_t> values;
    if (!db_.OpenQuery(sql, bound)) {
        db_.CloseQuery();
        db_.ReportError("", true);
        return values;
    }
    while (db_.Fetch() == DatabaseManager::FetchResult::Row) {
        int v = 0;
        if (!db_.ReadInt(1, v)) {
            db_.ReportError("", true);
            break;
        }
        values.push_back(v);
    }
    db_.CloseQuery();
    return values;
}

std::vector<int32_t> PackageRows::CurrentSuperSpotIds(int experimentId)
{
    // The current set is the highest set number with rows of the state shown.
    const std::string filter = db_.VersionFilter("");
    // The version filter stands in the inner and the outer query. Without it inside, MAX could
    // pick a set number that has no rows in the state shown, and the outer query would find
    // nothing.
    return Ints("SELECT ss_id FROM tqt_superspot_sets WHERE exper_id = ?" + filter +
                    " AND ss_set_id = (SELECT MAX(ss_set_id) FROM tqt_superspot_sets WHERE exper_id = ?" + filter +
                    ") ORDER BY id",
                {experimentId, experimentId});
}

std::unordered_map<int32_t, int32_t> PackageRows::SpotSuperSpots(int experimentId, int gelId,
                                                                 const std::vector<int32_t>& current)
{
    // The ids arrive in member order, while binary_search needs them ascending.
    std::vector<int32_t> sorted = current;
    std::sort(sorted.begin(), sorted.end());
    std::unordered_map<int32_t, int32_t> links;
    // Later rows overwrite earlier ones in the map, so this order decides which link wins; at
    // equal valid_from it is the higher ss_id.
    const std::string sql = "SELECT spot_id, ss_id FROM tqt_spot_superspots WHERE exper_id = ? AND gel_id = ?" +
                            db_.VersionFilter("") + " ORDER BY valid_from, ss_id";
    if (!db_.OpenQuery(sql, {SqlParam::Int(experimentId), SqlParam::Int(gelId)})) {
        db_.CloseQuery();
        db_.ReportError("", true);
        return links;
    }
    while (db_.Fetch() == DatabaseManager::FetchResult::Row) {
        int spot = 0;
        int superSpot = 0;
        if (!db_.ReadInt(1, spot) || !db_.ReadInt(2, superSpot)) {
            db_.ReportError("", true);
            break;
        }
        // Links to superspots outside the set are dropped before they can overwrite. With links 5
        // -> 10 and then 5 -> 12 and a current set of {10}, spot 5 keeps 10.
        if (std::binary_search(sorted.begin(), sorted.end(), superSpot))
            links[spot] = superSpot;
    }
    db_.CloseQuery();
    return links;
}

std::vector<OrderedMatch> CollectMatchesInGelOrder(Experiment& experiment, DatabaseManager& db)
{
    const GelList gels = CollectExperimentGels(experiment);
    std::map<std::pair<int, int>, std::size_t> place;  // (experiment, gel) -> place in group order
    for (std::size_t i = 0; i < gels.size(); ++i)
        place[{gels[i]->GetExperimentId(), gels[i]->DatabaseId()}] = i;
    std::vector<StoredMatch> stored;
    // A refusal is reported and fails a batch line.
    static_cast<void>(MatchRowStore(db).LoadMatches(experiment.DatabaseId(), experiment.IsBuiltFromOthers(), stored));
    std::vector<std::pair<std::pair<std::size_t, std::size_t>, int>> keyed;
    for (const StoredMatch& m : stored) {
        const auto a = place.find({m.experiment0, m.gel0});
        const auto b = place.find({m.experiment1, m.gel1});
        if (a != place.end() && b != place.end())
            keyed.push_back({{a->second, b->second}, m.id});
    }
    // Pairs compare by the first gel's place, then the second's: (0,2) comes before (1,0). The
    // stable sort keeps matches of the same two gels in the order the store gave them.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<OrderedMatch> matches;
    matches.reserve(keyed.size());
    for (const auto& [key, id] : keyed)
        matches.push_back({gels[key.first], gels[key.second], id});
    return matches;
}
