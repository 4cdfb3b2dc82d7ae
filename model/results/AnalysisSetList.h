#pragma once

#include "core/analysisset/AnalysisSetHub.h"
#include "core/multimatch/GelComparison.h"
#include "core/helpers/GroupColour.h"
#include "model/results/RangeCondition.h"
#include "model/results/RangeParameter.h"
#include "model/results/SuperSpotGridTable.h"
#include "model/results/TableCellSource.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class AnalysisSet;
class AnalysisSets;
class GelGroup;

// The name of an automatic factor set: "fac 0.500 - 2.000", with "INF" for
// the upper limit AnalysisSetList::kInfiniteFactor.
std::string FormatFactorRange(double lower, double upper);

// AnalysisSetList: the results hub of one compared set of gels: it owns the
// superspot table (with the whole column catalogue registered), the range
// parameters that analysis-set conditions refer to, and the display state
// (shown, coloured, selected) of every analysis set; it decides which
// superspots belong to a set, marks the spots of the shown sets for the gel
// views, and publishes sets for virtual experiments.
//
// The sets themselves are the experiment's AnalysisSets (loaded on first
// access); the list attaches itself to them as their hub while it lives. A
// comparison without an experiment gets a private, empty list of sets.
//
// Per-group results are one byte per table group. Membership:
//   - a set that no longer exists (a deleted operand) contains every
//     superspot;
//   - manual members decide first: the first compared gel whose active spot
//     the set lists gives the answer (in unless marked removed);
//   - then the filters (all applied conditions), then a set operation of
//     two other sets, whose answer every group entry receives;
//   - flag 0x80 makes superspots non-members unless a rule takes them in.
// Set operations are evaluated without recursion; a set whose definition
// reaches itself (possible only in damaged stored data) is no member of
// anything.
class AnalysisSetList final : public AnalysisSetHub, public AnalysisGroups, public TableCellSource {
public:
    // Flags of the evaluation that the sets only carry.
    static constexpr int32_t kReadOnlyConditions = 0x08;
    static constexpr int32_t kEmptySet = 0x80;
    // Flags of automatic factor sets and of published copies.
    static constexpr int32_t kAutoFactorSetFlags = 0x39;
    static constexpr int32_t kPublishedFlags = 0x44;

    // The table of the comparison (not owned) with every column of the
    // catalogue, rebuilt without all superspots; the eleven range
    // parameters. Becomes the active list for spot label texts.
    explicit AnalysisSetList(GelComparison& comparison);
    ~AnalysisSetList() override;

    AnalysisSetList(const AnalysisSetList&) = delete;
    AnalysisSetList& operator=(const AnalysisSetList&) = delete;

    // The list spot labels take their texts from: the last one made that
    // still lives; null when none does.
    static AnalysisSetList* Active();
    // Makes the list the one spot labels read (the spot table does so
    // whenever it shows or rebuilds its list).
    static void SetActive(AnalysisSetList* list);

    GelComparison& Comparison() const { return comparison_; }
    SuperSpotGridTable& GetTable() override { return *table_; }
    const SuperSpotGridTable& Table() const { return *table_; }

    // While true (no regulation factors window is open) the reference
    // groups chosen by the user and restored from the window state apply.
    bool referenceGroupMode = true;

    // ---- Range parameters -----------------------------------------------------

    const std::vector<std::unique_ptr<RangeParameter>>& RangeParameters() const { return rangeParameters_; }
    RangeParameter* GetRangeParameter(int id) const;
    // The parameter's index (and the parameter); -1 (and null) when none has
    // that id.
    int FindRangeParameter(int id, RangeParameter** parameter = nullptr) const;

    // Sets the data range of one parameter (its index) or of all (-1) from
    // the values of every superspot in the groups (all table groups unless
    // `useGivenGroups` and the list is not empty; then `groups` is that
    // list, sorted). Fixed ranges stay; a range found before for the same
    // parameter and groups is reused until the number of compared gels
    // changes. Values below 0 count as 0; without any value the range is
    // 1e10..1e10.
    void UpdateParameterRanges(int index, std::vector<int32_t>& groups, bool useGivenGroups);
    // Forgets every remembered range (they are kept for the process).
    static void ClearRangeCache();

