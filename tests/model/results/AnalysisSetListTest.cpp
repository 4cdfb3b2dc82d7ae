/*
 * Runs a list of analysis sets against small made-up comparisons and checks which superspots a set
 * takes in, how sets are named, how parameter ranges are cached, how spots get marked and how a
 * set is published. The first fixture makes its data, builds the list over it and computes the
 * ranges; its helpers then append sets, which stand in the list in the order they were made.
 * Membership cases go through Members, which asks the list about the four superspots one at a
 * time. The range cache outlives a single list, so that fixture empties it before each test. A
 * second fixture holds ten superspots for publishing.
 */
#include "model/results/AnalysisSetList.h"

#include "core/analysisset/AnalysisSet.h"
#include "core/analysisset/AnalysisSets.h"
#include "model/results/ColumnCatalogue.h"
#include "tests/model/results/ResultsTableFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The four superspots of the two-group fixture and what the columns give:
//         Avg control  Avg treated  Fac (treated against control)
//   57        200          400          2
//   12        100           50          0.5
//   30        N.A.         300          N.A.
//    8        100          100          1
class AnalysisSetListTest : public ResultsTableFixture {
protected:
    // The cache is cleared through the class, not through a list, so ranges remembered by an
    // earlier test would otherwise be taken for this one. The groups must exist before the list is
    // built, and the ranges are computed last, from both.
    void SetUp() override
    {
        AnalysisSetList::ClearRangeCache();
        MakeTwoGroups();
        list_ = std::make_unique<AnalysisSetList>(comparison_);
        std::vector<int32_t> groups;
        list_->UpdateParameterRanges(-1, groups, false);
    }

    // The id comes from the list, so it must be taken just before the set is appended. The set
    // itself moves into the list; callers keep a plain reference and go on using it while further
    // sets are appended.
    AnalysisSet& NewSet(int32_t flags = 0)
    {
        AnalysisSets& sets = list_->Sets();
        AnalysisSet* set = sets.AppendSet(std::make_unique<AnalysisSet>(list_->NextSetId(), &sets));
        set->SetFlags(flags);
        return *set;
    }
    // A set of one applied condition.
    AnalysisSet& FilterSet(int column, float lower, float upper, std::vector<int32_t> groups, bool inverted = false)
    {
        // The condition only counts because kFiltersDecide is set and the fifth argument applies
        // it. An empty group list stands for any group, a filled one asks for each group named in
        // it.
        AnalysisSet& set = NewSet(AnalysisSet::kFiltersDecide);
        set.AddFilter(column, lower, upper, inverted, true, groups, 1.0f);
        return set;
    }
    // Operands are held as ids, not as pointers. That is why tests can name a set that is deleted
    // later, or even the set itself.
    AnalysisSet& OperationSet(int32_t operation, int32_t first, int32_t second)
    {
        AnalysisSet& set = NewSet(AnalysisSet::kOperationDecides);
        set.SetOperation(operation, first, second);
        return set;
    }

    // Finds a superspot by its database id, so that the tests don't depend on the order in which
    // the comparison stores them. A mistyped id throws, which fails the test with the id in the
    // message instead of passing a null pointer on.
    SuperSpot& ById(int id)
    {
        for (int i = 0; i < comparison_.GetSuperSpotCount(); ++i) {
            if (comparison_.GetSuperSpot(i)->DatabaseId() == id)
                return *comparison_.GetSuperSpot(i);
        }
        throw std::logic_error("no superspot " + std::to_string(id));
    }

    // Wraps the superspot for the comparison and returns the list's overall answer. The answers
    // per group are dropped here; the test of EvaluateRangeCondition looks at those.
    bool IsMember(AnalysisSet* set, int superSpotId)
    {
        // One entry for each of the two groups of the fixture.
        std::vector<uint8_t> perGroup(2, 1);
        return list_->IsMember(set, ComparedSuperSpot(ById(superSpotId), comparison_), perGroup);
    }
    // Asks for each of the four fixture superspots, so an expected set in a test is a complete
    // statement: an id that is not listed must be no member.
    std::set<int> Members(AnalysisSet* set)
    {
        std::set<int> members;
        for (const int id : {57, 12, 30, 8}) {
            if (IsMember(set, id))
                members.insert(id);
        }
        return members;
    }

