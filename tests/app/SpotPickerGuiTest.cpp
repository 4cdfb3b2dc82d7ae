// The "Spot Picker" commands of the main window on the program's own
// database: the items the missing Bruker clients leave disabled, the spot
// cutter wizard's two refusals before it opens, and a pick list written
// from the menu, or refused with its message for a folder that does not
// exist (no spot marked then).
#include "gui/CommandIds.h"
#include "app/ExperimentCommandTarget.h"
#include "app/GuiServices.h"
#include "app/MainFrame.h"
#include "app/Startup.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/journal/Workflow.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotList.h"
#include "core/base/ConfigStore.h"
#include "export/BrukerSpotList.h"
#include "export/PickerImagePanel.h"
#include "export/SpotCutterWizard.h"
#include "export/SpotPickerPage.h"
#include "tests/app/ScopedEnv.h"
#include "tests/support/FullDisk.h"
#include "tests/support/GelTiff.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/ProgramAnalysisServices.h"
#include "tests/support/SyntheticGel.h"
#include "tests/support/TestEnv.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ExperimentManagerDialog.h"
#include "workspace/ExperimentPanel.h"
#include "workspace/GelPanel.h"
#include "workspace/GelPanelList.h"
#include "workspace/GroupContainer.h"
#include "workspace/GroupPanel.h"
#include "workspace/NewExperimentDialog.h"
#include "workspace/ZoomViewPanel.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include <sys/stat.h>

#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

namespace {

namespace fs = std::filesystem;

// A pick test starts the program with StartWithOneGel, marks the gel with SelectTheGel, queues the
// dialog answers and the save path, and only then sends the menu command. The command runs through
// its dialogs inside SendMenuCommand, so answers queued later would come too late.
class SpotPickerGui : public GuiTest {
protected:
    void TearDown() override
    {
        // The chooser is static and its callback captures this fixture, so it must be removed
        // before the fixture is gone.
        PickerImagePanel::SetPathChooser(nullptr);
        testgui::DestroyTopLevelWindows();
        StopApplication();
        GuiTest::TearDown();
    }

    // The program on a new database file, with an experiment of one gel
    // (a generated scan with three spots of its own) in its window.
    ExperimentFrame& StartWithOneGel()
    {
        StartupParameters parameters;
        parameters.args = {"/usr/bin/tessarune"};
        parameters.splashMilliseconds = 0;
        parameters.passwordCipher = [](const std::string& p) { return p; };
        frame = StartApplication(std::move(parameters));
        testgui::ProcessPendingEvents();
        // The command brings up two dialogs, answered in the order queued. The first is left with
        // wxID_NONE; the second has to be the NewExperimentDialog, because the cast to a reference
        // throws for any other type.
        testgui::ExpectModal([](wxDialog&) { return static_cast<int>(wxID_NONE); });
        testgui::ExpectModal([](wxDialog& dialog) {
            dynamic_cast<NewExperimentDialog&>(dialog).NameField()->SetValue("picks");
            return static_cast<int>(wxID_OK);
        });
        testgui::SendMenuCommand(*frame, cmd::kNewExperiment);
        testgui::ProcessPendingEvents();
        auto* window = dynamic_cast<ExperimentFrame*>(frame->ActiveExperimentWindow());
        EXPECT_NE(window, nullptr);

        synthgel::GelSpec spec;
        spec.rows = 120;
        spec.columns = 160;
        spec.background = 1500;
        spec.noiseSigma = 25;
        // These two spots exist only in the pixels. The pick lists are made from the three Spot
        // objects appended below, which have other positions.
        spec.spots = {{40, 50, 3, 3, 20000}, {100, 60, 4, 3, 12000}};
        const fs::path file = dir.WriteFile("gel.tif", synthgel::TiffBytes(synthgel::Render(spec).image));
        window->GetZoomView()->GetExperimentPanel().AddGelFiles({file.string()}, {0});
        gel = window->GetExperiment().Item(0)->Item(0);
        // The values are derived from the id, so each can be recognised in the output: id 2 gets x
        // 20, y 20.5 and intensity 200, the row "2,20.0,20.5,200.000,0,0" of the CSV list.
        for (int id = 1; id <= 3; ++id) {
            Spot spot;
            spot.id = id;
            spot.x = 10.0f * id;
            spot.y = 20.5f;
            spot.r = 2;
            spot.intensity = 100.0f * id;
            // Called once the other fields are set. The lists are filled by picking all active
            // spots, so an inactive one would be absent from them.
            spot.UpdateActive();
            gel->Spots().AppendSpot(std::move(spot), true);
        }
        return *window;
    }

