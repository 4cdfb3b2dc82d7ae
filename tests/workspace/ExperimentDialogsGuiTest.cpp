// The small dialogs of the experiment window on a stored SQLite experiment of
// generated gels: "Rotate" as the window's command runs it (one ROTATE_IMAGES
// per rotation, nothing for an angle that is no number), "Puzzle info" with
// its id lists, and "Enter Path..." with its folder chooser.
#include "workspace/ExperimentFrame.h"
#include "workspace/ExperimentPanel.h"
#include "workspace/ExperimentPathDialog.h"
#include "workspace/GelPanelList.h"
#include "workspace/GroupContainer.h"
#include "workspace/GroupPanel.h"
#include "workspace/PuzzleIdPanel.h"
#include "workspace/PuzzleInfoDialog.h"
#include "workspace/RotateDialog.h"
#include "workspace/ZoomViewPanel.h"

#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "export/ReportFolderChooser.h"
#include "gui/TextValueDialog.h"
#include "tests/support/ExperimentGuiFixture.h"
#include "tests/support/ProgramAnalysisServices.h"
#include "tests/support/GelTiff.h"
#include "tests/support/SyntheticGel.h"
#include "tests/support/TestEnv.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/mdi.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

namespace {

// Presses a control as a click does: its state, then its event.
void Press(wxRadioButton& button)
{
    // SetValue changes the button without sending an event, so the dialog's handler would not run;
    // the event below is built and delivered by hand.
    button.SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, button.GetId());
    event.SetEventObject(&button);
    event.SetInt(1);
    button.GetEventHandler()->ProcessEvent(event);
}

class ExperimentDialogsGui : public ExperimentGuiFixture {
protected:
    // A window on an experiment of one group of two generated gels of
    // 160 rows and 120 columns, both selected.
    ExperimentFrame& TwoSelectedGels()
    {
        Experiment& experiment = Create("dialogs");
        experiment.SetAllOperationsAllowed(true);
        GelGroup* gelGroup = experiment.CreateGroup();
        // The seed sets the spots and names the file, so the two gels differ and lie in d5.tif and
        // d6.tif.
        for (uint32_t seed : {5u, 6u}) {
            synthgel::GelSpec spec;
            spec.rows = 160;
            spec.columns = 120;
            spec.seed = seed;
            spec.spots = synthgel::RandomSpots(8, spec.rows, spec.columns, seed);
            const auto file = dir_.WriteFile("d" + std::to_string(seed) + ".tif",
                                             synthgel::TiffBytes(synthgel::Render(spec).image));
            EXPECT_NE(gelGroup->AddGelForFile(file.string()), nullptr);
        }
        // Questions collected while the gels were added are dropped here, so a later check that
        // askCalls is empty speaks only of the command under test.
        core_.askCalls.clear();
        auto* parent = new wxMDIParentFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(1000, 740));
        parent->Show();
        auto* frame = new ExperimentFrame(parent, core_, experiment);
        frame->Activate();
        testgui::ProcessPendingEvents();
        ExperimentPanel& panel = frame->GetZoomView()->GetExperimentPanel();
        panel.RebuildGroupPanels();
        GroupPanel& group = *panel.GetGroupContainer().GetGroupPanel(0);
        group.RebuildGelPanels();
        GelPanelList& gels = group.GetGelList();
        // The first click selects its gel alone; the true in the second call adds the other gel to
        // the selection instead of replacing it.
        gels.ClickItem(*gels.GetItem(0), false, false);
        gels.ClickItem(*gels.GetItem(1), true, false);
        testgui::ProcessPendingEvents();
        // An ASSERT would not compile here, because it returns without a value and this function
        // returns a reference.
        EXPECT_EQ(frame->SelectedGels().size(), 2u);
        return *frame;
    }

    // Gels are read from their TIFF files and thumbnails made as the
    // program does it.
    ProgramAnalysisServices analysis_;
    // Holds the TIFF files of the gels. It has to last for the whole test, since EnsureImage is
    // called again after each rotation.
    testenv::TempDir dir_;
};