    // Belongs to the derived class, so it is destroyed before the comparison_ of the base class
    // that it was built on.
    std::unique_ptr<AnalysisSetList> list_;
};

// Each row builds its own set and compares the complete membership. Sets of earlier rows stay in
// the list, but they don't matter because a row asks only about the set it returns and operands
// are named by fresh ids.
TEST_F(AnalysisSetListTest, MembershipFollowsConditionsManualMembersAndSetOperations)
{
    namespace id = column_id;
    // The set is made by a function so that it is built when its row runs. An expectation inside
    // the function, as in the row with the deleted operand, is then reported under the name of
    // that row.
    struct Row {
        const char* name;
        std::function<AnalysisSet*()> make;
        std::set<int> members;
    };
    // With bounds 150 to 1000, 57 passes in both groups (200 and 400) and 30 only in the treated
    // one (300), hence {57} for both groups and {57, 30} for any. Inverted in the treated group,
    // 12 (50) and 8 (100) lie outside and come in. Inverted in the control group, 30 stays out
    // because it has no value there to lie outside.
    const Row rows[] = {
        {"conjunctive over both groups", [&] { return &FilterSet(id::kAverage, 150, 1000, {0, 1}); }, {57}},
        {"disjunctive: any group", [&] { return &FilterSet(id::kAverage, 150, 1000, {}); }, {57, 30}},
        {"inverted in one group", [&] { return &FilterSet(id::kAverage, 150, 1000, {1}, true); }, {12, 8}},
        {"inverted never takes a value that is not available",
         [&] { return &FilterSet(id::kAverage, 150, 1000, {0}, true); }, {12, 8}},
        {"regulation factor of the treated group", [&] { return &FilterSet(id::kRegulationFactor, 1.5, 10, {1}); },
         {57}},
        {"regulation factor of a group that is its own reference",
         [&] { return &FilterSet(id::kRegulationFactor, 0, 10, {0}); }, {}},
        {"percentages are entered times 100",
         [&] { return &FilterSet(id::kCoefficientOfVariation, 100, 200, {}); }, {57}},
        {"a parameter the list does not know", [&] { return &FilterSet(99999, 0, 1e9f, {0}); }, {}},
        {"a condition that is not applied leaves every superspot in",
         [&] {
             // The same bounds over both groups would leave only 57 if they were applied. Without
             // an applied condition a set that is decided by its filters holds everything.
             AnalysisSet& set = NewSet(AnalysisSet::kFiltersDecide);
             set.AddFilter(id::kAverage, 150, 1000, false, false, {0, 1}, 1.0f);
             return &set;
         },
         {57, 12, 30, 8}},
        {"an empty set takes only what a rule takes in",
         [&] { return &NewSet(AnalysisSetList::kEmptySet); }, {}},
        {"a spot added by hand",
         [&] {
             // Both flags are needed: the first starts the set with no superspots, the second
             // makes the entries made by hand count.
             AnalysisSet& set = NewSet(AnalysisSetList::kEmptySet | AnalysisSet::kManualMembers);
             // One spot on one gel is enough to bring in the whole superspot 12.
             Spot* spots[] = {SpotOf(ById(12), 0)};
             const uint8_t removed[] = {0};
             set.SetMembers(spots, removed, true);
             return &set;
         },
         {12}},
        {"a spot removed by hand beats the conditions",
         [&] {
             // The condition alone gives 57 and 30. The removed entry, a 1 in the second array,
             // takes out 57 although both its averages are in range.
             AnalysisSet& set = FilterSet(id::kAverage, 150, 1000, {});
             // The flag is added to the present ones, since losing kFiltersDecide would switch off
             // the condition this row needs.
             set.SetFlags(set.Flags() | AnalysisSet::kManualMembers);
             Spot* spots[] = {SpotOf(ById(57), 3)};
             const uint8_t removed[] = {1};
             set.SetMembers(spots, removed, true);
             return &set;
         },
         {30}},
        {"union",
         [&] {
             // The first operand gives 57, the second gives 12, whose factor is 50 / 100 = 0.5.
             // Superspot 8 with factor 1 is above the limit of 0.75.
             const int32_t a = FilterSet(id::kAverage, 150, 1000, {0, 1}).Id();
             const int32_t b = FilterSet(id::kRegulationFactor, 0, 0.75f, {1}).Id();
             return &OperationSet(AnalysisSet::kUnion, a, b);
         },
         {57, 12}},
        {"intersection",
         [&] {
             // {57, 30} and {57} share only 57.
             const int32_t a = FilterSet(id::kAverage, 150, 1000, {}).Id();
             const int32_t b = FilterSet(id::kAverage, 150, 1000, {0, 1}).Id();
             return &OperationSet(AnalysisSet::kIntersection, a, b);
         },
         {57}},
        {"difference",
         [&] {
             // {57, 30} without {57} leaves 30. The second operand lies wholly inside the first.
             const int32_t a = FilterSet(id::kAverage, 150, 1000, {}).Id();
             const int32_t b = FilterSet(id::kAverage, 150, 1000, {0, 1}).Id();
             return &OperationSet(AnalysisSet::kDifference, a, b);
         },
         {30}},
        {"a difference whose second operand was deleted",
         [&] {
             // The id of the second operand is taken before that set is removed, so the operation
             // keeps an id that finds nothing. The result is empty; it does not fall back to the
             // members of the first operand, 57 and 30.
             const int32_t a = FilterSet(id::kAverage, 150, 1000, {}).Id();
             AnalysisSet& b = FilterSet(id::kAverage, 150, 1000, {0, 1});
             AnalysisSet& difference = OperationSet(AnalysisSet::kDifference, a, b.Id());
             EXPECT_TRUE(list_->RemoveSet(&b));
             return &difference;
         },
         {}},
        {"a union of nested operations",
         [&] {
             // The operands give 57, 12 and 8. The inner union is {57, 12}, and the outer one adds
             // 8, whose factor is 1. The bounds 0.9 and 1.1 leave room around that value.
             const int32_t a = FilterSet(id::kAverage, 150, 1000, {0, 1}).Id();
             const int32_t b = FilterSet(id::kRegulationFactor, 0, 0.75f, {1}).Id();
             const int32_t c = FilterSet(id::kRegulationFactor, 0.9f, 1.1f, {1}).Id();
             const int32_t inner = OperationSet(AnalysisSet::kUnion, a, b).Id();
             return &OperationSet(AnalysisSet::kUnion, inner, c);
         },
         {57, 12, 8}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Members(row.make()), row.members);
    }
}

