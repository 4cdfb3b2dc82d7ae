// The experiment in memory (group names and colours, the batch run through
// the steps) and its stored attributes on both engines (work-flow step,
// annotation, puzzle information, normalization factors, the lock).
#include "core/gel/DescriptionAnnotation.h"
#include "core/gel/Gel.h"
#include "core/journal/ObjectInfoRecord.h"
#include "core/journal/OperationCodes.h"
#include "core/journal/OperationScope.h"
#include "tests/core/experiment/ExperimentTestFixture.h"
#include "tests/support/RecordingCore.h"
#include "tests/support/RecordingProgressScope.h"

namespace {

using Strings = std::vector<std::string>;

// A role of 0 or more makes a triplet group, whose colour and suffix come from the role and not
// the id: ids 2 and 4 both have role 1 and share one green. Role 5 falls back to the IPS name and
// colour. With role -1 the colour comes from the default list, counted from zero, so id 12 takes
// entry 11.
TEST(Experiment, NewGroupsTakeTheirDefaultNamesAndColours)
{
    RecordingCore core;
    Experiment& experiment = *core.NewExperiment();
    const struct Row {
        const char* name;
        int id;
        int role;
        std::string groupName;
        RgbColour colour;
    } rows[] = {
        {"ordinary", 12, -1, "Group 12", GetDefaultColour(11)},
        {"first ordinary", 1, -1, "Group 1", {255, 200, 0}},
        {"IPS of the first triplet", 1, 0, "Group 1 IPS", {160, 0, 0}},
        {"A of the first triplet", 2, 1, "Group 1 A", {0, 180, 0}},
        {"B of the first triplet", 3, 2, "Group 1 B", {2, 1, 126}},
        {"A of the second triplet", 4, 1, "Group 2 A", {0, 180, 0}},
        {"another role is IPS", 7, 5, "Group 2 IPS", {160, 0, 0}},
    };
    // All rows go into one experiment although id 1 occurs twice: AddGroup does not look for
    // duplicates and appends each new group at the end.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GelGroup* group = experiment.AddGroup(row.id, 0, 0, row.role);
        EXPECT_EQ(group->Name(), row.groupName);
        EXPECT_EQ(group->Colour(), row.colour);
        // The source group was passed as 0, and the group then reports its own id as its source.
        EXPECT_EQ(group->SourceGroupId(), row.id);
        EXPECT_EQ(experiment.Item(experiment.GetCount() - 1), group);
    }
    // A group without id has neither.
    GelGroup* bare = experiment.AddGroup(0, 0, 0, -1);
    EXPECT_EQ(bare->Name(), "");
    EXPECT_FALSE(bare->Colour().has_value());
    // The eight groups added so far all have source experiment 0, and the list holds each source
    // once. The group added next brings in 17.
    EXPECT_EQ(experiment.SourceExperimentIds(), std::vector<int>{0});
    experiment.AddGroup(3, 17, 2, -1);
    EXPECT_EQ(experiment.SourceExperimentIds(), (std::vector<int>{0, 17}));
    EXPECT_EQ(experiment.FindGroupBySource(17, 2), experiment.Item(experiment.GetCount() - 1));
    // The group from experiment 17 was appended after the bare one, which therefore stands second
    // to last.
    EXPECT_EQ(experiment.GetGroupIndex(bare), experiment.GetCount() - 2);
}

// Records the steps in the order the experiment asks for them and does no processing. One object
// serves one run, because the calls pile up and are not cleared.
class FakeProcessing : public ProcessingOperations {
public:
    bool DetectSpots(Experiment& e, const std::vector<Gel*>& gels) override
    {
        return Note(e, "detect " + std::to_string(gels.size()));
    }
    bool PairmatchGels(Experiment& e) override
    {
        // As the user pressing Cancel in the middle of the matching.
        if (cancelInPairmatch)
            ProgressScope::Current()->Cancel();
        // The step still answers true after the cancel, so what stops the run is the cancelled
        // scope and not a failed step.
        return Note(e, "pairmatch");
    }
    bool MultimatchSpots(Experiment& e) override { return Note(e, "multimatch"); }
    bool NormalizeSpots(Experiment& e, bool standard) override
    {
        return Note(e, standard ? "normalize" : "normalize mfa");
    }

