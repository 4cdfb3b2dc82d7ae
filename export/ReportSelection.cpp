/*
 * Decides what a report shows by querying the superspot table, the comparison's experiment and the
 * pair matches, and keeps no state of its own. Row selection rests on the superspot a table row
 * yields, and the sample gel on the selected spots of each gel in a group. Interpolation first
 * picks a reference spot on another compared gel, then maps its coordinates through the pair match
 * of the two gels.
 */
#include "export/ReportSelection.h"

#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/match/MatchMatrix.h"
#include "core/match/PairMatch.h"
#include "core/multimatch/GelComparison.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"
#include "model/results/AnalysisSetList.h"
#include "model/results/SuperSpotGridTable.h"

namespace {

// The pair match of the two gels in either order, or null.
PairMatch* FindPairMatch(Experiment& experiment, const Gel* a, const Gel* b)
{
    MatchMatrix& matrix = experiment.GetMatchMatrix();
    if (PairMatch* match = matrix.FindMatch(a, b))
        return match;
    return matrix.FindMatch(b, a);
}

bool HasPrimaryShare(const PairMatch& match)
{
    const double primary = match.PrimaryCount();
    // The added 1 keeps the divisor above zero when the match has no vectors. With 1 primary and 3
    // secondary vectors the share is 1 / 5 = 0.2, which passes; with no primary vector it is 0 and
    // fails.
    const double all = primary + match.SecondaryCount() + match.HandCount() + 1.0;
    return all != 0.0 && primary / all > 0.0;
}

}  // namespace

bool IsSelectedSuperSpotRow(const SuperSpotGridTable& table, int row)
{
    // A row that yields no superspot counts as not selected.
    const std::optional<ComparedSuperSpot> superSpot = table.GetRowSuperSpot(row);
    return superSpot && superSpot->AreAllSpotsSelected();
}

int CountSelectedSuperSpotRows(const SuperSpotGridTable& table)
{
    int count = 0;
    for (int row = 0; row < table.GetRowCount(); ++row)
        count += IsSelectedSuperSpotRow(table, row) ? 1 : 0;
    return count;
}

Gel* SelectSampleGel(AnalysisSetList& list, int groupPosition)
{
    Experiment* experiment = list.Comparison().GetExperiment();
    if (experiment == nullptr || groupPosition < 0 || groupPosition >= experiment->GetCount())
        return nullptr;
    GelGroup& group = *experiment->Item(groupPosition);
    const int count = group.GetCount();
    if (count == 0)
        return nullptr;
    Gel* best = nullptr;
    // Starting below zero lets a gel without selected spots become the first candidate. The strict
    // comparison below keeps the earlier gel on a tie: counts 2, 5, 5 give the second gel.
    int bestCount = -1;
    for (int i = 0; i < count; ++i) {
        Gel* gel = group.Item(i);
        if (gel->IsAverageGel())
            continue;
        const int selected = gel->Spots().CountSelected();
        if (selected > bestCount) {
            best = gel;
            bestCount = selected;
        }
    }
    return best != nullptr ? best : group.Item(count - 1);
}

std::optional<InterpolatedPosition> InterpolateSuperSpot(const ComparedSuperSpot& superSpot, int gelIndex)
{
    Gel* target = superSpot.GetGel(gelIndex);
    Experiment* experiment = target != nullptr ? target->GetExperiment() : nullptr;
    if (experiment == nullptr)
        return std::nullopt;
    InterpolatedPosition found;
    PairMatch* foundMatch = nullptr;
    for (int k = 0; k < superSpot.GetGelCount(); ++k) {
        Spot* spot = superSpot.SpotOnGel(k);
        Gel* gel = superSpot.GetGel(k);
        if (k == gelIndex || spot == nullptr || gel == nullptr)
            continue;
        PairMatch* match = FindPairMatch(*experiment, gel, target);
        if (match == nullptr || !HasPrimaryShare(*match))
            continue;
        // The last such gel wins.
        found = InterpolatedPosition{gel, spot, spot->x, spot->y};
        foundMatch = match;
    }
    if (foundMatch == nullptr)
        return std::nullopt;
    // Until here x and y are still the reference spot's own coordinates. The match may have been
    // found in either gel order, so the reference gel is passed along with the point.
    foundMatch->TransformPoint(found.x, found.y, found.referenceGel);
    return found;
}