// Uses superspot 30, which has 300 in the treated group and no control value, so the two groups
// give different answers to the same condition.
TEST_F(AnalysisSetListTest, AConjunctiveConditionGivesEveryGroupTheOverallAnswerADisjunctiveOneEachGroupItsOwn)
{
    const ComparedSuperSpot thirty(ById(30), comparison_);
    const int32_t both[] = {0, 1};
    // 9 is neither of the possible answers, so an entry that the call failed to write would show
    // up in the comparison.
    std::vector<uint8_t> perGroup = {9, 9};
    // The treated group passes by itself, but the control group doesn't. The overall answer is
    // therefore no, and it is written to both entries.
    EXPECT_FALSE(list_->EvaluateRangeCondition(column_id::kAverage, thirty, both, false, false, 150, 1000, 1,
                                               perGroup));
    EXPECT_EQ(perGroup, (std::vector<uint8_t>{0, 0}));

    perGroup = {9, 9};
    // One group that passes is enough for the overall answer, while the entries keep control and
    // treated apart as 0 and 1.
    EXPECT_TRUE(list_->EvaluateRangeCondition(column_id::kAverage, thirty, {}, true, false, 150, 1000, 1,
                                              perGroup));
    EXPECT_EQ(perGroup, (std::vector<uint8_t>{0, 1}));

    // No groups at all: a conjunctive condition holds.
    perGroup = {0, 0};
    // The entries start at 0 here, so the expected ones can only come from the call.
    EXPECT_TRUE(list_->EvaluateRangeCondition(column_id::kAverage, thirty, {}, false, false, 150, 1000, 1,
                                              perGroup));
    EXPECT_EQ(perGroup, (std::vector<uint8_t>{1, 1}));
}

