// The chain of automatic factor sets on every engine: each change through
// its journaled operation, what the list holds and what is stored after it,
// and the undo of each change from the operation history.

#include "core/analysisset/AnalysisSet.h"
#include "core/analysisset/AnalysisSets.h"
#include "core/journal/ObjectInfoStore.h"
#include "core/operation/OperationManager.h"
#include "model/results/AnalysisSetList.h"
#include "model/results/ColumnCatalogue.h"
#include "tests/core/experiment/ExperimentTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// The shortest decimal of each bound: the list holds floats, the database
// doubles made from their shortest decimals, so both read alike.
template <typename Real>
std::string Bounds(Real lower, Real upper)
{
    // Without a precision argument, to_chars writes the fewest digits that read back to the same
    // value of that type. A float 0.4f thus gives "0.4", as does the double 0.4, while the float
    // widened to double would give a long tail of digits. The text isn't null-terminated, so the
    // string is built from the start and the returned end pointer.
    const auto shortest = [](Real value) {
        char text[32];
        return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
    };
    return "[" + shortest(lower) + ", " + shortest(upper) + "]";
}

// Each test compares two views of one chain: Listed() reads the sets in memory, Stored() reads the
// database rows. Both produce the same text format, so one expected value serves for the two, and
// a change that reaches only one side shows up as a difference.
class AutoFactorSetsTest : public ExperimentFixture {
protected:
    void SetUp() override
    {
        ExperimentFixture::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be tested here before the experiment is created. TearDown still has to cope with list_
        // being null, which reset() does.
        if (IsSkipped() || HasFatalFailure())
            return;
        experiment_ = &Create("factor sets");
        experiment_->SetAllOperationsAllowed(true);
        list_ = std::make_unique<AnalysisSetList>(experiment_->GetMultiMatch().Comparison());
    }
    void TearDown() override
    {
        // The list was built on the experiment's comparison, so it goes before the base class
        // tears down its own state. Left to the destructor, it would outlive that teardown.
        list_.reset();
        ExperimentFixture::TearDown();
    }

    AnalysisSets& Sets() { return list_->Sets(); }

    // "name [lower, upper]" of each automatic factor set in list order.
    Strings Listed()
    {
        Strings listed;
        for (const AnalysisSet* set : list_->AutoFactorSets())
            listed.push_back(set->Name() + " " + Bounds(set->GetLowerFactorLimit(), set->GetUpperFactorLimit()));
        return listed;
    }

    // "name [FILTER_V1, FILTER_V2]" of each stored set of the experiment,
    // from its current rows, ordered by the lower bound.
    Strings Stored()
    {
        struct StoredSet {
            std::string name;
            // No band in these tests has a bound of -1, so a set stored without one of its limit
            // rows prints as "-1" and fails the comparison.
            double lower = -1;
            double upper = -1;
        };
        // One set is spread over several rows, one for each attribute, and the object id brings
        // them together. The rows may therefore arrive in any order.
        std::map<int, StoredSet> sets;
        ObjectInfoQuery query;
        query.experiment = experiment_->DatabaseId();
        query.objectType = "ANALYS_SET";
        query.levels = 3;
        // Other kinds of row are passed over without touching the map, so a set appears here only
        // if it has a name or a limit row.
        for (const ObjectInfoRow& row : Store().ReadObjectInfo(query)) {
            if (row.infoType == "NAME")
                sets[row.objectId].name = row.text;
            else if (row.infoType == "FILTER_V1")
                sets[row.objectId].lower = row.number;
            else if (row.infoType == "FILTER_V2")
                sets[row.objectId].upper = row.number;
        }
        std::vector<StoredSet> ordered;
        for (const auto& [id, set] : sets)
            ordered.push_back(set);
        // The map runs by object id, and a band split off later need not have an id that fits its
        // place in the chain. Sorting by lower bound gives the order that Listed() is expected to
        // have.
        std::sort(ordered.begin(), ordered.end(),
                  [](const StoredSet& a, const StoredSet& b) { return a.lower < b.lower; });
        Strings stored;
        for (const StoredSet& set : ordered)
            stored.push_back(set.name + " " + Bounds(set.lower, set.upper));
        return stored;
    }

