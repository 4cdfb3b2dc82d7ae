// The journaled analysis-set operations on every engine: what each stores,
// and that each refuses itself outside the Analysis step and in read-only
// mode, telling the user why and writing nothing.

#include "core/analysisset/AnalysisSet.h"
#include "core/analysisset/AnalysisSetRowStore.h"
#include "core/analysisset/AnalysisSets.h"
#include "core/operation/OperationManager.h"
#include "core/journal/OperationScope.h"
#include "core/multimatch/SuperSpotRowStore.h"

#include "tests/core/experiment/ExperimentTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Ids = std::vector<int32_t>;
using Strings = std::vector<std::string>;

// A results hub that hands out scripted superspots and records what the
// operations ask of it.
class RecordingHub : public AnalysisSetHub {
public:
    // The range queries get fixed answers, and no test here checks them.
    std::optional<float> RangeFactor(int32_t) const override { return std::nullopt; }
    bool EvaluateRangeCondition(int32_t, const ComparedSuperSpot&, std::span<const int32_t>, bool, bool, float, float,
                                float, std::span<uint8_t>) override
    {
        return false;
    }
    // Whatever set id is asked for, the caller gets a reference to the one entry member, which
    // lives as long as the hub.
    AnalysisSetDisplayEntry& GetDisplayEntry(int32_t) override { return entry; }
    // Plays the hub's part in AddRemoveAnalysisSetSpots: it notes the request, marks the set as
    // manually edited and hands back the scripted superspots through ids. The test reads the flag
    // and the ids back from the database, so both must be set here, before the operation stores
    // anything.
    void ChangeSetMembers(AnalysisSet& set, bool add, bool selectedOnly, std::vector<int32_t>& ids) override
    {
        calls.push_back(std::string(add ? "add" : "remove") + (selectedOnly ? " selected" : " visible"));
        // The bit is OR-ed in, so flags the set already carries survive.
        set.SetFlags(set.Flags() | AnalysisSet::kManualMembers);
        ids = superSpots;
    }
    void ClearSpotSelection() override { calls.push_back("clear selection"); }
    void InsertFactorThreshold(int operation, double factor) override
    {
        // std::to_string prints a double with six decimals, so a factor of 2.5 is recorded as
        // "2.500000". Expected strings must be written that way.
        calls.push_back("insert " + std::to_string(operation) + " " + std::to_string(factor));
        // An empty std::function throws when called, so tests that leave storeMark unset depend on
        // this check.
        if (storeMark)
            storeMark(operation);
    }
    void RemoveFactorThreshold(int operation, int index) override
    {
        calls.push_back("remove " + std::to_string(operation) + " " + std::to_string(index));
        if (storeMark)
            storeMark(operation);
    }
    void MoveFactorThreshold(int operation, int index, double factor) override
    {
        calls.push_back("move " + std::to_string(operation) + " " + std::to_string(index) + " " +
                        std::to_string(factor));
        if (storeMark)
            storeMark(operation);
    }

    Ids superSpots;
    // One line per request, in call order, so a test can compare both the content and the
    // sequence.
    Strings calls;
    // Stores what the real hub stores under the operation (its threshold rows).
    std::function<void(int operation)> storeMark;
    AnalysisSetDisplayEntry entry;
};