TEST_F(AnalysisSetListTest, ASetWhoseOperationsReachItselfIsNoMemberAndTheEvaluationEnds)
{
    // A = B or C, B = A or C: damaged stored data; the window never builds it.
    AnalysisSet& c = FilterSet(column_id::kAverage, 150, 1000, {0, 1});
    // Created without operands because the set it will refer to has no id yet; SetOperation closes
    // the loop once that set exists.
    AnalysisSet& a = NewSet(AnalysisSet::kOperationDecides);
    AnalysisSet& b = OperationSet(AnalysisSet::kUnion, a.Id(), c.Id());
    a.SetOperation(AnalysisSet::kUnion, b.Id(), c.Id());
    AnalysisSet& self = NewSet(AnalysisSet::kOperationDecides);
    self.SetOperation(AnalysisSet::kIntersection, self.Id(), self.Id());

    // The union with c does not rescue these sets. Although c holds 57, a set on a loop has no
    // members at all.
    EXPECT_EQ(Members(&a), std::set<int>{});
    EXPECT_EQ(Members(&b), std::set<int>{});
    EXPECT_EQ(Members(&self), std::set<int>{});
    // A set that only uses a cyclic one sees it as empty.
    EXPECT_EQ(Members(&OperationSet(AnalysisSet::kUnion, a.Id(), FilterSet(column_id::kAverage, 0, 60, {1}).Id())),
              std::set<int>{12});
}

// Each set names its predecessor twice. Following both operands afresh at each of the 500 levels
// would double the work every time, so the test can finish only if an operand's answer is reused.
TEST_F(AnalysisSetListTest, ALongChainOfOperationsIsEvaluatedWithoutDeepRecursion)
{
    int32_t previous = FilterSet(column_id::kAverage, 150, 1000, {0, 1}).Id();
    for (int i = 0; i < 500; ++i)
        previous = OperationSet(AnalysisSet::kUnion, previous, previous).Id();
    // A union of a set with itself changes nothing, so the last set still holds exactly what the
    // first condition gives.
    EXPECT_EQ(Members(list_->FindSet(previous)), std::set<int>{57});
}

// The next number is the largest one in use plus one, and a gap is not filled. After (1) is
// removed, (2) is still the largest, so the next set gets (3). With no number in use counting
// starts at 0.
TEST_F(AnalysisSetListTest, DefaultNamesCountOnFromTheLargestNumberInUse)
{
    std::vector<std::string> names;
    std::vector<AnalysisSet*> made;
    for (int i = 0; i < 3; ++i) {
        made.push_back(&NewSet());
        list_->SetDefaultName(*made.back());
        // The names are copied as strings because one of the sets is removed further down.
        names.push_back(made.back()->Name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"New Analysis Set (0)", "New Analysis Set (1)",
                                               "New Analysis Set (2)"}));
    ASSERT_TRUE(list_->RemoveSet(made[1]));
    AnalysisSet& next = NewSet();
    list_->SetDefaultName(next);
    EXPECT_EQ(next.Name(), "New Analysis Set (3)");
}

TEST_F(AnalysisSetListTest, OnlyWholeNumbersInParenthesesCountForDefaultNames)
{
    // The last argument selects which properties are taken over, so the empty description, the
    // colour and the flag passed beside the name have no effect.
    NewSet().SetProperties("Up (12a)", {}, {}, false, AnalysisSet::kNameBit);
    // Only the first pair of parentheses counts. This name gives 7, not 40, and since the other
    // two names give no number the next one is 8.
    NewSet().SetProperties("Down (7) (40)", {}, {}, false, AnalysisSet::kNameBit);
    NewSet().SetProperties("Flat ()", {}, {}, false, AnalysisSet::kNameBit);
    AnalysisSet& next = NewSet();
    list_->SetDefaultName(next);
    EXPECT_EQ(next.Name(), "New Analysis Set (8)");
}

