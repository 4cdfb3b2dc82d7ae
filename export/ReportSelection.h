#pragma once

#include <optional>

class AnalysisSetList;
class Gel;
class SuperSpotGridTable;
struct Spot;
class ComparedSuperSpot;

// What an HTML report shows of the superspot table: its selected superspots
// (rows whose compared spots exist and are all selected), the gel that
// stands for each group, and where a superspot would lie on a gel that has
// no spot of it.

// Whether data row `row` (0-based) of the table is a selected superspot.
bool IsSelectedSuperSpotRow(const SuperSpotGridTable& table, int row);
// The number of selected superspot rows.
int CountSelectedSuperSpotRows(const SuperSpotGridTable& table);

// The gel shown for experiment group `groupPosition`: among the group's
// gels that are not average gels the one with the most selected spots (the
// first wins a tie, a gel without selected spots still counts); the last
// gel when all are average gels; null without such a group or without gels.
Gel* SelectSampleGel(AnalysisSetList& list, int groupPosition);

// The position of a superspot on compared gel `gelIndex`, which holds no
// spot of it, mapped from a reference gel: the last compared gel that holds
// a spot of the superspot and whose pair match with the gel has a share of
// primary vectors above 0 (primary / (primary + secondary + hand + 1)).
struct InterpolatedPosition {
    Gel* referenceGel = nullptr;
    Spot* referenceSpot = nullptr;
    double x = 0.0;
    double y = 0.0;
};
std::optional<InterpolatedPosition> InterpolateSuperSpot(const ComparedSuperSpot& superSpot, int gelIndex);