// Each test starts with an experiment whose list holds one set, id 1 with one filter, which exists
// in memory only until a test stores it. The list owns the set and set_ merely points into it, so
// set_ must not be used once the set has been deleted or the list unloaded.
class AnalysisSetOperationsTest : public ExperimentFixture {
protected:
    void SetUp() override
    {
        ExperimentFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function. Without this
        // check the code below would go on without a prepared fixture.
        if (IsSkipped() || HasFatalFailure())
            return;
        experiment_ = &Create("operations");
        Sets().AttachHub(&hub_);
        set_ = Sets().AppendSet(std::make_unique<AnalysisSet>(1, &Sets()));
        set_->SetProperties("first", "", {}, false, AnalysisSet::kNameBit);
        // This single filter is the one CONDITION row that the update test expects.
        set_->AddFilter(12359, 0.0f, 0.05f, false, true, {0}, 0.0f);
    }
    void TearDown() override
    {
        // experiment_ is still null when SetUp returned early.
        if (experiment_ != nullptr) {
            // The list holds a plain pointer to hub_, and members of this class are destroyed
            // before those of the base fixture, so the hub is detached while it still exists.
            Sets().AttachHub(nullptr);
            // The refusal test ends with its experiment in read-only mode.
            experiment_->SetReadOnly(false);
        }
        ExperimentFixture::TearDown();
    }

    AnalysisSets& Sets() { return experiment_->GetAnalysisSets(); }
    // A failing ASSERT leaves only this helper, so the calling test carries on after it.
    void InAnalysisStep() { ASSERT_LT(experiment_->GetWorkflow().SetStepById(111), 10); }

    // Two superspot rows of the experiment; their ids.
    Ids TwoSuperSpots()
    {
        const int operation = Begin("MULTIMATCH_SPOTS", experiment_->DatabaseId());
        SuperSpotRowStore rows(Db());
        // Braced initialisers run left to right, so the ids stand in insertion order. Tests
        // compare this list with the sorted result of Members, which relies on the later row
        // getting the higher id.
        Ids ids = {rows.InsertSuperSpot(operation, experiment_->DatabaseId(), false),
                   rows.InsertSuperSpot(operation, experiment_->DatabaseId(), true)};
        EXPECT_TRUE(Db().Commit());
        return ids;
    }