// The suffix is added again for each name that is taken, not counted up. With both Result and
// Result_1 in use the outcome is Result_1_1 and not Result_2.
TEST_F(AnalysisSetListTest, UniqueNamesAppendOneSuffixPerNameInUse)
{
    NewSet().SetProperties("Result", {}, {}, false, AnalysisSet::kNameBit);
    std::string name = "Result";
    // The id is that of the set the name is meant for. NextSetId belongs to no set in the list, so
    // none is skipped in the search for equal names.
    list_->MakeUniqueSetName(list_->NextSetId(), name);
    EXPECT_EQ(name, "Result_1");

    NewSet().SetProperties("Result_1", {}, {}, false, AnalysisSet::kNameBit);
    // The call changes the string in place, so the wish has to be set anew.
    name = "Result";
    list_->MakeUniqueSetName(list_->NextSetId(), name);
    EXPECT_EQ(name, "Result_1_1");
    // A set keeps its own name.
    AnalysisSet& own = NewSet();
    own.SetProperties("Mine", {}, {}, false, AnalysisSet::kNameBit);
    name = "Mine";
    list_->MakeUniqueSetName(own.Id(), name);
    EXPECT_EQ(name, "Mine");
}

TEST_F(AnalysisSetListTest, ParameterRangesComeFromTheDataOrAreFixedAndAreRemembered)
{
    // These pointers are read again after later updates: the list changes the ranges in place
    // instead of handing out new objects.
    const RangeParameter* average = list_->GetRangeParameter(column_id::kAverage);
    const RangeParameter* tTest = list_->GetRangeParameter(column_id::kTTest);
    ASSERT_NE(average, nullptr);
    ASSERT_NE(tTest, nullptr);
    // 30 has no control average (-1): not available values do not go below 0.
    EXPECT_DOUBLE_EQ(average->dataMin, 0.0);
    EXPECT_DOUBLE_EQ(average->dataMax, 400.0);
    EXPECT_DOUBLE_EQ(tTest->dataMin, 0.0);
    EXPECT_DOUBLE_EQ(tTest->dataMax, 1.0);

    // Only the treated group; the range of these groups is new.
    std::vector<int32_t> treated = {1};
    // The treated averages are 400, 50, 300 and 100. Leaving out the control group also leaves out
    // the value 30 lacks, so the minimum rises from 0 to 50.
    list_->UpdateParameterRanges(0, treated, true);
    EXPECT_DOUBLE_EQ(average->dataMin, 50.0);
    EXPECT_DOUBLE_EQ(average->dataMax, 400.0);

    // A remembered range is not computed again...
    SpotOf(ById(57), 3)->intensity = 3200.0f;
    std::vector<int32_t> all;
    // An empty group list stands for both groups and is filled in by the call. That range was
    // already computed in SetUp, so the raised intensity has no effect yet.
    list_->UpdateParameterRanges(0, all, false);
    EXPECT_DOUBLE_EQ(average->dataMax, 400.0);
    EXPECT_EQ(all, (std::vector<int32_t>{0, 1}));
    // ... until the cache is emptied.
    AnalysisSetList::ClearRangeCache();
    list_->UpdateParameterRanges(0, all, false);
    EXPECT_DOUBLE_EQ(average->dataMax, 800.0);
}

// The order is part of the contract because the position in this list is what FindRangeParameter
// returns and UpdateParameterRanges takes.
TEST_F(AnalysisSetListTest, TheElevenParametersAreRegisteredInOrderWithTheirFactors)
{
    std::vector<int> ids;
    for (const auto& parameter : list_->RangeParameters())
        ids.push_back(parameter->id);
    EXPECT_EQ(ids, (std::vector<int>{12356, 12357, 12358, 12350, 12355, 12359, 12360, 12361, 12362, 12363, 12364}));
    EXPECT_EQ(list_->RangeFactor(column_id::kCoefficientOfVariation), 100.0f);
    EXPECT_EQ(list_->RangeFactor(column_id::kAverage), 1.0f);
    // A column that is no range parameter has no factor at all, which is not the same as a factor
    // of 1.
    EXPECT_EQ(list_->RangeFactor(column_id::kId), std::nullopt);
    RangeParameter* found = nullptr;
    EXPECT_EQ(list_->FindRangeParameter(column_id::kParametricMannWhitney, &found), 10);
    EXPECT_EQ(found->title, "Param. MW-test");
    // An unknown id gives -1 and also resets the pointer, so the parameter found by the call
    // before cannot be mistaken for a hit.
    EXPECT_EQ(list_->FindRangeParameter(12345, &found), -1);
    EXPECT_EQ(found, nullptr);
}