    // The types of the experiment's operations after `after`, in order.
    Strings OperationsAfter(int after)
    {
        // The comparison is strict, so the id taken from LastOperation() before a change is itself
        // left out and only what the change added is returned.
        return Column("SELECT oper_type FROM tqt_operations WHERE exper_id = ? AND id > ? ORDER BY id",
                      {SqlParam::Int(experiment_->DatabaseId()), SqlParam::Int(after)});
    }
    // Used in two ways: before a change as the mark for OperationsAfter(), and after it as the id
    // to hand to UndoOperation.
    int LastOperation()
    {
        return Count("SELECT MAX(id) FROM tqt_operations WHERE exper_id = ?",
                     {SqlParam::Int(experiment_->DatabaseId())});
    }

    // Refers to the experiment that Create returned by reference; the fixture doesn't delete it.
    Experiment* experiment_ = nullptr;
    std::unique_ptr<AnalysisSetList> list_;
};

// The steps form one sequence, each starting from the chain the previous one left, so they can't
// be reordered or run alone. The undo loop then walks the same sequence backwards.
TEST_P(AutoFactorSetsTest, InsertMoveAndRemoveKeepAChainOfBandsStoredAndEachChangeUndoes)
{
    struct Step {
        const char* name;
        std::function<bool()> run;
        const char* operation;
        Strings sets;
    };
    // The shortest decimal of the largest float. The last band ends at this value, although its
    // name says INF.
    const std::string inf = "3.4028235e+38";
    // Threshold k is the bound shared by bands k and k + 1, so three bands have thresholds 0 and
    // 1. Moving threshold 0 from 0.5 to 0.4 therefore changes the upper limit of the first band
    // and the lower limit of the second, and both names with them.
    const Step steps[] = {
        {"inserting 2.0 into an experiment without bands",
         [&] { return OperationManager::AddFactorLimit(Sets(), 2.0); }, "ADD_FACTOR_LIMIT",
         {"fac 0.000 - 2.000 [0, 2]", "fac 2.000 - INF [2, " + inf + "]"}},
        {"inserting 0.5 splits the first band",
         [&] { return OperationManager::AddFactorLimit(Sets(), 0.5); }, "ADD_FACTOR_LIMIT",
         {"fac 0.000 - 0.500 [0, 0.5]", "fac 0.500 - 2.000 [0.5, 2]", "fac 2.000 - INF [2, " + inf + "]"}},
        {"moving threshold 0 to 0.4",
         [&] { return OperationManager::MoveFactorLimit(Sets(), 0, 0.4); }, "MOVE_FACTOR_LIMIT",
         {"fac 0.000 - 0.400 [0, 0.4]", "fac 0.400 - 2.000 [0.4, 2]",
          "fac 2.000 - INF [2, " + inf + "]"}},
        {"removing threshold 1 of three bands merges the second into the last",
         [&] { return OperationManager::DeleteFactorLimit(Sets(), 1); }, "DEL_FACTOR_LIMIT",
         {"fac 0.000 - 0.400 [0, 0.4]", "fac 0.400 - INF [0.4, " + inf + "]"}},
        {"removing the last threshold of two bands deletes both",
         [&] { return OperationManager::DeleteFactorLimit(Sets(), 0); }, "DEL_FACTOR_LIMIT", {}},
    };

    // Holds the chain as it stood before each step: states[0] is the empty chain and states[k] is
    // what step k started from. It's always one entry longer than the operations done so far.
    std::vector<Strings> states = {{}};
    std::vector<int> operations;
    RgbColour firstColour;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int before = LastOperation();
        ASSERT_TRUE(step.run());
        // Splitting or merging touches several sets, yet it has to be logged as a single
        // operation, or one undo wouldn't bring back the whole chain.
        EXPECT_EQ(OperationsAfter(before), Strings{step.operation});
        operations.push_back(LastOperation());
        EXPECT_EQ(Listed(), step.sets);
        EXPECT_EQ(Stored(), step.sets);
        states.push_back(step.sets);

        // Fetched again after every step, because a removal can delete sets that earlier pointers
        // referred to. After the last step it's empty and the loop checks nothing.
        const std::vector<AnalysisSet*> chain = list_->AutoFactorSets();
        for (const AnalysisSet* set : chain) {
            EXPECT_EQ(set->Flags(), AnalysisSetList::kAutoFactorSetFlags);
            EXPECT_EQ(set->Description(), "Auto analysis set generated by Expression Levels");
            ASSERT_EQ(set->FilterCount(), 1);
            const AnalysisSetFilter& filter = set->Filters()[0];
            EXPECT_EQ(filter.columnId, column_id::kRegulationFactor);
            EXPECT_TRUE(filter.groups.empty());
            EXPECT_TRUE(filter.disjunctive);
            EXPECT_TRUE(filter.applied);
            EXPECT_FALSE(filter.inverted);
        }
        // The starting colour isn't fixed by the test; it's remembered here and compared once the
        // second step has split this band.
        if (operations.size() == 1)
            firstColour = chain[0]->Colour();
        if (operations.size() == 2) {
            // The new band takes the colour of the band it was split from.
            EXPECT_EQ(chain[1]->Colour(), firstColour);
            EXPECT_EQ(chain[0]->Colour(), firstColour);
        }
        if (operations.size() == 3) {
            // The limits are held as floats, so the expected value is 0.4f; the double 0.4 is a
            // different number. 2.0 is exact in both types. Indexes outside the chain, here 5 and
            // -1, give 0.
            EXPECT_EQ(list_->GetFactorThreshold(0), 0.4f);
            EXPECT_EQ(list_->GetFactorThreshold(1), 2.0);
            EXPECT_EQ(list_->GetFactorThreshold(5), 0.0);
            EXPECT_EQ(list_->GetFactorThreshold(-1), 0.0);
        }
    }

    // Undoing step k in the operation history brings back what the step
    // before it left, in the database and in the list read again.
    for (std::size_t k = operations.size(); k-- > 0;) {
        // Counts down from 4 to 0, newest operation first, since each change was built on the one
        // before. Undoing step 4, for instance, must bring back states[4], the two bands meeting
        // at 0.4.
        SCOPED_TRACE("undo of " + std::string(steps[k].name));
        ASSERT_TRUE(OperationManager::UndoOperation(*experiment_, operations[k]));
        EXPECT_EQ(Stored(), states[k]);
        EXPECT_EQ(Listed(), states[k]);
    }
}