    // ---- Sets -------------------------------------------------------------------

    AnalysisSets& Sets() { return *sets_; }
    int SetCount();
    AnalysisSet* SetAt(int index);
    AnalysisSet* FindSet(int32_t id);
    int32_t NextSetId();
    void MakeUniqueSetName(int32_t id, std::string& name);
    // Names a new set "New Analysis Set (n)", n one above the largest number
    // in parentheses among the other sets' names (0 for the first).
    void SetDefaultName(AnalysisSet& set);
    // Removes and deletes the set; false when it is not in the list.
    bool RemoveSet(AnalysisSet* set);

    // ---- Membership -----------------------------------------------------------

    bool EvaluateRangeCondition(int32_t columnId, const ComparedSuperSpot& superSpot,
                                std::span<const int32_t> groups, bool disjunctive, bool inverted, float lower,
                                float upper, float parameter, std::span<uint8_t> perGroup) override;
    // Whether the superspot belongs to the set; `perGroup` (one byte per
    // table group, filled by the caller with its starting values) receives
    // the per-group answers.
    bool IsMember(AnalysisSet* set, const ComparedSuperSpot& superSpot, std::span<uint8_t> perGroup);

    // ---- Spot marks -------------------------------------------------------------

    // Every active spot of every active superspot: shown mark `mark`, no
    // set colours, selection `selected`.
    void ResetSpotMarks(bool mark, bool selected);
    // Shows the spots of the set's members only (per group for a set with
    // flag 0x10).
    void MarkSetMembers(AnalysisSet& set);
    // Shows the spots of the members of every shown set (only automatic
    // factor sets with `autoSetsOnly`), gives them the colour marks of the
    // coloured sets and selects those of the selected ones; without a shown
    // set or without groups every spot is shown.
    void UpdateMembership(bool autoSetsOnly);

    // Adds the spots of the chosen active superspots (the wholly selected
    // ones with `selectedOnly`) to the set's members, marked removed unless
    // `add`; `superSpotIds` receives their ids.
    void ChangeSetMembers(AnalysisSet& set, bool add, bool selectedOnly, std::vector<int32_t>& superSpotIds) override;

    // A copy of the set for virtual experiments (not in the list): its
    // members when they are at least half of the superspots, else its
    // non-members marked removed. `superSpotIds` receives the superspots
    // listed, `excluded` whether they are the non-members.
    std::unique_ptr<AnalysisSet> PublishToVirtualExperiments(AnalysisSet& source, std::vector<int32_t>& superSpotIds,
                                                             bool& excluded);

    // ---- Display entries --------------------------------------------------------

    AnalysisSetDisplayEntry& GetDisplayEntry(int32_t setId) override;
    bool HasShownSet();
    bool HasShownColouredSet();

    // ---- Groups -------------------------------------------------------------------

    // Name (the group loaded first) and colour of table group g; empty and
    // the no-group colour when g is not a table group.
    std::string GetGroupName(int group);
    RgbColour GetGroupColour(int group) const;
    // The table group whose first gel belongs to the group, or -1.
    int GetGroupIndex(const GelGroup* group) const;

    // The two groups the comparison views set side by side; an index at or
    // above the group count stands for all gels. Makes this list the
    // comparison's analysis groups.
    void SetComparedGroups(int first, int second);

    // ---- AnalysisSetHub and AnalysisGroups --------------------------------------

    std::optional<float> RangeFactor(int32_t columnId) const override;
    void ClearSpotSelection() override;

    // ---- Automatic factor sets --------------------------------------------------
    //
    // A chain of sets (flags 0x39) whose single condition on the regulation
    // factor (any group against its reference group) covers [0, t1],
    // [t1, t2], ... [tn, kInfiniteFactor]; the k-th set counts the automatic
    // factor sets in list order from 0, which the changes below keep sorted
    // by lower limit. Every change stores what it changes under the
    // caller's operation.

    // The upper limit of the last set, shown as "INF": the largest float.
    static constexpr float kInfiniteFactor = 3.4028235e38f;

