// Analysis sets on every engine: filters and their stored form, the header,
// members loaded from rows, clearing and deleting, and the list's order.

#include "core/analysisset/AnalysisSet.h"
#include "core/analysisset/AnalysisSets.h"

#include "tests/core/experiment/ExperimentTestFixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Checks AnalysisSet and its list by building sets in memory, saving them under an operation and
// reading them back with fresh objects, so that comparisons cover the stored form. A scripted hub
// takes the place of the results hub: it gives the display factor of a column and replays prepared
// condition results. Bounds are entered in display units and kept divided by the factor, so 10 on
// a column with factor 100 becomes 0.1. The fixture attaches the hub after creating the experiment
// and detaches it before the base teardown.
constexpr int32_t kRegulationFactor = 12355;
constexpr int32_t kCoefficientOfVariation = 12357;  // a percentage: factor 100
constexpr int32_t kTTest = 12359;

using Strings = std::vector<std::string>;

// The results hub as far as the sets ask it: the display factors, scripted
// condition results and display entries.
class ScriptedHub : public AnalysisSetHub {
public:
    std::optional<float> RangeFactor(int32_t columnId) const override
    {
        if (columnId == kCoefficientOfVariation)
            return 100.0f;
        if (columnId == kRegulationFactor || columnId == kTTest)
            return 1.0f;
        // An unknown column has no factor; the set then falls back to 1 and keeps its bounds as
        // entered.
        return std::nullopt;
    }
    // Records the lower bound, then copies the scripted group results as far as both lists reach.
    // The lookup uses at(), which throws for a column without a scripted outcome, so a filter that
    // should not be evaluated cannot pass unnoticed.
    bool EvaluateRangeCondition(int32_t columnId, const ComparedSuperSpot&, std::span<const int32_t>, bool, bool,
                                float lower, float, float, std::span<uint8_t> perGroup) override
    {
        lowerBounds.push_back(lower);
        const Outcome& outcome = outcomes.at(columnId);
        for (std::size_t k = 0; k < perGroup.size() && k < outcome.perGroup.size(); ++k)
            perGroup[k] = outcome.perGroup[k];
        return outcome.result;
    }
    // Creates the entry on first request. References into a std::map stay valid when others are
    // inserted, so the set may hold on to what it gets.
    AnalysisSetDisplayEntry& GetDisplayEntry(int32_t setId) override { return entries[setId]; }
    void ChangeSetMembers(AnalysisSet&, bool, bool, std::vector<int32_t>&) override {}
    void ClearSpotSelection() override {}
    void InsertFactorThreshold(int, double) override {}
    void RemoveFactorThreshold(int, int) override {}
    void MoveFactorThreshold(int, int, double) override {}

    struct Outcome {
        bool result = false;
        std::vector<uint8_t> perGroup;
    };
    std::map<int32_t, Outcome> outcomes;
    // Filled in call order and never cleared, so it also shows how many conditions were evaluated.
    std::vector<float> lowerBounds;
    std::map<int32_t, AnalysisSetDisplayEntry> entries;
};

class AnalysisSetTest : public ExperimentFixture {
protected:
    void SetUp() override
    {
        ExperimentFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        experiment_ = &Create("analysis sets");
        Sets().AttachHub(&hub_);
    }
    void TearDown() override
    {
        // experiment_ is still null when SetUp returned early. Otherwise the list must let go of
        // hub_, a member of this fixture, before the base class tears down.
        if (experiment_ != nullptr)
            Sets().AttachHub(nullptr);
        ExperimentFixture::TearDown();
    }

    AnalysisSets& Sets() { return experiment_->GetAnalysisSets(); }
    int Operation() { return Begin("UPDATE_ANALYSIS_SET", experiment_->DatabaseId()); }

    // The list takes ownership; the reference is good only as long as the list keeps the set.
    AnalysisSet& NewSet(int32_t id) { return *Sets().AppendSet(std::make_unique<AnalysisSet>(id, &Sets())); }

    // The set as a fresh object reads it from the database.
    std::unique_ptr<AnalysisSet> ReadBack(int32_t id)
    {
        // The fresh object is not appended to the list and belongs to the caller. Reading succeeds
        // even for an id without rows, as the test with id 77 shows.
        auto set = std::make_unique<AnalysisSet>(id, &Sets());
        EXPECT_TRUE(set->ReadAttributes());
        return set;
    }

