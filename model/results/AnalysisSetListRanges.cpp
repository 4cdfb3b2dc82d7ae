/*
 * Finds the smallest and largest value of range parameters over a choice of groups and stores them
 * in dataMin and dataMax. Ranges come from a cache shared by all lists where possible; the rest
 * are taken from the parameter's fixed range or by scanning the table's rows, and are then cached.
 */
#include "model/results/AnalysisSetList.h"

#include "model/results/RangeCondition.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <utility>

namespace {

// The value -1 means not computed yet, which is what a lookup of a new key creates. Scanned ranges
// cannot collide with it, since they are raised to at least 0.
struct CachedRange {
    double minimum = -1.0;
    double maximum = -1.0;
};

// Ranges found before, by parameter index and ascending group list. They
// outlive the lists (the analysis-sets window makes a new one often) and are
// forgotten when the number of compared gels changes.
using RangeCache = std::map<std::pair<int, std::vector<int32_t>>, CachedRange>;

// The key names a parameter only by its index, so an index must mean the same parameter in every
// list that shares this cache.
RangeCache& Cache()
{
    static RangeCache cache;
    return cache;
}

}  // namespace

void AnalysisSetList::ClearRangeCache()
{
    Cache().clear();
}

// A negative index updates all parameters. groups is also an output: unless given groups are used,
// it is filled with 0 up to the group count less one.
void AnalysisSetList::UpdateParameterRanges(int index, std::vector<int32_t>& groups, bool useGivenGroups)
{
    if (table_->GelsChanged()) {
        table_->ClearGelsChanged();
        ClearRangeCache();
    }
    if (!useGivenGroups || groups.empty()) {
        groups.resize(static_cast<std::size_t>(table_->GetGroupCount()));
        std::iota(groups.begin(), groups.end(), 0);
    }
    // Sorting a copy lets {2, 0} and {0, 2} share one entry while the caller's order stays as it
    // was.
    std::vector<int32_t> key = groups;
    std::sort(key.begin(), key.end());

    std::vector<std::size_t> remaining;
    for (std::size_t i = 0; i < rangeParameters_.size(); ++i) {
        if (index >= 0 && static_cast<std::size_t>(index) != i)
            continue;
        const CachedRange& cached = Cache()[{static_cast<int>(i), key}];
        if (cached.minimum != -1.0 && cached.maximum != -1.0) {
            rangeParameters_[i]->dataMin = cached.minimum;
            rangeParameters_[i]->dataMax = cached.maximum;
        } else {
            remaining.push_back(i);
        }
    }
    if (remaining.empty())
        return;

    // The rebuild must come before the rows are read and is undone by Rebuild(false) at the end; a
    // fully cached call returns earlier and leaves the table alone.
    table_->Rebuild(true);
    for (const std::size_t i : remaining) {
        RangeParameter& parameter = *rangeParameters_[i];
        double minimum = parameter.fixedMin;
        double maximum = parameter.fixedMax;
        if (!parameter.HasFixedRange()) {
            minimum = 1e10;
            maximum = -1e10;
            for (const int32_t group : groups) {
                for (int row = 0; row < table_->GetRowCount(); ++row) {
                    const std::optional<ComparedSuperSpot> superSpot = table_->GetRowSuperSpot(row);
                    if (!superSpot.has_value())
                        continue;
                    const std::optional<double> value =
                        EvaluateParameterInGroup(parameter, *table_, *superSpot, group, 1.0f, false);
                    if (!value.has_value())
                        continue;
                    minimum = std::min(minimum, *value);
                    maximum = std::max(maximum, *value);
                }
            }
            // Values that are not available are negative; they must not
            // stretch the range below 0.
            minimum = std::max(minimum, 0.0);
            // Values of -1, 0.4 and 3 thus give 0 to 3, and a parameter with only negative values
            // gives 0 to 0.
            maximum = std::max(maximum, 0.0);
            maximum = std::max(maximum, minimum);
        }
        parameter.dataMin = minimum;
        parameter.dataMax = maximum;
        Cache()[{static_cast<int>(i), key}] = {minimum, maximum};
    }
    table_->Rebuild(false);
}