    // The suffix makes a comparison of calls fail if a step ran while the experiment did not allow
    // all operations. The failing step is matched against the text before the suffix, so for
    // detection it must include the gel count, as in "detect 1". The call is recorded before it
    // answers, so a failing step is in the list too.
    bool Note(Experiment& e, const std::string& what)
    {
        calls.push_back(what + (e.AllOperationsAllowed() ? "" : " (not allowed)"));
        return what != failing;
    }
    Strings calls;
    bool cancelInPairmatch = false;
    std::string failing;  // the step that answers false
};

// The three gels are spread over two groups, and detection gets them in one call as "detect 3".
// Each run has its own recorder, while the experiment and its workflow carry over from one run to
// the next.
TEST(Experiment, ABatchRunGoesThroughEveryStepAndStopsOnCancel)
{
    RecordingCore core;
    Experiment& experiment = *core.NewExperiment();
    GelGroup* group = experiment.AddGroup(1, 0, 0, -1);
    group->AddNewGel(1);
    group->AddNewGel(2);
    experiment.AddGroup(2, 0, 0, -1)->AddNewGel(3);

    FakeProcessing all;
    experiment.RunRemainingSteps(1, all);
    EXPECT_EQ(all.calls, (Strings{"detect 3", "pairmatch", "multimatch", "normalize"}));
    // All operations are allowed just for the length of the run. The recorder saw the permission
    // during each step, and here it is gone again.
    EXPECT_FALSE(experiment.AllOperationsAllowed());
    const Workflow& workflow = experiment.GetWorkflow();
    EXPECT_EQ(workflow.ReachedIndex(), workflow.StepCount() - 1);
    EXPECT_EQ(workflow.CurrentIndex(), workflow.StepCount() - 1);

    // MFA mode makes the last step ask for the non-standard normalization. The cancelled run never
    // gets that far, so the third run is the one that shows it.
    experiment.SetMfaMode(true);
    // The recorder cancels through ProgressScope::Current(), so a scope has to exist before this
    // run starts.
    RecordingProgressScope scope;
    FakeProcessing cancelled;
    cancelled.cancelInPairmatch = true;
    experiment.RunRemainingSteps(3, cancelled);
    // The cancel takes effect between steps: pair matching itself finishes and is recorded, and
    // multi-matching is not started.
    EXPECT_EQ(cancelled.calls, (Strings{"detect 3", "pairmatch"}));
    EXPECT_FALSE(experiment.AllOperationsAllowed());

    // A second scope, so that the last run does not start under the one that was already
    // cancelled.
    RecordingProgressScope fresh;
    FakeProcessing mfa;
    experiment.RunRemainingSteps(1, mfa);
    EXPECT_EQ(mfa.calls.back(), "normalize mfa");
}