    // The current real values of one key of the set, in row order.
    std::vector<double> StoredReals(int32_t setId, const std::string& key)
    {
        // Values arrive as text and are parsed to double; ordering by id keeps the order in which
        // the rows were written.
        std::vector<double> values;
        for (const std::string& text :
             Column("SELECT value_real FROM tqt_object_info WHERE exper_id = ? AND object_type = 'ANALYS_SET'"
                    " AND object_id = ? AND info_type = ? AND valid_to IS NULL ORDER BY id",
                    {SqlParam::Int(experiment_->DatabaseId()), SqlParam::Int(setId), SqlParam::Text(key)}))
            values.push_back(std::stod(text));
        return values;
    }

    int CurrentInfoRows(int32_t setId)
    {
        return Count("SELECT COUNT(*) FROM tqt_object_info WHERE exper_id = ? AND object_type = 'ANALYS_SET'"
                     " AND object_id = ? AND valid_to IS NULL",
                     {SqlParam::Int(experiment_->DatabaseId()), SqlParam::Int(setId)});
    }

    ScriptedHub hub_;
    Experiment* experiment_ = nullptr;
};

TEST_P(AnalysisSetTest, AFilterEnteredAsTenToFiftyOnAPercentageColumnIsStoredAsFractionsAndReadsBackAsEntered)
{
    AnalysisSet& set = NewSet(1);
    set.AddFilter(kCoefficientOfVariation, 10.0f, 50.0f, false, true, {}, 0.0f);
    set.SaveAttributes(Operation());

    // An exact comparison: 10 / 100 must be stored so that it reads as the double 0.1. A float 0.1
    // widened to double, about 0.1000000015, would not match.
    EXPECT_EQ(StoredReals(1, "FILTER_V1"), std::vector<double>{0.1});
    EXPECT_EQ(StoredReals(1, "FILTER_V2"), std::vector<double>{0.5});
    EXPECT_EQ(StoredReals(1, "FILTER_FAC"), std::vector<double>{100.0});

    const std::unique_ptr<AnalysisSet> read = ReadBack(1);
    ASSERT_EQ(read->FilterCount(), 1);
    int32_t column = 0;
    float lower = 0, upper = 0;
    bool disjunctive = false;
    // Starts with a stray 9 so that the empty result proves GetFilter replaces the list instead of
    // adding to it.
    std::vector<int32_t> groups = {9};
    // Null pointers stand for values the caller does not want.
    ASSERT_TRUE(read->GetFilter(0, &column, &lower, &upper, nullptr, nullptr, groups, &disjunctive, nullptr));
    EXPECT_EQ(column, kCoefficientOfVariation);
    // The stored 0.1 is multiplied by the factor again, so the caller gets the 10 that was
    // entered.
    EXPECT_FLOAT_EQ(lower, 10.0f);
    EXPECT_FLOAT_EQ(upper, 50.0f);
    EXPECT_TRUE(groups.empty());
    EXPECT_TRUE(disjunctive);
}