TEST_P(ExperimentDialogsGui, RotateTurnsTheSelectedGelsInOneOperationUnlessTheAngleIsNoNumber)
{
    struct Row {
        const char* name;
        bool anyAngle;
        int direction;  // 0 "Right  ", 1 "Left  "
        const char* angle;
        std::size_t operations;
        bool turnedUpright;  // width and height swapped
    };
    // The rows run one after another on the same gels, so each starts from the size the row before
    // left. The quarter turn makes 120 x 160 into 160 x 120; turned by 12.5 degrees, that needs a
    // width of about 160 x 0.976 + 120 x 0.216 = 182.
    const Row rows[] = {
        {"Right  , 90 degrees", false, 0, "", 1, true},
        {"Left  , any degree 12.5", true, 1, "12.5", 1, false},
        {"an angle of abc", true, 0, "abc", 0, false},
        {"an angle of nan", true, 1, "nan", 0, false},
    };
    ExperimentFrame& frame = TwoSelectedGels();
    Gel& gel = *frame.SelectedGels().front();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The size is read only after EnsureImage has succeeded, here and again after the command.
        ASSERT_TRUE(gel.EnsureImage(gel.RawImage(), 0));
        const int width = gel.RawImage().width;
        const int height = gel.RawImage().height;
        // Operations add up over the rows, so the count is compared with the one before this row.
        // One operation covers both selected gels.
        const std::size_t before = OperationsOfType("ROTATE_IMAGES").size();
        // The handler is set up before the command, which does not return until its dialog is
        // closed. It may hold row by reference because it runs within this pass of the loop.
        testgui::ExpectModal(testgui::RunModalThen([&row](wxDialog& d) {
            // A cast to a reference throws when some other dialog opens, so the checks below
            // cannot run on the wrong one.
            auto& dialog = dynamic_cast<RotateDialog&>(d);
            EXPECT_EQ(dialog.GetTitle(), "Rotate");
            EXPECT_TRUE(dialog.QuarterTurnButton()->GetValue()) << "90 degrees at start";
            EXPECT_FALSE(dialog.AngleField()->IsEnabled());
            EXPECT_EQ(dialog.DirectionBox()->GetString(0), "Right  ");
            EXPECT_EQ(dialog.DirectionBox()->GetString(1), "Left  ");
            if (row.anyAngle) {
                Press(*dialog.AnyAngleButton());
                EXPECT_TRUE(dialog.AngleField()->IsEnabled());
                dialog.AngleField()->SetValue(row.angle);
            }
            // SetSelection sends no event either, so the direction counts only if the dialog reads
            // the box itself.
            dialog.DirectionBox()->SetSelection(row.direction);
            if (row.anyAngle && row.direction == 1 && row.operations == 1)
                testgui::SaveScreenshot(dialog, "rotate-any-degree");
            testgui::Click(*dialog.FindWindow(RotateDialog::kRotateId));
        }));
        RotateImagesCommand(frame, frame.SelectedGels());
        EXPECT_EQ(OperationsOfType("ROTATE_IMAGES").size(), before + row.operations);
        ASSERT_TRUE(gel.EnsureImage(gel.RawImage(), 0));
        if (row.turnedUpright) {
            EXPECT_EQ(gel.RawImage().width, height);
            EXPECT_EQ(gel.RawImage().height, width);
        } else if (row.operations == 0) {
            // A refused angle leaves the size the previous row produced, not the 120 x 160 of the
            // file.
            EXPECT_EQ(gel.RawImage().width, width);
            EXPECT_EQ(gel.RawImage().height, height);
        } else {
            EXPECT_GT(gel.RawImage().width, width) << "turned by an angle, the image grows to hold its corners";
        }
        EXPECT_TRUE(core_.askCalls.empty()) << "an angle that is no number is not told";
    }
}

