#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class AnalysisSet;
// The results layer's view of one superspot in a comparison; the core only
// passes it through to the hub.
class ComparedSuperSpot;

// How one analysis set shows in the windows of a results hub; each entry
// starts with all three false.
struct AnalysisSetDisplayEntry {
    bool shown = false;
    bool coloured = false;
    bool selected = false;
};

// AnalysisSetHub: what the analysis sets need of the results hub that
// evaluates them against a superspot table. The results layer implements it
// and attaches itself to an experiment's AnalysisSets for as long as it
// lives; the sets and the operation manager never see the table itself.
class AnalysisSetHub {
public:
    virtual ~AnalysisSetHub() = default;

    // The display factor of the range parameter of that results-table column
    // (100 for a percentage, else 1); none when the hub has no such
    // parameter.
    virtual std::optional<float> RangeFactor(int32_t columnId) const = 0;

    // Whether the superspot's value of the column lies in [lower, upper]
    // (outside it when inverted) for the listed groups: for any of them
    // when disjunctive, else for all. Bounds come divided by the factor,
    // the scale of the computed values. Each group's outcome goes to its
    // byte of `perGroup`.
    virtual bool EvaluateRangeCondition(int32_t columnId, const ComparedSuperSpot& superSpot,
                                        std::span<const int32_t> groups, bool disjunctive, bool inverted,
                                        float lower, float upper, float parameter, std::span<uint8_t> perGroup) = 0;

    // The display entry of the set id, made on first use; it lives as long
    // as the hub.
    virtual AnalysisSetDisplayEntry& GetDisplayEntry(int32_t setId) = 0;

    // Adds the spots of the chosen superspots (the selected ones, or all
    // visible ones) to the set's member map, marked removed unless `add`,
    // and gives the set manual members; `superSpotIds` receives the ids of
    // the superspots it took.
    virtual void ChangeSetMembers(AnalysisSet& set, bool add, bool selectedOnly,
                                  std::vector<int32_t>& superSpotIds) = 0;
    // Clears the spot selection of the results table.
    virtual void ClearSpotSelection() = 0;

    // The bands of the automatic factor sets: a new boundary at the factor,
    // boundary `index` removed (its two bands merged), boundary `index`
    // moved to the factor. Each stores what it changes under `operation`.
    virtual void InsertFactorThreshold(int operation, double factor) = 0;
    virtual void RemoveFactorThreshold(int operation, int index) = 0;
    virtual void MoveFactorThreshold(int operation, int index, double factor) = 0;
};