TEST_P(AnalysisSetTest, TwoConditionsReadBackInOrderWithTheirOwnGroups)
{
    AnalysisSet& set = NewSet(4);
    set.AddFilter(kRegulationFactor, 1.5f, 4.0f, true, true, {0, 1}, 0.0f);
    set.AddFilter(kTTest, 0.0f, 0.05f, false, false, {2}, 0.25f);
    // The mask limits the call to the disjunctive setting. The zero column, zero bounds and empty
    // groups passed along must not reach the filter, and its group {2} is checked further down.
    ASSERT_TRUE(set.SetFilter(1, 0, 0, 0, false, false, {}, true, 0, AnalysisSet::kFilterDisjunctive));
    set.SetProperties("Up-regulated", "fold change", {10, 20, 30}, true, 0xFFFF);
    // Adds to the present flags, because SetProperties has just set kDisjunct through its true
    // argument. 0x80 has no name here and must survive the round trip as well.
    set.SetFlags(set.Flags() | AnalysisSet::kFiltersDecide | AnalysisSet::kExported | 0x80);
    set.SetOperation(AnalysisSet::kDifference, 2, 3);
    set.SaveAttributes(Operation());

    const std::unique_ptr<AnalysisSet> read = ReadBack(4);
    ASSERT_EQ(read->FilterCount(), 2);
    // Compares whole filters with the ones in memory; the group checks that follow compare with
    // literals, so groups lost before saving would show too.
    EXPECT_EQ(read->Filters(), set.Filters());
    EXPECT_EQ(read->Filters()[0].groups, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(read->Filters()[1].groups, (std::vector<int32_t>{2}));
    EXPECT_EQ(read->Name(), "Up-regulated");
    EXPECT_EQ(read->Description(), "fold change");
    EXPECT_EQ(read->Colour(), (RgbColour{10, 20, 30}));
    EXPECT_EQ(read->Flags(), AnalysisSet::kDisjunct | AnalysisSet::kFiltersDecide | AnalysisSet::kExported | 0x80);
    EXPECT_EQ(read->Operation(), AnalysisSet::kDifference);
    EXPECT_EQ(read->Operand1(), 2);
    EXPECT_EQ(read->Operand2(), 3);
    EXPECT_EQ(Values(experiment_->DatabaseId(), "ANALYS_SET", 4, "EXPORTED"), Strings{"1"});
    // The colour is one number with red in the lowest byte: 33554432 + 30 * 65536 + 20 * 256 + 10
    // = 35525642.
    EXPECT_EQ(StoredReals(4, "COLOR"), std::vector<double>{0x02000000 + 30 * 65536 + 20 * 256 + 10});
}

TEST_P(AnalysisSetTest, SavingAgainReplacesEveryValueAndAReadWithoutFiltersKeepsTheDefaults)
{
    AnalysisSet& set = NewSet(2);
    set.AddFilter(kTTest, 0.0f, 0.05f, false, true, {}, 0.0f);
    set.SaveAttributes(Operation());
    // The row count after one save is the baseline. A second save that failed to end the earlier
    // rows would leave more current rows than this.
    const int rowsOnce = CurrentInfoRows(2);
    set.SaveAttributes(Operation());
    EXPECT_EQ(CurrentInfoRows(2), rowsOnce);

    // No rows exist for id 77, yet the read succeeds and leaves the defaults, no filters and pure
    // red. Only id 0 is refused.
    const std::unique_ptr<AnalysisSet> unknown = ReadBack(77);
    EXPECT_EQ(unknown->FilterCount(), 0);
    EXPECT_EQ(unknown->Colour(), (RgbColour{255, 0, 0}));
    AnalysisSet zero(0, &Sets());
    EXPECT_FALSE(zero.ReadAttributes());
}

TEST_P(AnalysisSetTest, SavingTheHeaderRewritesOnlyItsFiveValues)
{
    AnalysisSet& set = NewSet(3);
    set.AddFilter(kTTest, 0.0f, 0.05f, false, true, {1}, 0.0f);
    set.SetOperation(AnalysisSet::kUnion, 1, 2);
    const int first = Operation();
    set.SaveAttributes(first);
    set.SetProperties("renamed", "", {}, false, AnalysisSet::kNameBit);
    const int second = Operation();
    set.SaveHeader(second);

    // Selecting current rows by valid_from = second leaves just what SaveHeader wrote, in writing
    // order. Filters and operands keep their rows from the first operation.
    const Strings writers =
        Column("SELECT info_type FROM tqt_object_info WHERE object_type = 'ANALYS_SET' AND object_id = 3"
               " AND valid_to IS NULL AND valid_from = ? ORDER BY id",
               {SqlParam::Int(second)});
    EXPECT_EQ(writers, (Strings{"NAME", "DESC", "FLAG", "EXPORTED", "COLOR"}));
    EXPECT_EQ(ReadBack(3)->Name(), "renamed");
    EXPECT_EQ(ReadBack(3)->FilterCount(), 1);
    EXPECT_EQ(ReadBack(3)->Operand2(), 2);
}

TEST_P(AnalysisSetTest, NamesAreMadeUniqueAmongTheOtherSets)
{
    NewSet(1).SetProperties("Result", "", {}, false, AnalysisSet::kNameBit);
    NewSet(2).SetProperties("Result", "", {}, false, AnalysisSet::kNameBit);
    AnalysisSet& third = NewSet(3);
    third.SetProperties("Result", "", {}, false, AnalysisSet::kNameBit);
    // The suffix is added to the name tried last, not counted up: "Result" is taken and gives
    // "Result_1", and for the third set that is taken too and gives "Result_1_1".
    EXPECT_EQ(Sets().FindSet(2)->Name(), "Result_1");
    EXPECT_EQ(third.Name(), "Result_1_1");
    // Its own name does not count.
    third.SetProperties("Result_1_1", "", {}, false, AnalysisSet::kNameBit);
    EXPECT_EQ(third.Name(), "Result_1_1");
    // Each call uses up an id, even when no set is appended in between.
    EXPECT_EQ(Sets().NextSetId(), 4);
    EXPECT_EQ(Sets().NextSetId(), 5);
}

TEST_P(AnalysisSetTest, FactorLimitsAndPureDisjunction)
{
    AnalysisSet& set = NewSet(1);
    // Without a filter the limits fall back to 0 and 1000.
    EXPECT_FLOAT_EQ(set.GetLowerFactorLimit(), 0.0f);
    EXPECT_FLOAT_EQ(set.GetUpperFactorLimit(), 1000.0f);
    EXPECT_FALSE(set.IsPureDisjunctive());

    set.AddFilter(kCoefficientOfVariation, 20.0f, 40.0f, false, true, {}, 0.0f);
    EXPECT_TRUE(set.IsPureDisjunctive());
    // The limit is given in display units: 60 / 100 is kept as 0.6 and reads back as 60.
    set.SetUpperFactorLimit(60.0f);
    EXPECT_FLOAT_EQ(set.Filters()[0].upper, 0.6f);
    EXPECT_FLOAT_EQ(set.GetUpperFactorLimit(), 60.0f);

    // The flag alone is enough to make the answer false, with the filter unchanged. It is cleared
    // again so that the next check depends on the added filter only.
    set.SetFlags(AnalysisSet::kAutoFactorSet);
    EXPECT_FALSE(set.IsPureDisjunctive());
    set.SetFlags(0);
    set.AddFilter(kTTest, 0.0f, 0.05f, false, true, {0}, 0.0f);
    EXPECT_FALSE(set.IsPureDisjunctive());

    // With two filters the valid indexes are 0 and 1, so 2 is refused, as is -1 below.
    EXPECT_FALSE(set.SetFilter(2, kTTest, 0, 1, false, true, {}, true, 0, 0xFF));
    std::vector<int32_t> groups;
    EXPECT_FALSE(set.GetFilter(-1, nullptr, nullptr, nullptr, nullptr, nullptr, groups, nullptr, nullptr));
}

TEST_P(AnalysisSetTest, AColumnWithoutRangeParameterKeepsItsBoundsUnscaled)
{
    AnalysisSet& set = NewSet(1);
    set.AddFilter(4711, 3.0f, 7.0f, false, true, {}, 0.0f);
    EXPECT_FLOAT_EQ(set.Filters()[0].factor, 1.0f);
    // Moving it onto the percentage column takes that factor first, so the
    // bounds given with the same call are divided by it.
    ASSERT_TRUE(set.SetFilter(0, kCoefficientOfVariation, 10.0f, 30.0f, false, true, {}, true, 0,
                  AnalysisSet::kFilterColumn | AnalysisSet::kFilterLower | AnalysisSet::kFilterUpper));
    // The order inside SetFilter matters: the new column's factor 100 has to be in place before
    // the bounds are divided. With the old factor 1 they would stay 10 and 30.
    EXPECT_EQ(set.Filters()[0].columnId, kCoefficientOfVariation);
    EXPECT_FLOAT_EQ(set.Filters()[0].lower, 0.1f);
    EXPECT_FLOAT_EQ(set.Filters()[0].upper, 0.3f);
}

TEST_P(AnalysisSetTest, AppliedFiltersFoldTheirGroupResultsAndAnyFailureFailsTheSet)
{
    AnalysisSet& set = NewSet(1);
    set.AddFilter(kRegulationFactor, 2.0f, 10.0f, false, true, {0, 1}, 0.0f);
    // This column has no scripted outcome, so evaluating the filter would make the hub throw.
    set.AddFilter(kTTest, 0.0f, 0.05f, false, false, {}, 0.0f);  // not applied
    set.AddFilter(kCoefficientOfVariation, 0.0f, 50.0f, false, true, {}, 0.0f);
    hub_.outcomes[kRegulationFactor] = {true, {1, 0}};
    // Passes for the set but for no single group. Folding {1, 0} with {0, 0} must give {1, 0}, so
    // a group counts once one applied filter accepts it.
    hub_.outcomes[kCoefficientOfVariation] = {true, {0, 0}};
    std::vector<uint8_t> perGroup = {0, 0};
    // The hub alone looks at the superspot; any object stands for one.
    alignas(std::max_align_t) const char storage[16] = {};
    const auto& superSpot = *reinterpret_cast<const ComparedSuperSpot*>(storage);

    EXPECT_TRUE(set.EvaluateFilters(superSpot, perGroup));
    EXPECT_EQ(perGroup, (std::vector<uint8_t>{1, 0}));
    // The bounds reach the hub divided by the factor.
    EXPECT_EQ(hub_.lowerBounds, (std::vector<float>{2.0f, 0.0f}));

    // The failing filter reports both groups as accepted, and perGroup still holds {1, 0} from
    // before. A failed set must nevertheless leave zeros there.
    hub_.outcomes[kCoefficientOfVariation] = {false, {1, 1}};
    EXPECT_FALSE(set.EvaluateFilters(superSpot, perGroup));
    EXPECT_EQ(perGroup, (std::vector<uint8_t>{0, 0}));
}

TEST_P(AnalysisSetTest, SetsLoadWithTheAutomaticFactorSetsLastByTheirLowerLimit)
{
    struct Row {
        int32_t id;
        bool automatic;
        std::optional<float> lower;
    };
    // Sets 2 and 4 are not automatic and come first by id; the bound 9 of set 4 plays no part. The
    // automatic ones follow by lower limit: 5 without a filter counts as 0, then 3 with 0.5, then
    // 1 with 2.
    const Row rows[] = {
        {1, true, 2.0f}, {2, false, std::nullopt}, {3, true, 0.5f}, {4, false, 9.0f}, {5, true, std::nullopt},
    };
    const int operation = Operation();
    for (const Row& row : rows) {
        // Saved from a local object and not appended, so the order checked below can only come
        // from loading the rows.
        AnalysisSet set(row.id, &Sets());
        set.SetFlags(row.automatic ? AnalysisSet::kAutoFactorSet | 0x19 : AnalysisSet::kFiltersDecide);
        if (row.lower.has_value())
            set.AddFilter(kRegulationFactor, *row.lower, *row.lower + 1.0f, false, true, {}, 0.0f);
        set.SaveAttributes(operation);
    }
    EXPECT_TRUE(Db().Commit());
    Sets().Unload();

    std::vector<int32_t> ids;
    for (int i = 0; i < Sets().GetCount(); ++i)
        ids.push_back(Sets().Item(i)->Id());
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 4, 5, 3, 1}));
    // A loaded set must point back to its list, through which it reaches the hub and the other
    // sets' names.
    EXPECT_EQ(Sets().FindSet(3)->List(), &Sets());
    // The highest loaded id is 5, so numbering goes on at 6.
    EXPECT_EQ(Sets().NextSetId(), 6);
}

TEST_P(AnalysisSetTest, TheDisplayEntryComesFromTheAttachedHub)
{
    AnalysisSet& set = NewSet(8);
    ASSERT_NE(set.GetListEntry(), nullptr);
    // Written through the set's pointer and read from the hub's map, which proves that both refer
    // to the same entry and not to a copy.
    set.GetListEntry()->shown = true;
    EXPECT_TRUE(hub_.entries[8].shown);
    // TearDown detaches once more after this, so detaching has to work when no hub is attached.
    Sets().AttachHub(nullptr);
    EXPECT_EQ(set.GetListEntry(), nullptr);
}

// Runs the suite once per engine, so stored values and row order have to agree on each of them.
TQ_INSTANTIATE_ENGINES(AnalysisSetTest);

}  // namespace