// The bands are 0 to 0.5, 0.5 to 2 and 2 to the largest float. 2.0 and 0 lie on bounds, not
// between them; NaN fails every ordered comparison; infinity and 1e39 lie above the last upper
// limit. The operation still returns true, so its result means that nothing failed, not that
// something changed.
TEST_P(AutoFactorSetsTest, AThresholdThatNoBandHoldsStrictlyChangesNothing)
{
    ASSERT_TRUE(OperationManager::AddFactorLimit(Sets(), 0.5));
    ASSERT_TRUE(OperationManager::AddFactorLimit(Sets(), 2.0));
    const Strings listed = Listed();
    const Strings stored = Stored();
    ASSERT_EQ(listed.size(), 3u);
    // Counts rows as well as comparing values, so that writing the same names and limits again
    // would also be noticed.
    const int rows = Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'ANALYS_SET'");

    struct Row {
        const char* name;
        double value;
    };
    const Row cases[] = {
        {"an existing threshold", 2.0},
        {"0", 0.0},
        {"negative", -1.0},
        {"not a number", std::numeric_limits<double>::quiet_NaN()},
        {"infinite", std::numeric_limits<double>::infinity()},
        {"beyond the largest float", 1e39},
    };
    for (const Row& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(OperationManager::AddFactorLimit(Sets(), row.value));
        EXPECT_EQ(Listed(), listed);
        EXPECT_EQ(Stored(), stored);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'ANALYS_SET'"), rows);
    }
}