TEST_P(ExperimentDialogsGui, ANewPuzzleIdIsGivenToTheGelsAndStoredAfterOk)
{
    ExperimentFrame& frame = TwoSelectedGels();
    Experiment& experiment = frame.GetExperiment();
    // This is a reference into the experiment, so the lists filled here are the ones the dialog
    // offers. Ids and their texts are matched by index and need equal lengths.
    PuzzleInfo& puzzle = experiment.Attributes().Puzzle();
    puzzle.fractionIds = {"F1", "F2"};
    puzzle.fractionLabels = {"", ""};
    puzzle.gradientIds = {"G1"};
    puzzle.gradientInfos = {"pH 3-10\nlinear"};
    std::vector<Gel*> gels = frame.SelectedGels();
    // Only the first gel gets ids here. The loop after the command expects F3 and G1 on both, so
    // OK has to write the choice to each selected gel.
    ASSERT_TRUE(gels[0]->Info().SetPuzzleInfo("F9", "G1"));  // a fraction id the list lacks

    // The inner dialogs are expected from inside this handler, each just before the click that
    // opens it, so every answer meets its own box.
    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& d) {
        auto& dialog = dynamic_cast<PuzzleInfoDialog&>(d);
        EXPECT_EQ(dialog.GetTitle(), "Puzzle info");
        PuzzleIdPanel& fraction = dialog.FractionPanel();
        PuzzleIdPanel& gradient = dialog.GradientPanel();
        // An id that is not in the list leaves the choice without a selection. That differs from
        // entry 0, which stands for "no id".
        EXPECT_EQ(fraction.IdChoice()->GetSelection(), wxNOT_FOUND) << "F9 is not in the list";
        EXPECT_EQ(fraction.IdChoice()->GetCount(), 3u) << "no id, F1, F2";
        EXPECT_EQ(gradient.IdChoice()->GetStringSelection(), "G1");
        EXPECT_EQ(gradient.DescriptionField()->GetValue(), "pH 3-10, linear");
        EXPECT_FALSE(gradient.DescriptionField()->IsEnabled());

        // "New" on the fraction ids: F3, appended and chosen.
        testgui::ExpectModal([](wxDialog& ask) {
            EXPECT_EQ(ask.GetTitle(), "Puzzle info");
            dynamic_cast<wxTextEntryDialog&>(ask).SetValue("F3");
            return static_cast<int>(wxID_OK);
        });
        testgui::Click(*fraction.FindWindow(PuzzleIdPanel::kNewId));
        EXPECT_EQ(fraction.IdChoice()->GetStringSelection(), "F3");
        EXPECT_EQ(fraction.DescriptionField()->GetValue(), "");

        // "Edit" on the gradient: a description of two lines, shown as one.
        testgui::ExpectModal([](wxDialog& ask) {
            auto& edit = dynamic_cast<TextValueDialog&>(ask);
            // The box gets the stored text with its line break, not the joined line of the panel;
            // otherwise editing would turn "pH 3-10\nlinear" into one line for good.
            EXPECT_EQ(edit.Field()->GetValue(), "pH 3-10\nlinear");
            edit.Field()->SetValue("a\nb");
            return static_cast<int>(wxID_OK);
        });
        testgui::Click(*gradient.FindWindow(PuzzleIdPanel::kEditId));
        EXPECT_EQ(gradient.DescriptionField()->GetValue(), "a, b");
        // An empty answer changes nothing.
        testgui::ExpectModal([](wxDialog& ask) {
            dynamic_cast<TextValueDialog&>(ask).Field()->SetValue("");
            return static_cast<int>(wxID_OK);
        });
        testgui::Click(*gradient.FindWindow(PuzzleIdPanel::kEditId));
        EXPECT_EQ(gradient.DescriptionField()->GetValue(), "a, b");
        // Entry 0 (no id) has no description to edit: no box opens.
        gradient.SelectId("");
        testgui::Click(*gradient.FindWindow(PuzzleIdPanel::kEditId));
        // G1 is chosen again before OK, since the gels are given whatever is selected then.
        gradient.SelectId("G1");
        testgui::SaveScreenshot(dialog, "puzzle-info-new-id");
        testgui::Click(*dialog.FindWindow(wxID_OK));
    }));
    EditPuzzleInfoCommand(frame, frame.SelectedGels());

    // The ids are checked twice, in the gel objects and in the database rows, so a change made
    // only in memory is noticed.
    for (Gel* gel : gels) {
        EXPECT_EQ(gel->Info().PuzzleFractionId(), "F3");
        EXPECT_EQ(gel->Info().PuzzleGradientId(), "G1");
        EXPECT_EQ(Values(experiment.DatabaseId(), "GEL", gel->DatabaseId(), "PUZZLE_FRAC_ID"),
                  std::vector<std::string>{"F3"});
    }
    // The experiment's own list is stored too, with the new id behind the existing ones. F9 is not
    // added to it, although a gel carried it.
    EXPECT_EQ(Values(experiment.DatabaseId(), "EXPERIMENT", 0, "PUZZLE_FRAC_ID"),
              (std::vector<std::string>{"F1", "F2", "F3"}));
    // The stored description keeps its line break; "a, b" is only how the panel shows it.
    EXPECT_EQ(Values(experiment.DatabaseId(), "EXPERIMENT", 0, "PUZZLE_GRAD_INFO"), std::vector<std::string>{"a\nb"});
}

