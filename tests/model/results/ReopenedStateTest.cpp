// Every piece of an experiment's state that a session computes and the
// database stores, each as the session shows it after the user changed it
// and as a new program (a new Core on the same database) shows it after
// opening the experiment: they must be the same. One experiment, made and
// processed by a batch run, is changed in a session the way a user changes
// it, step by step (crop polygon, intensity clip, spot activity, the steps
// from pair matching to average gels again, calibration, display range,
// superspot names, analysis sets); the table below lists what is compared.
// Numbers are compared with every bit (hexadecimal floats).
//
// Not here, because they are the experiment window's: the gels in the
// analysis and the reference groups, which the window stores as its state
// when it closes (tests/app/ReopenedExperimentGuiTest.cpp).

#include "core/analysisset/AnalysisSet.h"
#include "core/analysisset/AnalysisSets.h"
#include "core/experiment/ExperimentStore.h"
#include "core/gel/Calibration.h"
#include "core/gel/Gel.h"
#include "core/gel/GelHistogram.h"
#include "core/gel/GelInfo.h"
#include "core/journal/OperationScope.h"
#include "core/multimatch/SuperSpot.h"
#include "core/journal/OperationCodes.h"
#include "core/operation/OperationManager.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/MetadataServices.h"
#include "model/results/AnalysisSetList.h"
#include "model/results/ColumnValues.h"
#include "model/results/TableExport.h"
#include "tests/model/results/ReopenFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace reopen;