    // Rebuilds from the outside in: group panels first, then the gel panels of the first group.
    // The group pointer is fetched after the first rebuild, so that it refers to a current panel.
    void SelectTheGel(ExperimentFrame& window)
    {
        testgui::ProcessPendingEvents();
        ExperimentPanel& panel = window.GetZoomView()->GetExperimentPanel();
        panel.RebuildGroupPanels();
        GroupPanel* group = panel.GetGroupContainer().GetGroupPanel(0);
        group->RebuildGelPanels();
        group->GetGelList().GetGelPanel(0)->SetSelected(true);
    }

    int PickOperations()
    {
        // Starts at -1 so that a failed query cannot pass for a count of zero.
        int n = -1;
        EXPECT_TRUE(frame->Services()->Database()->QueryValue(
            "SELECT COUNT(*) FROM tqt_operations WHERE oper_type = 'PICK_SPOTS'", {}, n));
        return n;
    }

    // The save dialog answers `path` (GTK's file chooser gives no path it
    // did not show); its title and default name are recorded.
    void SaveAs(const std::string& path)
    {
        // The path is captured by value because the callback runs later, during the menu command.
        // It stays installed until the next SaveAs or TearDown replaces it.
        PickerImagePanel::SetPathChooser([this, path](const std::string& title, const std::string& name,
                                                      const std::string&) {
            // Title and proposed name are joined by a space, for example "Save pick list...
            // gel.csv".
            asked.push_back(title + " " + name);
            return path;
        });
    }