    // Reads the stored members from the database, not from the set in memory. A null experiment
    // means the fixture's own.
    Ids Members(int setId, bool removed, Experiment* experiment = nullptr)
    {
        Ids ids;
        AnalysisSetRowStore(Db()).LoadAnalysisSetMembers(
            (experiment != nullptr ? experiment : experiment_)->DatabaseId(), setId, removed, ids);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Rows the operations could write, all tables together.
    int WrittenRows()
    {
        // Operation rows are counted as well, so an operation that was begun and stored without
        // any data would still change the sum.
        return Count("SELECT COUNT(*) FROM tqt_operations") + Count("SELECT COUNT(*) FROM tqt_analysis_sets") +
               Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'ANALYS_SET'");
    }

    RecordingHub hub_;
    Experiment* experiment_ = nullptr;
    AnalysisSet* set_ = nullptr;
};

// Runs ten calls in two modes. Each of the twenty must return false, leave the row count alone and
// ask the user exactly once with the text of that mode.
TEST_P(AnalysisSetOperationsTest, EachOperationRefusesItselfOutsideTheAnalysisStepAndInReadOnlyMode)
{
    // A published set of another experiment for the import.
    Experiment& source = Create("source");
    AnalysisSet published(3, &source.GetAnalysisSets());
    published.SetFlags(AnalysisSet::kExported);
    // The set is really stored and committed, so the import names an existing set and has no other
    // reason to fail than the step or the mode.
    published.SaveAttributes(Begin("UPDATE_ANALYSIS_SET", source.DatabaseId()));
    EXPECT_TRUE(Db().Commit());
    const Ids superSpots = TwoSuperSpots();
    hub_.superSpots = superSpots;

    struct Row {
        const char* name;
        // The call is deferred because each row runs once per mode.
        std::function<bool()> run;
    };
    const Row rows[] = {
        {"DeleteAnalysisSet", [&] { return OperationManager::DeleteAnalysisSet(Sets(), {set_}); }},
        {"UpdateAnalysisSet", [&] { return OperationManager::UpdateAnalysisSet(Sets(), *set_, false); }},
        {"UpdateAnalysisSet header", [&] { return OperationManager::UpdateAnalysisSet(Sets(), *set_, true); }},
        {"AddRemoveAnalysisSetSpots",
         [&] { return OperationManager::AddRemoveAnalysisSetSpots(Sets(), *set_, true, true); }},
        {"ClearAnalysisSet", [&] { return OperationManager::ClearAnalysisSet(*set_); }},
        {"ExportAnalysisSet",
         [&] {
             // The export takes ownership of its set, so every run needs a fresh copy of set_.
             return OperationManager::ExportAnalysisSet(Sets(), std::make_unique<AnalysisSet>(*set_), superSpots,
                                                        false);
         }},
        {"ImportAnalysisSet",
         [&] { return OperationManager::ImportAnalysisSet(*experiment_, source.DatabaseId(), 3); }},
        {"AddFactorLimit", [&] { return OperationManager::AddFactorLimit(Sets(), 2.0); }},
        {"DeleteFactorLimit", [&] { return OperationManager::DeleteFactorLimit(Sets(), 0); }},
        {"MoveFactorLimit", [&] { return OperationManager::MoveFactorLimit(Sets(), 0, 3.0); }},
    };
    struct Mode {
        const char* name;
        bool readOnly;
        std::string refusal;
    };
    // The order matters: the first mode relies on the step a new experiment starts in, and the
    // second moves on to Analysis. There the step would permit the operations, which leaves
    // read-only mode as the only ground for refusal.
    const Mode modes[] = {
        {"first step", false, "This operation is available in following steps:\n- Analysis"},
        {"read-only in the Analysis step", true, "This operation is not allowed in read-only mode."},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        if (mode.readOnly)
            InAnalysisStep();
        experiment_->SetReadOnly(mode.readOnly);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            // Emptied for each row, so the size check below counts only the messages of this call.
            core_.askCalls.clear();
            const int before = WrittenRows();
            EXPECT_FALSE(row.run());
            EXPECT_EQ(WrittenRows(), before);
            // Must be an ASSERT, since the next line indexes the first message.
            ASSERT_EQ(core_.askCalls.size(), 1u);
            EXPECT_EQ(core_.askCalls[0].text, mode.refusal);
        }
    }
    // Memory is untouched too: the set is still listed after two refused deletions, and the hub
    // was never asked, so the refusal comes before any hub call.
    EXPECT_EQ(Sets().GetCount(), 1);
    EXPECT_EQ(Sets().Item(0), set_);
    EXPECT_TRUE(hub_.calls.empty());
}

TEST_P(AnalysisSetOperationsTest, UpdateStoresTheWholeSetOrOnlyItsHeader)
{
    InAnalysisStep();
    ASSERT_TRUE(OperationManager::UpdateAnalysisSet(Sets(), *set_, false));
    EXPECT_EQ(Values(experiment_->DatabaseId(), "ANALYS_SET", 1, "CONDITION").size(), 1u);

    set_->SetProperties("second", "", {}, false, AnalysisSet::kNameBit);
    ASSERT_TRUE(OperationManager::UpdateAnalysisSet(Sets(), *set_, true));
    const Strings operations = OperationsOfType("UPDATE_ANALYSIS_SET");
    ASSERT_EQ(operations.size(), 2u);
    // Selects the rows that start with the second operation, in insertion order. The list
    // therefore fixes the order of the header rows and shows that the condition was not stored
    // again.
    EXPECT_EQ(Column("SELECT info_type FROM tqt_object_info WHERE object_type = 'ANALYS_SET' AND valid_from = ?"
                     " ORDER BY id",
                     {SqlParam::Int(std::stoi(operations[1]))}),
              (Strings{"NAME", "DESC", "FLAG", "EXPORTED", "COLOR"}));
    // Only the new name is returned, so the row holding "first" no longer counts as current.
    EXPECT_EQ(Values(experiment_->DatabaseId(), "ANALYS_SET", 1, "NAME"), Strings{"second"});
    EXPECT_EQ(experiment_->CurrentOperationId(), std::stoi(operations[1]));
}