std::string Bits(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

std::vector<Gel*> GelsOf(Experiment& experiment)
{
    std::vector<Gel*> gels;
    for (int g = 0; g < experiment.GetCount(); ++g)
        for (int i = 0; i < experiment.Item(g)->GetCount(); ++i)
            gels.push_back(experiment.Item(g)->Item(i));
    return gels;
}

// A gel by its group and position, as the user picks it.
Gel& GelAt(Experiment& experiment, int group, int position)
{
    return *experiment.Item(group)->Item(position);
}

std::string GelTitle(Gel& gel)
{
    return gel.GetName() + (gel.IsAverageGel() ? " (average)" : "") + ":";
}

// Runs the operations of the steps from the reached one on to `stepId` as
// the step bar does: each step's operation, then the next step reached, and
// stored under the operation when one ran.
void RunStepsTo(Experiment& experiment, int stepId)
{
    Workflow& workflow = experiment.GetWorkflow();
    const int target = workflow.IndexOfStep(stepId);
    ASSERT_LT(target, workflow.StepCount());
    while (workflow.ReachedIndex() < target) {
        workflow.SetReachedIndex(workflow.ReachedIndex(), true);
        experiment.SetCurrentOperationId(0);
        bool done = true;
        switch (workflow.GetCurrentStep().id) {
        case 102: {
            std::vector<Gel*> gels = GelsOf(experiment);
            done = OperationManager::DetectSpots(experiment, gels);
            break;
        }
        case 104: done = OperationManager::PairmatchGels(experiment); break;
        case 107: done = OperationManager::MultimatchSpots(experiment); break;
        case 109: done = OperationManager::NormalizeSpots(experiment, 0); break;
        case 110: done = OperationManager::CreateAverageGels(experiment); break;
        default: break;
        }
        ASSERT_TRUE(done) << "step " << workflow.GetCurrentStep().id;
        const int ranStep = workflow.GetCurrentStep().id;
        workflow.SetReachedIndex(workflow.ReachedIndex() + 1, true);
        if (experiment.CurrentOperationId() != 0) {
            SaveStepCompleted(experiment, experiment.CurrentOperationId());
        } else {
            // The step's operation stored nothing and left no operation:
            // the step reached is stored under a change of its own.
            const std::map<int, int> codes = {{102, OperationCode::DETECT_SPOTS},
                                              {104, OperationCode::PAIRMATCH_GELS},
                                              {107, OperationCode::MULTIMATCH_SPOTS},
                                              {109, OperationCode::NORMALIZE_SPOTS},
                                              {110, OperationCode::CREATE_AVERAGE_GELS}};
            if (const auto code = codes.find(ranStep); code != codes.end()) {
                ASSERT_TRUE(StoreReachedStep(experiment, code->second));
            }
        }
    }
    // The bar shows the step the experiment got to.
    while (workflow.ViewedIndex() < workflow.ReachedIndex() && workflow.GoForward()) {
    }
}

// Back to an earlier step, as the step bar's back arrow goes there: only
// the step shown and current move; the reached step moves back when an
// operation of that step begins.
void GoBackTo(Experiment& experiment, int stepId)
{
    Workflow& workflow = experiment.GetWorkflow();
    while (workflow.GetCurrentStep().id != stepId && workflow.GoBack()) {
    }
    ASSERT_EQ(workflow.GetCurrentStep().id, stepId);
}

// The session's changes, in the order a user makes them.
void ChangeLikeAUser(Experiment& experiment)
{
    // Spot editing: a crop polygon drawn on the first control gel, an
    // intensity clip on the first treated gel, two spots of the second
    // control gel deactivated by hand.
    GoBackTo(experiment, 103);
    Gel& cropped = GelAt(experiment, 0, 0);
    OutlinePolygon& polygon = cropped.GetCropPolygon();
    polygon.ClearAndMarkModified();
    for (const OutlinePoint point : {OutlinePoint{20, 20}, OutlinePoint{180, 25}, OutlinePoint{170, 150},
                                     OutlinePoint{30, 160}})
        polygon.AddPoint(point);
    polygon.Close();
    ASSERT_TRUE(cropped.RemoveCropPolygon(OperationCode::CREATE_CROP_POLYGON));

    Gel& clipped = GelAt(experiment, 1, 0);
    ASSERT_TRUE(OperationManager::SetIntensityClip(experiment, {&clipped}, 0.15f, 0.6f));

    Gel& edited = GelAt(experiment, 0, 1);
    ASSERT_GE(edited.Spots().GetCount(), 3);
    edited.Spots()[0].SetSelected(true);
    edited.Spots()[2].SetSelected(true);
    ASSERT_TRUE(OperationManager::ActivateSpots(experiment, {&edited}, false));
    edited.Spots()[0].SetSelected(false);
    edited.Spots()[2].SetSelected(false);

    // On through matching, superspots, normalization and average gels, as
    // the step bar runs them.
    experiment.Settings().Live().CreateAverageGelImages = true;
    RunStepsTo(experiment, 111);
    if (::testing::Test::HasFatalFailure())
        return;

    // Analysis: a calibration of the second treated gel, a display range
    // set in the histogram of the third control gel, two superspots named
    // in the table, and analysis sets.
    Gel& calibrated = GelAt(experiment, 1, 2);
    Calibration calibration = calibrated.Info().GetCalibration();
    calibration.ClearPoints();
    calibration.SetPoint(30.0f, 40.0f, kCalibrationUnset, 4.5f, 80.0f, kCalibrationUnset);
    calibration.SetPoint(100.0f, 110.0f, 0.25f, 5.6f, 40.0f, 2.0f);
    calibration.SetPoint(170.0f, 190.0f, 0.75f, 6.8f, 12.5f, 6.0f);
    calibration.SetModes(0x020001);
    calibrated.SetCalibration(calibration);

    Gel& contrasted = GelAt(experiment, 0, 3);
    GelHistogram& histogram = contrasted.GetHistogram();
    contrasted.SetDisplayRange(-1, histogram.SetMinLine(1800), histogram.SetMaxLine(21000));
    ASSERT_TRUE(contrasted.Info().SaveHistogramInfo());

    AllGelsCompared compared(experiment);
    AnalysisSetList list(compared.Comparison());
    SuperSpotGridTable& table = list.GetTable();
    ASSERT_GT(table.GetRowCount(), 3);
    results::SuperSpotNameSetter("albumin", *table.GetRowSuperSpotPointer(0), nullptr, nullptr);
    results::SuperSpotAnnotationSetter("seen twice", *table.GetRowSuperSpotPointer(0), nullptr, nullptr);
    results::SuperSpotUrlSetter("P02768", *table.GetRowSuperSpotPointer(2), nullptr, nullptr);
    MakeAnalysisSets(list);
}

// The test's own folder for the exported table (the engines' test
// processes run side by side).
std::filesystem::path g_scratch;

// One piece of state and how the user sees it.
struct Piece {
    const char* name;
    std::function<std::string(Experiment&)> shown;
};

const std::vector<Piece>& Pieces()
{
    static const std::vector<Piece> pieces = {
        {"work-flow step",
         [](Experiment& e) {
             const Workflow& w = e.GetWorkflow();
             return std::to_string(w.StepCount()) + " steps, reached " + std::to_string(w.GetReachedStep().id) +
                    ", current " + std::to_string(w.GetCurrentStep().id) + ", shown " +
                    std::to_string(w.GetViewedStep().id) + (e.IsMfaMode() ? ", MFA" : "");
         }},
        {"normalization factors of the gels and of the experiment",
         [](Experiment& e) {
             std::string out;
             for (Gel* gel : GelsOf(e))
                 out += GelTitle(*gel) + " gel " + Bits(gel->Info().GelNormFactor()) + " experiment " +
                        Bits(gel->NormFactor()) + "\n";
             return out;
         }},
        {"normalized spot intensities",
         [](Experiment& e) {
             std::string out;
             for (Gel* gel : GelsOf(e)) {
                 out += GelTitle(*gel);
                 for (const Spot& spot : gel->Spots().Spots())
                     out += " " + Bits(spot.GetNormalizedIntensity());
                 out += "\n";
             }
             return out;
         }},
        {"spots with their flags and activity",
         [](Experiment& e) {
             std::string out;
             for (Gel* gel : GelsOf(e)) {
                 out += GelTitle(*gel);
                 for (const Spot& spot : gel->Spots().Spots())
                     out += " " + std::to_string(spot.id) + "@" + Bits(spot.x) + "," + Bits(spot.y) + " r" +
                            Bits(spot.r) + " i" + Bits(spot.intensity) + " f" + std::to_string(spot.flags) +
                            (spot.active ? " on" : " off");
                 out += "\n";
             }
             return out;
         }},
        {"crop polygons",
         [](Experiment& e) {
             std::string out;
             for (Gel* gel : GelsOf(e)) {
                 out += GelTitle(*gel);
                 for (const OutlinePoint& p : gel->Info().CropPolygon().outline.points)
                     out += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
                 out += " outside:";
                 for (const Spot& spot : gel->Spots().Spots())
                     if ((spot.flags & Spot::kOutsideCrop) != 0)
                         out += " " + std::to_string(spot.id);
                 out += "\n";
             }
             return out;
         }},
        {"intensity clips",
         [](Experiment& e) {
             std::string out;
             for (Gel* gel : GelsOf(e)) {
                 out += GelTitle(*gel) + " " + Bits(gel->Info().ClipMinimum()) + " " +
                        Bits(gel->Info().ClipMaximum()) + " clipped:";
                 for (const Spot& spot : gel->Spots().Spots())
                     if ((spot.flags & Spot::kOutsideClipRange) != 0)
                         out += " " + std::to_string(spot.id);
                 out += "\n";
             }
             return out;
         }},
        {"calibrations",
         [](Experiment& e) {
             std::string out;
             for (Gel* gel : GelsOf(e)) {
                 Calibration& c = gel->Info().GetCalibration();
                 out += GelTitle(*gel) + " modes " + std::to_string(c.GetModes());
                 for (const CalibrationPoint& p : c.Points())
                     out += " [" + Bits(p.x) + " " + Bits(p.y) + " " + Bits(p.intensity) + " " + Bits(p.pI) + " " +
                            Bits(p.mw) + " " + Bits(p.sm) + "]";
                 for (const float at : {10.0f, 64.0f, 150.0f})
                     out += " pI " + Bits(c.Evaluate(at, 0)) + " MW " + Bits(c.Evaluate(at, 1)) + " SM " +
                            Bits(c.Evaluate(at / 100.0f, 2));
                 out += "\n";
             }
             return out;
         }},
        {"display ranges",
         [](Experiment& e) {
             std::string out;
             for (Gel* gel : GelsOf(e)) {
                 int minimum = 0;
                 int maximum = 0;
                 gel->GetIntensityRange(&minimum, &maximum, true);
                 out += GelTitle(*gel) + " " + std::to_string(minimum) + ".." + std::to_string(maximum) + " lines";
                 for (const GelInfo::Line line :
                      {GelInfo::kMinLine, GelInfo::kMaxLine, GelInfo::kMinLineColour, GelInfo::kMaxLineColour})
                     out += " " + std::to_string(gel->Info().HistogramLine(line));
                 out += gel->ColourDisplay() ? " colour\n" : " grey\n";
             }
             return out;
         }},
        {"average gels",
         [](Experiment& e) {
             std::string out;
             for (Gel* gel : GelsOf(e)) {
                 if (!gel->IsAverageGel())
                     continue;
                 EXPECT_TRUE(gel->AcquireImage());
                 const Image16& image = gel->RawImage();
                 uint64_t sum = 0;
                 for (int row = 0; image.pixels != nullptr && row < image.height; ++row)
                     for (int column = 0; column < image.width; ++column)
                         sum = sum * 31 + *image.PixelAt(row, column);
                 gel->ReleaseImage();
                 out += GelTitle(*gel) + " id " + std::to_string(gel->DatabaseId()) + " " +
                        std::to_string(image.width) + "x" + std::to_string(image.height) + " pixels " +
                        std::to_string(sum) + " spots " + std::to_string(gel->Spots().GetCount()) + "\n";
             }
             return out.empty() ? std::string("none\n") : out;
         }},
        {"superspots and their members",
         [](Experiment& e) {
             std::string out;
             for (SuperSpot* s : e.GetMultiMatch().SuperSpots()) {
                 out += std::to_string(s->DatabaseId()) + (s->IsActive() ? "" : " inactive") + ":";
                 for (Gel* gel : GelsOf(e)) {
                     const Spot* spot = s->GetSpotOnGel(gel);
                     out += " " + (spot != nullptr ? std::to_string(spot->id) : std::string("-"));
                 }
                 out += "\n";
             }
             return out;
         }},
        {"superspot names, annotations and URLs",
         [](Experiment& e) {
             std::string out;
             for (SuperSpot* s : e.GetMultiMatch().SuperSpots())
                 if (!s->Name().empty() || !s->Annotation().empty() || !s->Url().empty())
                     out += std::to_string(s->DatabaseId()) + " [" + s->Name() + "] [" + s->Annotation() + "] [" +
                            s->Url() + "]\n";
             return out.empty() ? std::string("none\n") : out;
         }},
        {"superspot selection (not stored: nothing is selected once the sets took the selection)",
         [](Experiment& e) {
             int selected = 0;
             for (Gel* gel : GelsOf(e))
                 for (const Spot& spot : gel->Spots().Spots())
                     selected += spot.selected ? 1 : 0;
             return std::to_string(selected) + " selected spots\n";
         }},
        {"analysis sets and their members",
         [](Experiment& e) {
             AllGelsCompared compared(e);
             AnalysisSetList list(compared.Comparison());
             std::string out;
             for (int s = 0; s < list.SetCount(); ++s) {
                 const AnalysisSet* set = list.SetAt(s);
                 out += set->Name() + " flags " + std::to_string(set->Flags()) + " op " +
                        std::to_string(set->Operation()) + " " + std::to_string(set->Operand1()) + " " +
                        std::to_string(set->Operand2()) + " filters " + std::to_string(set->FilterCount()) + "\n";
             }
             out += MembersText(list);
             return out.empty() ? std::string("none\n") : out;
         }},
        {"results table",
         [](Experiment& e) {
             AllGelsCompared compared(e);
             AnalysisSetList list(compared.Comparison());
             SuperSpotGridTable& table = list.GetTable();
             for (const int id : table.GetColumnIds())
                 table.SetColumnVisible(id, true);
             table.UpdateColumnCount();
             const std::filesystem::path file = g_scratch / "reopened-state.csv";
             EXPECT_TRUE(ExportGridTable(file.string(), list));
             std::string text = ReadText(file);
             std::filesystem::remove(file);
             return text + StatisticsText(list);
         }},
    };
    return pieces;
}

class ReopenedStateTest : public ReopenFixture {
protected:
    void SetUp() override
    {
        ReopenFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InstallMetadataServices();
        ClearMetadataCaches();
        metadata_ = true;
        g_scratch = out_;
    }
    void TearDown() override
    {
        if (metadata_) {
            ClearMetadataCaches();
            UninstallMetadataServices();
        }
        ReopenFixture::TearDown();
    }

    // The experiment opened as File > Open opens it: its groups' gels and
    // spots read, and its superspots, which the window's table reads at
    // once (an MFA gel's intensities are scaled through its superspots,
    // and a spot whose superspot is not read yet shows its own).
    static Experiment* Open(RecordingCore& core, int id)
    {
        Experiment* experiment = core.OpenExperiment(id);
        if (experiment != nullptr && experiment->EnsureGroupsLoaded()) {
            for (Gel* gel : GelsOf(*experiment))
                gel->Spots().EnsureLoaded();
            experiment->GetMultiMatch().EnsureLoaded();
        }
        return experiment;
    }

    std::map<std::string, std::string> ShownState(Experiment& experiment)
    {
        std::map<std::string, std::string> shown;
        for (const Piece& piece : Pieces())
            shown[piece.name] = piece.shown(experiment);
        return shown;
    }

    // What the session shows now, against what a new program shows after
    // opening the experiment; the session's texts.
    std::map<std::string, std::string> CompareWithReopened(Experiment& session, int id)
    {
        for (const RecordingCore::AskCall& call : core_.askCalls)
            ADD_FAILURE() << "the session said: " << call.text;
        const std::map<std::string, std::string> inSession = ShownState(session);
        RecordingCore& core = Restart();
        ClearMetadataCaches();
        Experiment* reopened = Open(core, id);
        EXPECT_NE(reopened, nullptr);
        if (reopened == nullptr)
            return inSession;
        const std::map<std::string, std::string> afterOpening = ShownState(*reopened);
        for (const Piece& piece : Pieces()) {
            SCOPED_TRACE(piece.name);
            const std::string& first = inSession.at(piece.name);
            const std::string& second = afterOpening.at(piece.name);
            EXPECT_FALSE(first.empty());
            EXPECT_TRUE(first == second) << FirstDifference(first, second);
        }
        return inSession;
    }

    bool metadata_ = false;
};

TEST_P(ReopenedStateTest, EveryPieceTheSessionChangedIsTheSameAfterOpeningTheExperimentAgain)
{
    ASSERT_EQ(Run(core_, "made.txt", MakeAndProcess("changed")), -1);
    const std::string name = "changed";
    const int id = ExperimentStore(Db()).FindExperimentByName(&name, 0);
    ASSERT_GT(id, 0);

    Experiment* session = Open(core_, id);
    ASSERT_NE(session, nullptr);
    ChangeLikeAUser(*session);
    if (HasFatalFailure())
        return;
    const std::map<std::string, std::string> inSession = CompareWithReopened(*session, id);

    // The changes took: each piece shows something the processing alone
    // would not have left.
    EXPECT_NE(inSession.at("crop polygons").find("outside: "), std::string::npos);
    EXPECT_NE(inSession.at("intensity clips").find("clipped: "), std::string::npos);
    EXPECT_NE(inSession.at("average gels"), "none\n");
    EXPECT_NE(inSession.at("superspot names, annotations and URLs"), "none\n");
}

// A standard experiment whose gels are linked as MFA triplets in the
// session: an opened experiment takes the links for MFA mode.
TEST_P(ReopenedStateTest, GelsLinkedAsMfaTripletsInAStandardExperimentShowTheSameAfterOpeningAgain)
{
    const std::string name = "linked";
    ASSERT_EQ(Run(core_, "made.txt",
                  "NEW " + name + "\nGROUP IPS\nGEL " + (gels_ / "mfa").string() + "/ips*.tif\nGROUP A\nGEL " +
                      (gels_ / "mfa").string() + "/a*.tif\nGROUP B\nGEL " + (gels_ / "mfa").string() +
                      "/b*.tif\nQUIT\n"),
              -1);
    const int id = ExperimentStore(Db()).FindExperimentByName(&name, 0);
    ASSERT_GT(id, 0);
    Experiment* session = Open(core_, id);
    ASSERT_NE(session, nullptr);
    // The settings as "New Experiment..." leaves them for a standard
    // experiment (no MFA normalization), which the stored experiment does
    // not remember.
    session->SyncSettingsWithMfaMode(true);
    ASSERT_FALSE(session->Settings().Live().RunMfaNormalization);
    for (int k = 0; k < 2; ++k)
        ASSERT_TRUE(OperationManager::SetMfaTriplet(
            *session, {&GelAt(*session, 0, k), &GelAt(*session, 1, k), &GelAt(*session, 2, k)}));
    RunStepsTo(*session, 111);
    if (HasFatalFailure())
        return;
    CompareWithReopened(*session, id);
}

// Undo reads the restored state back into the open experiment: its
// normalization factors as well, which the experiment's reload reads again.
TEST_P(ReopenedStateTest, AnUndoneOperationLeavesTheStateTheReopenedExperimentShows)
{
    ASSERT_EQ(Run(core_, "made.txt", MakeAndProcess("undone")), -1);
    const std::string name = "undone";
    const int id = ExperimentStore(Db()).FindExperimentByName(&name, 0);
    ASSERT_GT(id, 0);
    Experiment* session = Open(core_, id);
    ASSERT_NE(session, nullptr);
    MakeAverageGels(*session);
    const int averaging = session->CurrentOperationId();
    ASSERT_GT(averaging, 0);
    ASSERT_TRUE(OperationManager::UndoOperation(*session, averaging));
    ASSERT_TRUE(session->EnsureGroupsLoaded());
    for (Gel* gel : GelsOf(*session))
        gel->Spots().EnsureLoaded();
    session->GetMultiMatch().EnsureLoaded();
    const std::map<std::string, std::string> inSession = CompareWithReopened(*session, id);
    EXPECT_EQ(inSession.at("average gels"), "none\n");
    EXPECT_EQ(inSession.at("normalization factors of the gels and of the experiment").find("experiment 0x1p+0\n"),
              std::string::npos)
        << "the normalization's factors are back";
}

TQ_INSTANTIATE_ENGINES(ReopenedStateTest);

}  // namespace