    static std::string ReadFile(const fs::path& path)
    {
        // Binary mode keeps the carriage returns that the expected text contains. A file that
        // cannot be opened yields an empty string.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Closed top-level windows can stay in the wxWidgets list until their delayed deletion, so
    // those being deleted are passed over. Returns null when no live wizard is found.
    static SpotCutterWizard* OpenWizard()
    {
        for (wxWindow* window : wxTopLevelWindows) {
            if (auto* wizard = dynamic_cast<SpotCutterWizard*>(window); wizard && !wizard->IsBeingDeleted())
                return wizard;
        }
        return nullptr;
    }

    // Has to precede the three variables below, whose initialisers take its path; the reverse
    // order of destruction restores them before the directory is removed.
    testenv::TempDir dir;
    ScopedEnv home{"HOME", dir.Path().string()};
    ScopedEnv xdg{"XDG_CONFIG_HOME", (dir / "config").string()};
    ScopedEnv data{"XDG_DATA_HOME", (dir / "data").string()};
    // Becomes null by itself when the main window is destroyed.
    wxWeakRef<MainFrame> frame;
    // Set by StartWithOneGel and not owned; the experiment in the window supplies it.
    Gel* gel = nullptr;
    std::vector<std::string> asked;

private:
    // What the program's start-up installs for loading gel images.
    ProgramAnalysisServices analysis_;
};

TEST_F(SpotPickerGui, WithoutTheBrukerClientsTheirItemsAreDisabledAndTheWizardIsListed)
{
    ExperimentFrame& window = StartWithOneGel();
    wxMenuBar* bar = frame->GetMenuBar();
    EXPECT_FALSE(bar->IsEnabled(1927));
    EXPECT_FALSE(bar->IsEnabled(1935));
    wxMenuItem* wizard = bar->FindItem(1939);
    // Fatal, because the label is read through this pointer next.
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->GetItemLabelText(), "Spot Cutter Wizard...");
    ASSERT_NE(window.GetSpotPickerPage(), nullptr) << "the page factory is installed at start-up";
    EXPECT_FALSE(window.GetSpotPickerPage()->HasPickerImage());
}

TEST_F(SpotPickerGui, TheWizardNeedsDetectedSpotsAndOneSelectedGel)
{
    ExperimentFrame& window = StartWithOneGel();
    std::string seen;
    testgui::AnswerNextModal(wxID_OK, &seen);
    testgui::SendMenuCommand(*frame, 1939);
    // The gel already holds three spots, yet the refusal comes: it is the work-flow's progress
    // that counts, as the next lines show by changing only that.
    EXPECT_EQ(seen, "Tessarune: No spots detected!");

    Workflow& workflow = window.GetExperiment().GetWorkflow();
    // SetReachedIndex wants a position in the work-flow, so the step id 103 is converted first.
    workflow.SetReachedIndex(workflow.IndexOfStep(103), true);
    testgui::AnswerNextModal(wxID_OK, &seen);
    testgui::SendMenuCommand(*frame, 1939);
    // With the first condition met and the gel still unselected, the second refusal appears, which
    // also shows the order of the two checks.
    EXPECT_EQ(seen, "Tessarune: Please select on gel!");
    EXPECT_EQ(OpenWizard(), nullptr);

    SelectTheGel(window);
    testgui::SendMenuCommand(*frame, 1939);
    testgui::ProcessPendingEvents();
    SpotCutterWizard* wizard = OpenWizard();
    ASSERT_NE(wizard, nullptr);
    EXPECT_TRUE(wizard->IsShown());
    // Being modeless, the wizard lets SendMenuCommand return while it is open, so no dialog answer
    // is queued for it.
    EXPECT_FALSE(wizard->IsModal());
    EXPECT_EQ(wizard->GetSelectedGel(), gel);
    testgui::SaveScreenshot(*wizard, "spot-cutter-wizard-from-menu");
}

TEST_F(SpotPickerGui, APickListIsWrittenFromTheMenuAndAMissingFolderIsRefused)
{
    ExperimentFrame& window = StartWithOneGel();
    window.GetExperiment().SetAllOperationsAllowed(true);
    SelectTheGel(window);
    // An existing selection would be a reason not to ask, so it is cleared to bring up the
    // question about all active spots.
    gel->Spots().DeselectAll();

    // Nothing selected: the question, then the file.
    const fs::path list = dir / "picks.csv";
    std::string question;
    testgui::AnswerNextModal(wxID_YES, &question);
    SaveAs(list.string());
    testgui::SendMenuCommand(*frame, 1932);
    EXPECT_EQ(question, "Warning: No spots are selected. Do you want to pick all active spots?");
    // The proposed name is that of the gel image with its extension exchanged: gel.tif gives
    // gel.csv.
    EXPECT_EQ(asked, (std::vector<std::string>{"Save pick list... gel.csv"}));
    // One row per active spot in id order, with one decimal for the coordinates, three for the
    // intensity and CRLF line ends.
    EXPECT_EQ(ReadFile(list), "ID,X,Y,I,PI,MW\r\n"
                              "1,10.0,20.5,100.000,0,0\r\n"
                              "2,20.0,20.5,200.000,0,0\r\n"
                              "3,30.0,20.5,300.000,0,0\r\n");

    // A folder that does not exist: the message, and no spot is marked.
    const int before = PickOperations();
    const std::string missing = (dir / "missing" / "picks.csv").string();
    std::string refusal;
    // Answers the question. The save path comes from the chooser, not from a modal answer, so the
    // next queued answer is for the refusal.
    testgui::AnswerNextModal(wxID_YES);
    SaveAs(missing);
    testgui::AnswerNextModal(wxID_OK, &refusal);
    testgui::SendMenuCommand(*frame, 1932);
    EXPECT_EQ(refusal, "Tessarune: Cannot open the file+'" + missing + "'!\n(cannot create a file beside '" + missing +
                           "': No such file or directory)");
    EXPECT_EQ(PickOperations(), before);
    EXPECT_FALSE(fs::exists(missing));

    // The spreadsheet pick list likewise.
    const std::string workbook = (dir / "missing" / "picks.xlsx").string();
    testgui::AnswerNextModal(wxID_YES);
    testgui::AnswerNextModal(wxID_OK);  // the field dialog as it is
    SaveAs(workbook);
    testgui::AnswerNextModal(wxID_OK, &refusal);
    testgui::SendMenuCommand(*frame, 1931);
    EXPECT_EQ(refusal, "Tessarune: Cannot open the file+'" + workbook + "'!\n(cannot create a file beside '" +
                           workbook + "': No such file or directory)");
    EXPECT_EQ(PickOperations(), before);

    // A named pipe under the chosen name: the spreadsheet waited for ever on
    // it; both lists are refused with the reason now, and the pipe stays.
    for (const auto& [command, name] : {std::pair{1932, "pipe.csv"}, std::pair{1931, "pipe.xlsx"}}) {
        // Names the file in failure messages, as both commands run through the same expectations.
        SCOPED_TRACE(name);
        const fs::path pipe = dir / name;
        // Opening a pipe for writing normally blocks until a reader appears, and there is none
        // here; the command must therefore refuse it before such an open.
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        testgui::AnswerNextModal(wxID_YES);
        if (command == 1931)
            testgui::AnswerNextModal(wxID_OK);  // the field dialog as it is
        SaveAs(pipe.string());
        testgui::AnswerNextModal(wxID_OK, &refusal);
        testgui::SendMenuCommand(*frame, command);
        EXPECT_EQ(refusal, "Tessarune: Cannot open the file+'" + pipe.string() + "'!\n(cannot write '" + pipe.string() +
                               "': not a regular file)");
        // Looks at the type without opening the pipe, and would not follow a link put in its
        // place.
        EXPECT_EQ(fs::symlink_status(pipe).type(), fs::file_type::fifo);
        EXPECT_EQ(PickOperations(), before);
    }
}

// The pick lists never checked their writes: on a full disk a cutter file
// was cut mid-row and reported as written.
TEST_F(SpotPickerGui, APickListOntoAFullDiskIsReportedAndNoFileIsLeft)
{
    ExperimentFrame& window = StartWithOneGel();
    window.GetExperiment().SetAllOperationsAllowed(true);
    SelectTheGel(window);
    using testenv::FullDiskKind;
    // Each row pairs a command with the file name it writes and says whether a further dialog must
    // be answered.
    struct Row {
        int command;
        const char* file;
        bool fieldDialog;  // GelPix asks for its fields first
    };
    const Row rows[] = {{1932, "picks.csv", false},
                        {1933, "gelpix.csv", true},
                        {1937, "xcise.tds", false},
                        {1938, "propic.tds", false},
                        {1936, "spotlist2.xml", false}};
    for (const FullDiskKind kind : {FullDiskKind::Tmpfs, FullDiskKind::WriteSeam}) {
        for (const Row& row : rows) {
            // A fresh disk for every row, so the check for an empty folder at the end cannot be
            // upset by an earlier list.
            testenv::FullDisk disk(kind, kind == FullDiskKind::Tmpfs ? 0 : 10);
            SCOPED_TRACE(std::string(row.file) + ", " + disk.Describe());
            // A kind of full disk that cannot be set up on this machine is passed over instead of
            // failing the test.
            if (!disk.CanRun())
                continue;
            const fs::path path = disk.Folder() / row.file;
            // The Proteineer list goes into its export folder.
            GetConfigStore().WriteString(kProteineerFolderSetting, disk.Folder().string());
            // Repeated for every row, because the answer queued next is meant for the question
            // asked when nothing is selected.
            gel->Spots().DeselectAll();
            testgui::AnswerNextModal(wxID_YES);  // pick all active spots
            if (row.fieldDialog)
                testgui::AnswerNextModal(wxID_OK);
            SaveAs(path.string());
            std::string refusal;
            testgui::AnswerNextModal(wxID_OK, &refusal);
            testgui::SendMenuCommand(*frame, row.command);
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. The name after the second "cannot write" is left open.
            EXPECT_EQ(refusal.rfind("Tessarune: Cannot write the file '" + path.string() + "'!\n(cannot write '", 0),
                      0u)
                << refusal;
            EXPECT_NE(refusal.find("No space left on device"), std::string::npos) << refusal;
            // Neither the target nor a leftover beside it may remain, so the whole folder is
            // checked and not just the chosen path.
            EXPECT_TRUE(fs::is_empty(disk.Folder())) << "no list cut short, no temporary file";
        }
    }
}

}  // namespace