TEST_P(AnalysisSetOperationsTest, DeleteEndsTheStoredSetAndTakesItOutOfTheList)
{
    experiment_->SetAllOperationsAllowed(true);
    // Stored first, so that the deletion has rows to end.
    ASSERT_TRUE(OperationManager::UpdateAnalysisSet(Sets(), *set_, false));
    AnalysisSet* second = Sets().AppendSet(std::make_unique<AnalysisSet>(2, &Sets()));

    ASSERT_TRUE(OperationManager::DeleteAnalysisSet(Sets(), {set_}));

    EXPECT_TRUE(Values(experiment_->DatabaseId(), "ANALYS_SET", 1, "NAME").empty());
    ASSERT_EQ(Sets().GetCount(), 1);
    EXPECT_EQ(Sets().Item(0), second);
}

TEST_P(AnalysisSetOperationsTest, AddingAndRemovingSpotsStoresTheHubsSuperSpotsAndTheHeader)
{
    experiment_->SetAllOperationsAllowed(true);
    hub_.superSpots = TwoSuperSpots();

    ASSERT_TRUE(OperationManager::AddRemoveAnalysisSetSpots(Sets(), *set_, true, false));
    // The selection is cleared only after the hub has changed the members.
    EXPECT_EQ(hub_.calls, (Strings{"add visible", "clear selection"}));
    EXPECT_EQ(Members(1, false), hub_.superSpots);
    EXPECT_EQ(Values(experiment_->DatabaseId(), "ANALYS_SET", 1, "FLAG"),
              Strings{std::to_string(AnalysisSet::kManualMembers)});

    // Keeps the first of the two superspots. Removing it gives one removed member and leaves the
    // other as the one added member.
    hub_.superSpots.pop_back();
    ASSERT_TRUE(OperationManager::AddRemoveAnalysisSetSpots(Sets(), *set_, false, true));
    EXPECT_EQ(Members(1, true), hub_.superSpots);
    EXPECT_EQ(Members(1, false).size(), 1u);
    EXPECT_EQ(OperationsOfType("ANSET_ADD_RMV_SPOTS").size(), 2u);

    ASSERT_TRUE(OperationManager::ClearAnalysisSet(*set_));
    EXPECT_TRUE(Members(1, true).empty());
    EXPECT_TRUE(Members(1, false).empty());
    // Clearing also drops the flag that the hub had set, and is stored under the same operation
    // type, which makes three.
    EXPECT_FALSE(set_->HasFlag(AnalysisSet::kManualMembers));
    EXPECT_EQ(OperationsOfType("ANSET_ADD_RMV_SPOTS").size(), 3u);
}

TEST_P(AnalysisSetOperationsTest, AnExportedSetComesFirstUnderAFreeIdAndIsStoredWithItsMembers)
{
    Experiment& target = Create("virtual");
    target.SetAllOperationsAllowed(true);
    AnalysisSets& targetSets = target.GetAnalysisSets();
    // Occupies id 1 in the target. The published set arrives with id 1 as well, so it must be
    // renumbered to 2.
    targetSets.AppendSet(std::make_unique<AnalysisSet>(1, &targetSets));
    const Ids superSpots = TwoSuperSpots();
    auto published = std::make_unique<AnalysisSet>(1, &Sets());
    published->SetProperties("Exp_first", "", {}, false, AnalysisSet::kNameBit);
    published->SetFlags(AnalysisSet::kExported | AnalysisSet::kManualMembers);

    ASSERT_TRUE(OperationManager::ExportAnalysisSet(targetSets, std::move(published), superSpots, true));

    ASSERT_EQ(targetSets.GetCount(), 2);
    AnalysisSet* first = targetSets.Item(0);
    EXPECT_EQ(first->Id(), 2);
    EXPECT_EQ(first->List(), &targetSets);
    EXPECT_EQ(Values(target.DatabaseId(), "ANALYS_SET", 2, "NAME"), Strings{"Exp_first"});
    EXPECT_EQ(Values(target.DatabaseId(), "ANALYS_SET", 2, "EXPORTED"), Strings{"1"});
    // The last argument of the export was true, so the superspots are stored as removed members.
    EXPECT_EQ(Members(2, true, &target), superSpots);
    // The experiment the set came from gets no rows: its own set 1 was never stored.
    EXPECT_TRUE(Values(experiment_->DatabaseId(), "ANALYS_SET", 1, "NAME").empty());
}