TEST_F(AnalysisSetListTest, MarksShowTheSpotsOfShownSetsAndColourAndSelectThemAsTheirEntriesSay)
{
    AnalysisSet& high = FilterSet(column_id::kAverage, 150, 1000, {0, 1});
    // Marks the members of this one set, although its display entry doesn't say that it is shown.
    list_->MarkSetMembers(high);
    EXPECT_TRUE(SpotOf(ById(57), 0)->shown);
    EXPECT_FALSE(SpotOf(ById(12), 0)->shown);

    // No set shown: every spot is shown again.
    list_->UpdateMembership(false);
    EXPECT_TRUE(SpotOf(ById(12), 0)->shown);

    AnalysisSetDisplayEntry& entry = list_->GetDisplayEntry(high.Id());
    entry.shown = true;
    entry.coloured = true;
    entry.selected = true;
    EXPECT_TRUE(list_->HasShownColouredSet());
    list_->UpdateMembership(false);
    const Spot* member = SpotOf(ById(57), 2);
    EXPECT_TRUE(member->shown);
    EXPECT_TRUE(member->selected);
    // The mark is the position of the set in the list, not its id; the first set has position 0.
    EXPECT_EQ(member->setMarks, (std::vector<uint16_t>{0}));
    const Spot* other = SpotOf(ById(12), 0);
    EXPECT_FALSE(other->shown);
    EXPECT_FALSE(other->selected);
    EXPECT_TRUE(other->setMarks.empty());

    // A per-group set marks only the spots of the groups where it holds.
    AnalysisSet& perGroup = FilterSet(column_id::kAverage, 150, 1000, {});
    // With kDisjunct the groups are judged one by one. The treated spot of 30 is shown for its
    // 300, the control spot of 57 for its 200, and the treated spot of 12 with average 50 is not.
    perGroup.SetFlags(perGroup.Flags() | AnalysisSet::kDisjunct);
    list_->MarkSetMembers(perGroup);
    EXPECT_TRUE(SpotOf(ById(30), 2)->shown);
    EXPECT_TRUE(SpotOf(ById(57), 0)->shown);
    EXPECT_FALSE(SpotOf(ById(12), 3)->shown);
}

// With the argument true the ordinary set is passed over, yet it still counts as shown. So the
// rule that shows every spot when no set is shown does not apply, and even its member 57 stays
// hidden.
TEST_F(AnalysisSetListTest, WithAutoSetsOnlyAShownOrdinarySetMarksNothing)
{
    AnalysisSet& high = FilterSet(column_id::kAverage, 150, 1000, {0, 1});
    list_->GetDisplayEntry(high.Id()).shown = true;
    list_->UpdateMembership(true);
    EXPECT_FALSE(SpotOf(ById(57), 0)->shown);
    list_->UpdateMembership(false);
    EXPECT_TRUE(SpotOf(ById(57), 0)->shown);
    EXPECT_FALSE(SpotOf(ById(12), 0)->shown);
}