// A step that failed (an image that could not be read, rows the database
// refused) ends the run: the later steps build on it, and a match of gels
// whose spots were not detected would be kept as done.
TEST(Experiment, AFailedStepEndsTheBatchRunBeforeTheStepsThatBuildOnIt)
{
    struct Row {
        const char* name;
        std::string failing;
        Strings calls;
    };
    // The calls of each row end with the failing step, as it was asked before it could fail. In
    // the last row nothing is left to skip, so the list is the full run.
    const Row rows[] = {
        {"detection", "detect 1", {"detect 1"}},
        {"pair matching", "pairmatch", {"detect 1", "pairmatch"}},
        {"multi-matching", "multimatch", {"detect 1", "pairmatch", "multimatch"}},
        {"normalization", "normalize", {"detect 1", "pairmatch", "multimatch", "normalize"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new core and experiment for each row, so that no workflow progress is left over from
        // the row before.
        RecordingCore core;
        Experiment& experiment = *core.NewExperiment();
        experiment.AddGroup(1, 0, 0, -1)->AddNewGel(1);
        FakeProcessing steps;
        steps.failing = row.failing;
        experiment.RunRemainingSteps(1, steps);
        EXPECT_EQ(steps.calls, row.calls);
        EXPECT_FALSE(experiment.AllOperationsAllowed());
    }
}

class ExperimentTest : public ExperimentFixture {
protected:
    // Removes the experiment from the open ones and loads it again from its rows. Tests must go on
    // with the returned reference and not the one they passed in. Groups and gel factors are not
    // asked for here; a test that needs them loads them itself.
    Experiment& Reopen(Experiment& experiment)
    {
        const int id = experiment.DatabaseId();
        core_.Experiments().Remove(&experiment, true);
        Experiment* reopened = core_.OpenExperiment(id);
        EXPECT_NE(reopened, nullptr);
        reopened->EnsureLoaded();
        return *reopened;
    }
};

TEST_P(ExperimentTest, TheReachedStepIsStoredOnceAndComesBackOnLoad)
{
    Experiment& experiment = Create("E");
    experiment.GetWorkflow().SetStepById(104);
    const int first = Begin("TEST", experiment.DatabaseId());
    experiment.Attributes().SaveStepCompleted(first);
    // The second save has the same step but a later operation. The current row must still start at
    // the first operation, which shows that an unchanged step is not written again.
    experiment.Attributes().SaveStepCompleted(Begin("TEST", experiment.DatabaseId()));
    EXPECT_EQ(Column("SELECT valid_from FROM tqt_object_info WHERE info_type = 'STEP_COMPLETED' AND valid_to IS NULL"),
              Strings{std::to_string(first)});

    Experiment& reopened = Reopen(experiment);
    EXPECT_EQ(reopened.GetWorkflow().GetCurrentStep().id, 104);
    EXPECT_EQ(reopened.GetWorkflow().GetReachedStep().id, 104);
}

TEST_P(ExperimentTest, AStoredStepOutsideTheListLeavesTheFirstStep)
{
    Experiment& experiment = Create("E");
    // The record writes the step directly, because the workflow of an ordinary experiment could
    // not be brought to a step it does not have.
    ExperimentObjectInfo record(experiment);
    const int op = Begin("TEST", experiment.DatabaseId());
    // Step 106 exists only in MFA experiments.
    record.WriteValue(op, 0, "STEP_COMPLETED", 106, true, nullptr);
    EXPECT_TRUE(Db().Commit());
    Experiment& reopened = Reopen(experiment);
    EXPECT_EQ(reopened.GetWorkflow().CurrentIndex(), 0);
    // For a step that is not in the list the answer is the step count, one past the last index.
    // Step 103 is in the list, gives 2 and becomes the viewed step.
    EXPECT_EQ(reopened.SelectWorkflowSteps(106), reopened.GetWorkflow().StepCount());
    EXPECT_EQ(reopened.SelectWorkflowSteps(103), 2);
    EXPECT_EQ(reopened.GetWorkflow().GetViewedStep().id, 103);
}

TEST_P(ExperimentTest, AnnotationGelsPathAndPuzzleInfoRoundTrip)
{
    Experiment& experiment = Create("E");
    // Setting the annotation stores it at once under its own operation, whereas the puzzle
    // information is changed through a reference and needs the explicit save below.
    experiment.SetAnnotation("first line\nsecond – ü");
    EXPECT_EQ(OperationsOfType("MODIFY_EXPER_ANNOT").size(), 1u);
    PuzzleInfo& puzzle = experiment.Attributes().Puzzle();
    puzzle.fractionIds = {"F1", "F2"};
    puzzle.gradientIds = {"G1", "G2"};
    puzzle.gradientInfos = {"pH 3-10", ""};
    ASSERT_TRUE(experiment.Attributes().SavePuzzleInfo());
    EXPECT_EQ(OperationsOfType("SET_PUZZLE_INFO").size(), 1u);

    // With a metadata layer the annotation would move on load; without one
    // it stays.
    Experiment& reopened = Reopen(experiment);
    EXPECT_EQ(reopened.Attributes().Annotation(), "first line\nsecond – ü");
    EXPECT_EQ(reopened.Attributes().GelsPath(), (images_ / ("exp" + std::to_string(reopened.DatabaseId()))).string());
    const PuzzleInfo& read = reopened.Attributes().Puzzle();
    EXPECT_EQ(read.fractionIds, (Strings{"F1", "F2"}));
    // The labels were never set, yet they come back as two empty entries, one for each fraction
    // id, so the lists can be read side by side.
    EXPECT_EQ(read.fractionLabels, (Strings{"", ""}));
    EXPECT_EQ(read.gradientIds, (Strings{"G1", "G2"}));
    EXPECT_EQ(read.gradientInfos, (Strings{"pH 3-10", ""}));
    EXPECT_FALSE(ExperimentAttributes::HasMfaMode(Db(), reopened.DatabaseId()));
}

TEST_P(ExperimentTest, AnOldExperimentAnnotationMovesToTheDescription)
{
    class Sink : public DescriptionAnnotationSink {
    public:
        // Answering true tells the loader that the text was taken over, after which the old
        // annotation is emptied.
        bool MoveToDescription(int kind, int, int, const std::string&, const std::string& text, bool) override
        {
            moved.push_back(std::to_string(kind) + ":" + text);
            return true;
        }
        Strings moved;
    } sink;
    Experiment& experiment = Create("E");
    experiment.SetAnnotation("legacy");
    // The sink must be in place before the reopening, since the move happens during the load.
    DescriptionAnnotationSink* previous = SetDescriptionAnnotationSink(&sink);
    Experiment& reopened = Reopen(experiment);
    EXPECT_EQ(sink.moved, Strings{"2:legacy"});
    EXPECT_EQ(reopened.Attributes().Annotation(), "");
    // The old row is not just ended: a current one with an empty text takes its place, written
    // under EXP_ANNOT_UPDATE.
    EXPECT_EQ(Values(reopened.DatabaseId(), "EXPERIMENT", 0, "ANNOT"), Strings{""});
    EXPECT_EQ(OperationsOfType("EXP_ANNOT_UPDATE").size(), 1u);
    // The sink is a local object, so the previous one has to be put back before it goes out of
    // scope.
    SetDescriptionAnnotationSink(previous);
}

TEST_P(ExperimentTest, GelNormalizationFactorsAreStoredAndLoadedIntoTheGels)
{
    Experiment& experiment = Create("E");
    GelGroup& group = GroupWithGels(experiment, 3);
    // The middle gel keeps the factor 1.0, and the save writes two rows for the three gels. 0.5
    // and 2.25 have exact binary forms, so they can be compared with plain equality after the
    // round trip.
    group.Item(0)->SetNormFactor(0.5f);
    group.Item(2)->SetNormFactor(2.25f);
    const int op = Begin("TEST", experiment.DatabaseId());
    EXPECT_TRUE(experiment.InfoLoader().SaveGelNormFactors(op));
    EXPECT_TRUE(Db().Commit());
    EXPECT_EQ(Values(experiment.DatabaseId(), "EXPERIMENT", 0, "NORM_FACTOR_EXP_GEL").size(), 2u);

    Experiment& reopened = Reopen(experiment);
    // The groups come first, because the factors are put into gel objects that must already exist.
    ASSERT_TRUE(reopened.EnsureGroupsLoaded());
    ASSERT_TRUE(reopened.InfoLoader().EnsureLoaded());
    GelGroup& read = *reopened.Item(0);
    EXPECT_EQ(read.Item(0)->NormFactor(), 0.5f);
    EXPECT_EQ(read.Item(1)->NormFactor(), 1.0f);
    EXPECT_EQ(read.Item(2)->NormFactor(), 2.25f);
    // Unloading takes the factors back out of the gels, which return to 1.0.
    reopened.InfoLoader().Unload();
    EXPECT_EQ(read.Item(0)->NormFactor(), 1.0f);
}

TEST_P(ExperimentTest, OnlyAWritableExperimentReleasesItsLock)
{
    Experiment& experiment = Create("E");
    const int id = experiment.DatabaseId();
    // The lock is looked at through a second connection, as another session would see it. On
    // SQLite this connection is not opened and the lock is not checked; only the removals run.
    auto other = DatabaseManager::Create();
    if (!IsSqlite()) {
        EXPECT_TRUE(other->Open(core_, true));
        ASSERT_TRUE(other->IsOpen());
        EXPECT_TRUE(other->IsExperimentLocked(id));
    }
    // A second object for the same stored experiment. Removing it must leave the lock alone, as
    // the writable object still holds it.
    Experiment& readOnly = *core_.NewExperiment();
    readOnly.SetDatabaseId(id);
    readOnly.SetReadOnly(true);
    core_.Experiments().Remove(&readOnly, true);
    if (!IsSqlite()) {
        EXPECT_TRUE(other->IsExperimentLocked(id));
    }
    core_.Experiments().Remove(&experiment, true);
    if (!IsSqlite()) {
        EXPECT_FALSE(other->IsExperimentLocked(id));
    }
}

TQ_INSTANTIATE_ENGINES(ExperimentTest);

}  // namespace