TEST_P(AnalysisSetOperationsTest, AnImportedSetIsACopyUnderTheNextId)
{
    experiment_->SetAllOperationsAllowed(true);
    ASSERT_TRUE(OperationManager::UpdateAnalysisSet(Sets(), *set_, false));
    Experiment& source = Create("source");
    AnalysisSet published(5, &source.GetAnalysisSets());
    published.SetProperties("offered", "", {}, false, AnalysisSet::kNameBit);
    published.SetFlags(AnalysisSet::kExported);
    published.SaveAttributes(Begin("UPDATE_ANALYSIS_SET", source.DatabaseId()));
    EXPECT_TRUE(Db().Commit());

    ASSERT_TRUE(OperationManager::ImportAnalysisSet(*experiment_, source.DatabaseId(), 5));

    EXPECT_EQ(OperationsOfType("IMPORT_ANALYSIS_SET").size(), 1u);
    // Drops the sets in memory, so the checks below see what was stored: set 1 and the import,
    // which was 5 in its source and is 2 here. set_ is no longer usable from here on.
    Sets().Unload();
    ASSERT_EQ(Sets().GetCount(), 2);
    ASSERT_NE(Sets().FindSet(2), nullptr);
    EXPECT_EQ(Sets().FindSet(2)->Name(), "offered");
}

TEST_P(AnalysisSetOperationsTest, FactorLimitOperationsReachTheHubUnderTheirOperation)
{
    experiment_->SetAllOperationsAllowed(true);
    hub_.storeMark = [this](int operation) { StoreWorkMark(experiment_->DatabaseId(), operation); };
    ASSERT_TRUE(OperationManager::AddFactorLimit(Sets(), 2.5));
    ASSERT_TRUE(OperationManager::MoveFactorLimit(Sets(), 1, 4.0));
    ASSERT_TRUE(OperationManager::DeleteFactorLimit(Sets(), 1));

    const Strings added = OperationsOfType("ADD_FACTOR_LIMIT");
    const Strings moved = OperationsOfType("MOVE_FACTOR_LIMIT");
    const Strings deleted = OperationsOfType("DEL_FACTOR_LIMIT");
    ASSERT_EQ(added.size(), 1u);
    ASSERT_EQ(moved.size(), 1u);
    ASSERT_EQ(deleted.size(), 1u);
    // The ids come from the database and are compared with those the hub received, so each request
    // must have run under its own stored operation. The index 1 is passed on unchanged.
    EXPECT_EQ(hub_.calls, (Strings{"insert " + added[0] + " 2.500000", "move " + moved[0] + " 1 4.000000",
                                   "remove " + deleted[0] + " 1"}));
}

TEST_P(AnalysisSetOperationsTest, WithoutAHubTheHubsOperationsBeginNothing)
{
    // With everything allowed, the missing hub is the only reason left to fail. The unchanged
    // count shows that it is noticed before an operation begins.
    experiment_->SetAllOperationsAllowed(true);
    Sets().AttachHub(nullptr);
    const int before = Count("SELECT COUNT(*) FROM tqt_operations");
    EXPECT_FALSE(OperationManager::AddFactorLimit(Sets(), 2.0));
    EXPECT_FALSE(OperationManager::AddRemoveAnalysisSetSpots(Sets(), *set_, true, true));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations"), before);
}

// TEST_P bodies run only for the parameters supplied here, one run per engine.
TQ_INSTANTIATE_ENGINES(AnalysisSetOperationsTest);

}  // namespace