// Factor bands mark per group: only the treated spots carry a factor (the
// control is its own reference), each with the mark of the band that holds
// it, and a spot whose factor two bands share carries both in set order.
TEST_F(AnalysisSetListTest, FactorBandsMarkTheSpotsOfEachGroupWithTheBandOfItsFactor)
{
    // This set takes position 0 and is marked as shown. It would match the spots below, so a 0 in
    // their marks would mean that ordinary sets are not skipped.
    AnalysisSet& ordinary = FilterSet(column_id::kAverage, 0, 1e9f, {});
    list_->GetDisplayEntry(ordinary.Id()).shown = true;
    // Two thresholds cut the factors into three bands: up to 1, from 1 to 1.5 and from 1.5 on.
    // They follow the ordinary set in the list as positions 1, 2 and 3.
    list_->InsertFactorThreshold(0, 1.0);
    list_->InsertFactorThreshold(0, 1.5);
    const std::vector<AnalysisSet*> bands = list_->AutoFactorSets();
    ASSERT_EQ(bands.size(), 3u);
    for (AnalysisSet* band : bands)
        list_->GetDisplayEntry(band->Id()).shown = true;
    const RgbColour colours[] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    list_->ApplyFactorSetColours(colours, true);

    list_->UpdateMembership(true);
    struct Row {
        const char* name;
        int superSpot;
        int gel;
        bool shown;
        std::vector<uint16_t> marks;  // list positions: the ordinary set is 0
    };
    // Factor 2 falls into the last band (3) and 0.5 into the first (1). Factor 1 is the upper end
    // of the first band and the lower end of the second, and both include it, hence {1, 2}.
    // Without a control average 30 has no factor and no band.
    const Row rows[] = {
        {"57 on t1, factor 2", 57, 2, true, {3}},
        {"57 on t2", 57, 3, true, {3}},
        {"57 on c1, the reference", 57, 0, false, {}},
        {"12 on t2, factor 0.5", 12, 3, true, {1}},
        {"8 on t1, factor 1 on the boundary", 8, 2, true, {1, 2}},
        {"30 without a control", 30, 2, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Spot* spot = SpotOf(ById(row.superSpot), row.gel);
        // Stops here if the fixture has no such spot, because the next lines read through the
        // pointer.
        ASSERT_NE(spot, nullptr);
        EXPECT_EQ(spot->shown, row.shown);
        EXPECT_EQ(spot->setMarks, row.marks);
    }
}

TEST_F(AnalysisSetListTest, ChangingMembersTakesTheWhollySelectedSuperspotsAndMarksThemRemovedOnRequest)
{
    AnalysisSet& set = NewSet(AnalysisSetList::kEmptySet);
    // Selects the spots of 12 in both groups, since a superspot counts only when it is selected as
    // a whole.
    ComparedSuperSpot(ById(12), comparison_).SelectSpots(true);
    std::vector<int32_t> ids;
    // The call fills in the ids it took and switches on kManualMembers itself; without that flag
    // the new entry would not count.
    list_->ChangeSetMembers(set, true, true, ids);
    EXPECT_EQ(ids, std::vector<int32_t>{12});
    EXPECT_TRUE(set.HasFlag(AnalysisSet::kManualMembers));
    EXPECT_EQ(Members(&set), std::set<int>{12});

    // The selection of 12 is still in place. With the second argument false the same superspot is
    // taken out of the set again.
    list_->ChangeSetMembers(set, false, true, ids);
    EXPECT_EQ(Members(&set), std::set<int>{});
}

// The comparison outlives the list, so the destructor has to take the list back out of it and out
// of Active. Otherwise both would keep a pointer to a destroyed object.
TEST_F(AnalysisSetListTest, ADestroyedListGivesTheSetsBackTheirPreviousHub)
{
    AnalysisSets& sets = list_->Sets();
    EXPECT_EQ(sets.Hub(), list_.get());
    EXPECT_EQ(AnalysisSetList::Active(), list_.get());
    list_->SetComparedGroups(1, 0);
    EXPECT_EQ(comparison_.GetAnalysisGroups(), list_.get());
    EXPECT_EQ(list_->GroupName(1), "Treated");
    EXPECT_EQ(list_->GetGroupIndex(groups_[1].get()), 1);
    EXPECT_EQ(list_->GetGroupColour(0), kControlColour);
    list_.reset();
    EXPECT_EQ(comparison_.GetAnalysisGroups(), nullptr);
    EXPECT_EQ(AnalysisSetList::Active(), nullptr);
}

// Ten superspots in one group pair; the set holds the first seven by hand.
class PublishTest : public ResultsTableFixture {
protected:
    // Groups, gels and superspots are all added before Join, and the list is built on the joined
    // result. Superspot n has a spot of 100 n on the first gel and of 50 n on the second.
    void SetUp() override
    {
        const int a = AddGroup("A", {10, 20, 30});
        const int b = AddGroup("B", {30, 20, 10});
        AddGel(a, "a1");
        AddGel(b, "b1");
        for (int id = 1; id <= 10; ++id)
            AddSuperSpot(id, {{0, 100.0f * id}, {1, 50.0f * id}});
        Join();
        list_ = std::make_unique<AnalysisSetList>(comparison_);
    }
    std::unique_ptr<AnalysisSetList> list_;
};

// Publishing stores the shorter side. With seven members of ten it writes the three others and
// reports this through the excluded flag; with three members it writes the members themselves.
TEST_F(PublishTest, ASetHoldingMostSuperspotsIsPublishedAsItsNonMembersMarkedRemoved)
{
    AnalysisSets& sets = list_->Sets();
    AnalysisSet& source = *sets.AppendSet(std::make_unique<AnalysisSet>(list_->NextSetId(), &sets));
    source.SetProperties("Up", {}, {1, 2, 3}, false, AnalysisSet::kNameBit | AnalysisSet::kColourBit);
    source.SetFlags(AnalysisSetList::kEmptySet | AnalysisSet::kManualMembers);
    std::vector<Spot*> spots;
    for (int i = 0; i < 7; ++i)
        spots.push_back(SpotOf(*comparison_.GetSuperSpot(i), 0));
    // A 0 for each spot enters it as added, so the set holds superspots 1 to 7.
    source.SetMembers(spots, std::vector<uint8_t>(spots.size(), 0), true);

    std::vector<int32_t> ids;
    bool excluded = false;
    const std::unique_ptr<AnalysisSet> published = list_->PublishToVirtualExperiments(source, ids, excluded);
    EXPECT_TRUE(excluded);
    EXPECT_EQ(ids, (std::vector<int32_t>{8, 9, 10}));
    EXPECT_EQ(published->Flags(), AnalysisSetList::kPublishedFlags);
    EXPECT_EQ(published->Name(), "Exp_Up");
    EXPECT_EQ(published->Description(), "Published to virtual experiments from analysis set 'Up'.");
    EXPECT_EQ(published->Colour(), (RgbColour{1, 2, 3}));
    // True means an entry marked as removed. It is found on the second gel, though the source was
    // filled only from spots of the first. A superspot that is a member, such as the first, gets
    // no entry.
    EXPECT_EQ(published->Members().Lookup(&GelAt(1), SpotOf(*comparison_.GetSuperSpot(9), 1)->id), true);
    EXPECT_EQ(published->Members().Lookup(&GelAt(0), SpotOf(*comparison_.GetSuperSpot(0), 0)->id), std::nullopt);
    // The published set is handed to the caller and is not added to the list.
    EXPECT_EQ(list_->FindSet(published->Id()), nullptr);

    // Three members of ten are published as themselves, in an empty set.
    source.SetMembers(spots, std::vector<uint8_t>(spots.size(), 1), true);
    // All seven entries have just been turned into removed ones. Entering the first three as added
    // leaves three members of ten.
    Spot* three[] = {SpotOf(*comparison_.GetSuperSpot(0), 0), SpotOf(*comparison_.GetSuperSpot(1), 0),
                     SpotOf(*comparison_.GetSuperSpot(2), 0)};
    source.SetMembers(three, std::vector<uint8_t>(3, 0), false);
    const std::unique_ptr<AnalysisSet> few = list_->PublishToVirtualExperiments(source, ids, excluded);
    EXPECT_FALSE(excluded);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3}));
    // Here the set has to start empty so that its entries are the members. In the excluded form
    // that flag is missing, because there everything belongs except the entries.
    EXPECT_EQ(few->Flags(), AnalysisSetList::kPublishedFlags | AnalysisSetList::kEmptySet);
}

}  // namespace