TEST_P(AutoFactorSetsTest, AnIndexOutsideTheChainMovesAndRemovesNothing)
{
    ASSERT_TRUE(OperationManager::AddFactorLimit(Sets(), 0.5));
    ASSERT_TRUE(OperationManager::AddFactorLimit(Sets(), 2.0));
    const Strings listed = Listed();
    const Strings stored = Stored();

    struct Row {
        const char* name;
        std::function<bool()> run;
    };
    // Three bands leave 0 and 1 as the usable indexes. A move must also stay between the
    // neighbouring bounds: threshold 0 can't reach 2.5 because the second band ends at 2, and
    // threshold 1 can't drop to 0.25 because that band starts at 0.5.
    const Row rows[] = {
        {"move -1", [&] { return OperationManager::MoveFactorLimit(Sets(), -1, 1.0); }},
        {"move the last band, which has none after it",
         [&] { return OperationManager::MoveFactorLimit(Sets(), 2, 1.0); }},
        {"move 9", [&] { return OperationManager::MoveFactorLimit(Sets(), 9, 1.0); }},
        {"move past the next threshold", [&] { return OperationManager::MoveFactorLimit(Sets(), 0, 2.5); }},
        {"move below the band's lower limit", [&] { return OperationManager::MoveFactorLimit(Sets(), 1, 0.25); }},
        {"move to NaN",
         [&] { return OperationManager::MoveFactorLimit(Sets(), 0, std::numeric_limits<double>::quiet_NaN()); }},
        {"remove -1", [&] { return OperationManager::DeleteFactorLimit(Sets(), -1); }},
        {"remove the last band, which has none after it",
         [&] { return OperationManager::DeleteFactorLimit(Sets(), 2); }},
        {"remove 9", [&] { return OperationManager::DeleteFactorLimit(Sets(), 9); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.run());
        EXPECT_EQ(Listed(), listed);
        EXPECT_EQ(Stored(), stored);
    }
}

TEST_P(AutoFactorSetsTest, ARemovalDeletesStoredBandsWithoutAConditionAndASingleBandLeft)
{
    ASSERT_TRUE(OperationManager::AddFactorLimit(Sets(), 0.5));
    ASSERT_TRUE(OperationManager::AddFactorLimit(Sets(), 2.0));
    // A band without its condition, as damaged data may hold it.
    AnalysisSet* bare = Sets().AppendSet(std::make_unique<AnalysisSet>(list_->NextSetId(), &Sets()));
    // The flags alone make the set count as part of the chain, which is why four sets are expected
    // below although this one has no limits.
    bare->SetFlags(AnalysisSetList::kAutoFactorSetFlags);
    bare->SetProperties("bare", "", {}, false, AnalysisSet::kNameBit);
    bare->SaveAttributes(Begin("UPDATE_ANALYSIS_SET", experiment_->DatabaseId()));
    EXPECT_TRUE(Db().Commit());
    // The id is copied now because the removal deletes the set, after which the pointer can't be
    // used.
    const int bareId = bare->Id();
    ASSERT_EQ(list_->AutoFactorSets().size(), 4u);
    // The bare band is at index 3, inside the chain, and reads as 1000 for want of a condition,
    // unlike an index outside the chain, which reads as 0.
    EXPECT_EQ(list_->GetFactorThreshold(3), 1000.0);

    // An index outside the chain still takes the bare band away.
    ASSERT_TRUE(OperationManager::DeleteFactorLimit(Sets(), 7));
    EXPECT_EQ(list_->FindSet(bareId), nullptr);
    EXPECT_TRUE(Values(experiment_->DatabaseId(), "ANALYS_SET", bareId, "NAME").empty());
    EXPECT_EQ(Listed(), (Strings{"fac 0.000 - 0.500 [0, 0.5]", "fac 0.500 - 2.000 [0.5, 2]",
                                 "fac 2.000 - INF [2, 3.4028235e+38]"}));

    // A single band over part of the factors (left by damaged data) goes
    // with the next removal as well.
    ASSERT_TRUE(OperationManager::DeleteFactorLimit(Sets(), 0));
    // The first removal merged the lower two bands into 0 to 2, leaving two bands; this one takes
    // their only threshold and so deletes both.
    ASSERT_TRUE(OperationManager::DeleteFactorLimit(Sets(), 0));
    EXPECT_TRUE(Stored().empty());
    // Inserting a threshold into an empty chain makes two bands, so a single one has to be created
    // directly, with the operation begun and committed by the test.
    list_->CreateAutoFactorSet(Begin("ADD_FACTOR_LIMIT", experiment_->DatabaseId()), 0.0f, 2.0f, RgbColour{});
    EXPECT_TRUE(Db().Commit());
    EXPECT_EQ(Stored(), Strings{"fac 0.000 - 2.000 [0, 2]"});
    ASSERT_TRUE(OperationManager::DeleteFactorLimit(Sets(), 5));
    EXPECT_TRUE(list_->AutoFactorSets().empty());
    EXPECT_TRUE(Stored().empty());
}

// With true as its second argument, ApplyFactorSetColours changes the display entries but neither
// the sets' colours nor the history. With false, it stores the colours.
TEST_P(AutoFactorSetsTest, BandColoursAreStoredOneOperationEachAndShownBandsBecomeColoured)
{
    ASSERT_TRUE(OperationManager::AddFactorLimit(Sets(), 1.0));
    ASSERT_TRUE(OperationManager::AddFactorLimit(Sets(), 3.0));
    const std::vector<AnalysisSet*> chain = list_->AutoFactorSets();
    ASSERT_EQ(chain.size(), 3u);
    // Taken by reference, so the checks after the call see what it wrote into the list's own
    // entry.
    AnalysisSetDisplayEntry& shown = list_->GetDisplayEntry(chain[0]->Id());
    shown.shown = true;
    AnalysisSetDisplayEntry& hidden = list_->GetDisplayEntry(chain[1]->Id());
    hidden.coloured = true;
    hidden.selected = true;
    // The third band is given the colour it already has, so three colours lead to only two logged
    // operations.
    const RgbColour unchanged = chain[2]->Colour();
    const RgbColour colours[] = {{10, 20, 30}, {40, 50, 60}, unchanged};

    int before = LastOperation();
    list_->ApplyFactorSetColours(colours, true);
    EXPECT_TRUE(OperationsAfter(before).empty());
    EXPECT_NE(chain[0]->Colour(), colours[0]);
    EXPECT_TRUE(shown.coloured);
    EXPECT_FALSE(hidden.coloured);
    EXPECT_FALSE(hidden.selected);

    before = LastOperation();
    list_->ApplyFactorSetColours(colours, false);
    EXPECT_EQ(OperationsAfter(before), (Strings{"UPDATE_ANALYSIS_SET", "UPDATE_ANALYSIS_SET"}));
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(chain[k]->Colour(), colours[k]) << k;
    // Makes the list read its sets from the database again, so the colours compared next are the
    // stored ones. The pointers in chain aren't used after this.
    Sets().Unload();
    const std::vector<AnalysisSet*> reloaded = list_->AutoFactorSets();
    ASSERT_EQ(reloaded.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(reloaded[k]->Colour(), colours[k]) << k;
}

// A class left without colour in the regulation factors window was painted
// in the colour its set still held (a dark magenta in the factor pie). It
// now has none: stored, reloaded, split and coloured again as such.
TEST_P(AutoFactorSetsTest, AClassLeftWithoutColourStaysWithoutColour)
{
    ASSERT_TRUE(OperationManager::AddFactorLimit(Sets(), 1.0));
    std::vector<AnalysisSet*> chain = list_->AutoFactorSets();
    ASSERT_EQ(chain.size(), 2u);
    // Remembered before the colour is dropped, to be given back at the end of the test.
    const RgbColour kept = chain[1]->Colour();
    // An empty optional stands for no colour. The first entry repeats the band's present colour,
    // so only the second causes an operation.
    const std::optional<RgbColour> colours[] = {chain[0]->Colour(), std::nullopt};

    int before = LastOperation();
    list_->ApplyFactorSetColours(colours, false);
    EXPECT_EQ(OperationsAfter(before), Strings{"UPDATE_ANALYSIS_SET"});
    EXPECT_TRUE(chain[0]->HasColour());
    EXPECT_FALSE(chain[1]->HasColour());
    before = LastOperation();
    list_->ApplyFactorSetColours(colours, false);
    EXPECT_TRUE(OperationsAfter(before).empty()) << "no colour again is no change";

    Sets().Unload();
    chain = list_->AutoFactorSets();
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_TRUE(chain[0]->HasColour());
    EXPECT_FALSE(chain[1]->HasColour()) << "stored as no colour";

    // 3.0 lies inside the second band, which runs from 1 up, so bands 1 and 2 are its two halves
    // and band 0 is untouched.
    ASSERT_TRUE(OperationManager::AddFactorLimit(Sets(), 3.0));
    chain = list_->AutoFactorSets();
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_FALSE(chain[1]->HasColour());
    EXPECT_FALSE(chain[2]->HasColour()) << "both halves of a split class without colour have none";

    // Gives one half its earlier colour and the other a new one, to show that having no colour can
    // be reversed and that the result survives another reload.
    const std::optional<RgbColour> recoloured[] = {chain[0]->Colour(), kept, RgbColour{1, 2, 3}};
    list_->ApplyFactorSetColours(recoloured, false);
    Sets().Unload();
    chain = list_->AutoFactorSets();
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_TRUE(chain[1]->HasColour());
    EXPECT_EQ(chain[1]->Colour(), kept);
    EXPECT_EQ(chain[2]->Colour(), (RgbColour{1, 2, 3}));
}

// Tests written with TEST_P run only once they are instantiated with parameters, here the database
// engines.
TQ_INSTANTIATE_ENGINES(AutoFactorSetsTest);

}  // namespace