    // A new set [lower, upper] named after its range (made unique), with
    // the colour (none: a class without colour), appended and stored.
    AnalysisSet* CreateAutoFactorSet(int operation, float lower, float upper, std::optional<RgbColour> colour);
    // Splits the set that holds the factor strictly inside its range (the
    // new upper part takes its colour); without any set, makes [0, factor]
    // and [factor, INF] in the next two regulation colours. A factor that
    // is not above 0 or not finite changes nothing, and so does one that no
    // set holds strictly while sets exist (an existing threshold): a second,
    // overlapping chain would follow otherwise.
    void InsertFactorThreshold(int operation, double factor) override;
    // Merges set `index` with the one after it (only sets with a condition
    // count); then deletes every set without a condition, and the last set
    // when a single one is left: a single band divides nothing.
    void RemoveFactorThreshold(int operation, int index) override;
    // The boundary between set `index` and the next one moves to the
    // factor; nothing happens without a next set or when the factor does
    // not lie strictly between the lower limit of the one and the upper
    // limit of the other (a band would turn inside out).
    void MoveFactorThreshold(int operation, int index, double factor) override;
    // The upper limit of set `index`; 0 when there are not that many.
    double GetFactorThreshold(int index);
    // Sorts the sets; the k-th set takes the k-th colour (stored by its own
    // UPDATE_ANALYSIS_SET) unless `doNotStore` or it has that colour; each
    // set's display entry becomes coloured when shown, else neither
    // coloured nor selected.
    void ApplyFactorSetColours(std::span<const RgbColour> colours, bool doNotStore);
    // The same with classes that may be left without colour (none): such a
    // set keeps its colour for later but has none (AnalysisSet::HasColour).
    void ApplyFactorSetColours(std::span<const std::optional<RgbColour>> colours, bool doNotStore);
    // The automatic factor sets in list order.
    std::vector<AnalysisSet*> AutoFactorSets();

    int GroupCount() const override { return table_->GetGroupCount(); }
    int FirstComparedGroup() const override { return firstComparedGroup_; }
    int SecondComparedGroup() const override { return secondComparedGroup_; }
    std::string GroupName(int group) override { return GetGroupName(group); }
    std::vector<Spot*> GroupSpots(SuperSpot& superSpot, int group) override;
    float GroupAverageIntensity(const std::vector<Spot*>& spots) override;

private:
    // Calls `visit` with every active superspot of the comparison.
    template <typename Visit>
    void ForEachActiveSuperSpot(Visit&& visit);
    // Whether the superspot qualifies for the set, and the per-group
    // answers, as MarkSetMembers and UpdateMembership decide them.
    bool EvaluateForMarks(AnalysisSet& set, const ComparedSuperSpot& superSpot, std::vector<uint8_t>& perGroup);
    // An active spot of a superspot on a compared gel, with the table group
    // of that gel.
    struct GroupSpot {
        Spot* spot;
        int group;
    };
    // The superspot's active spots on the compared gels, in gel order.
    void CollectGroupSpots(const ComparedSuperSpot& superSpot, std::vector<GroupSpot>& spots) const;
    // Calls `mark` with every active spot that qualifies: those of `spots`
    // (the superspot's, collected) whose group holds for a per-group set,
    // else every active spot of a member.
    template <typename Mark>
    void ForEachQualifyingSpot(AnalysisSet& set, const ComparedSuperSpot& superSpot, bool member,
                               const std::vector<uint8_t>& perGroup, const std::vector<GroupSpot>& spots,
                               Mark&& mark);

    GelComparison& comparison_;
    std::unique_ptr<SuperSpotGridTable> table_;
    std::vector<std::unique_ptr<RangeParameter>> rangeParameters_;
    std::unique_ptr<AnalysisSets> ownSets_;  // only without an experiment
    AnalysisSets* sets_ = nullptr;
    AnalysisSetHub* previousHub_ = nullptr;
    std::unordered_map<int32_t, AnalysisSetDisplayEntry> displayEntries_;
    // Set while UpdateMembership evaluates every shown set superspot by
    // superspot: the sets' conditions then share each group's value.
    RangeValueMemo* valueMemo_ = nullptr;
    int firstComparedGroup_ = 0;
    int secondComparedGroup_ = 1;
};