TEST_P(ExperimentDialogsGui, PuzzleInfoClosedWithoutOkStoresNothingAndNoGelsAskNothing)
{
    ExperimentFrame& frame = TwoSelectedGels();
    // One answer is queued and the first command uses it up, so none is left for the two calls
    // without gels.
    testgui::AnswerNextModal(wxID_CANCEL);
    EditPuzzleInfoCommand(frame, frame.SelectedGels());
    EXPECT_TRUE(OperationsOfType("SET_PUZZLE_INFO").empty());
    EXPECT_TRUE(OperationsOfType("ASSIGN_PUZZLE_INFO").empty());
    // Without gels neither dialog opens (the guard fails the test on one).
    EditPuzzleInfoCommand(frame, {});
    RotateImagesCommand(frame, {});
}

TEST_P(ExperimentDialogsGui, ThePathDialogGivesTheFolderAndWhetherToStoreIt)
{
    const std::string gelPath = "/lost/images/exp4/gel 1.tif";
    struct Row {
        const char* name;
        bool browse;
        bool tick;
        bool pressEnter;
        // What ShowAndGetPath returns: -1 when cancelled, 0 for a folder to use, 1 for a folder
        // that is also to be stored.
        int answer;
        const char* folder;
    };
    // The rows keep only a pointer to this text, so it has to outlive them.
    const std::string chosen = dir_.Path().string();
    const Row rows[] = {
        {"OK as it is", false, false, false, 0, "/lost/images/exp4"},
        {"Enter in the path field", false, false, true, 0, "/typed/folder"},
        {"a chosen folder, stored", true, true, false, 1, chosen.c_str()},
        {"cancelled", false, true, false, -1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new dialog for each row, so that no tick or typed folder carries over to the next.
        ExperimentPathDialog dialog(frame_, gelPath);
        EXPECT_EQ(dialog.GetTitle(), "Enter Path...");
        EXPECT_EQ(dialog.PathField()->GetValue(), "/lost/images/exp4");
        EXPECT_FALSE(dialog.UpdateBox()->GetValue());
        testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& d) {
            if (row.browse) {
                // GTK's folder chooser tells its choice only after a person
                // accepted it: the test answers in its place.
                std::string asked;
                // The replacement refers to local variables by reference. The previous chooser is
                // put back right after the click, before those variables end.
                const ReportFolderChooserFunction previous = SetReportFolderChooser(
                    [&](wxWindow*, const std::string& message, const std::string& start) {
                        // Message and start folder are joined into one text, so a single
                        // comparison checks both.
                        asked = message + " at " + start;
                        return std::optional<std::string>(chosen);
                    });
                testgui::Click(*d.FindWindow(ExperimentPathDialog::kBrowseId));
                SetReportFolderChooser(previous);
                EXPECT_EQ(asked, "Choose Gel Directory... at /lost/images/exp4");
                EXPECT_EQ(dialog.PathField()->GetValue(), chosen);
            }
            if (row.tick) {
                // As with the radio button, SetValue alone tells the dialog nothing; the event
                // with the value 1 reports the tick.
                dialog.UpdateBox()->SetValue(true);
                wxCommandEvent tick(wxEVT_CHECKBOX, ExperimentPathDialog::kUpdateId);
                tick.SetEventObject(dialog.UpdateBox());
                tick.SetInt(1);
                dialog.UpdateBox()->GetEventHandler()->ProcessEvent(tick);
            }
            if (row.browse)
                testgui::SaveScreenshot(d, "enter-path-browsed");
            if (row.pressEnter) {
                dialog.PathField()->SetValue("/typed/folder");
                // Enter has to close the dialog as OK does: the row expects 0 and the typed
                // folder, with no button clicked.
                wxCommandEvent enter(wxEVT_TEXT_ENTER, ExperimentPathDialog::kPathId);
                enter.SetEventObject(dialog.PathField());
                dialog.PathField()->GetEventHandler()->ProcessEvent(enter);
            } else {
                testgui::Click(*d.FindWindow(row.answer < 0 ? wxID_CANCEL : wxID_OK));
            }
        }));
        // The text is filled beforehand so that the cancelled row shows the path being emptied and
        // not merely left alone.
        std::string path = "left over";
        EXPECT_EQ(dialog.ShowAndGetPath(path), row.answer);
        EXPECT_EQ(path, row.folder);
    }
}

INSTANTIATE_TEST_SUITE_P(SQLite, ExperimentDialogsGui, ::testing::Values(dbtest::Engine::SQLite),
                         dbtest::EngineParamName());

}  // namespace
