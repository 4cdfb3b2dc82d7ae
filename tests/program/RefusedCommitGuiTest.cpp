// The database refuses a commit in the middle of a person's work (the disk
// full for a moment; the engine ends the transaction itself, as SQLite
// does): the window shows one "Database Error" box for the refused
// operation, nothing of that operation is stored, the window shows what is
// stored again, and the session goes on without another box: the same
// command works, the experiment is exported, imported and opened again
// through the manager's search.
#include "app/DatabaseErrorDialog.h"
#include "app/MainFrame.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "gui/CommandIds.h"
#include "gui/WindowHelpers.h"
#include "viewer/GelView.h"
#include "workspace/ExperimentFrame.h"

#include "tests/program/CommandRowHelpers.h"
#include "tests/program/FaultyProgramGui.h"
#include "tests/support/TestEnv.h"

#include <filesystem>
#include <string>

#include <wx/filedlg.h>

namespace programtest {
namespace {

namespace fs = std::filesystem;

using rows::AcceptChooser;

class RefusedCommitGui : public FaultyProgramGui {
protected:
    // The gel's stored spot rows.
    int StoredSpotsOf(const Gel& gel)
    {
        return Count("SELECT COUNT(*) FROM tqt_spots WHERE valid_to IS NULL AND exper_id = " +
                     std::to_string(gel.GetExperimentId()) + " AND gel_id = " + std::to_string(gel.DatabaseId()));
    }

    testenv::TempDir files_;
};

TEST_P(RefusedCommitGui, ARefusedCommitShowsOneErrorBoxAndTheSessionGoesOnWithoutAnother)
{
    EnterState(State::Step102);
    ASSERT_FALSE(HasFatalFailure());
    GelView* view = ShownGelView();
    ASSERT_NE(view, nullptr);
    const Gel& gel = *view->GetGel();
    const int spots = StoredSpotsOf(gel);
    // The gel object goes when the window reads the experiment again.
    const int gelId = gel.DatabaseId();
    const int experimentId = gel.GetExperimentId();
    ASSERT_GT(spots, 0);
    const int cleared = Operations("DELETE_SPOTS");

    // Process > Clear Spots, asked and answered Yes; its commit is refused.
    faulty_.GetScript().FailCommitAfter("UPDATE tqt_spots", {"HY000", 13, "database or disk is full"}, true);
    std::string asked;
    std::string errorBox;
    testgui::AnswerNextModal(wxID_YES, &asked);
    testgui::ExpectModal([&errorBox](wxDialog& dialog) {
        EXPECT_NE(dynamic_cast<DatabaseErrorDialog*>(&dialog), nullptr) << testgui::DescribeDialog(dialog);
        errorBox = testgui::DescribeDialog(dialog);
        return static_cast<int>(DatabaseErrorDialog::kIgnoreId);
    });
    ASSERT_TRUE(ChooseMenuItem(cmd::kClearSpots)) << "Process > Clear Spots is disabled";
    EXPECT_NE(asked.find("Are you sure you want to clear spots in selected gels?"), std::string::npos) << asked;
    EXPECT_NE(errorBox.find("Database Error"), std::string::npos) << errorBox;
    ASSERT_TRUE(WaitUntil([this] { return Window() != nullptr && !Window()->GetExperiment().NeedsReload(); },
                          "the window to read the experiment again"));
    RunIdle();
    EXPECT_EQ(testgui::UnusedModalAnswers(), 0u);
    EXPECT_EQ(Operations("DELETE_SPOTS"), cleared) << "the refused operation is in the history";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_spots WHERE valid_to IS NULL AND exper_id = " +
                    std::to_string(experimentId) + " AND gel_id = " + std::to_string(gelId)),
              spots)
        << "part of the refused operation is stored";
    Screenshot("refused-commit-after-reload");

    // The window shows the stored state: the step the stored work reached,
    // the gel views it showed. The same command again, with room: one
    // operation, the gel's spots gone.
    EXPECT_EQ(CurrentStep(), 111);
    ASSERT_NE(ShownGelView(), nullptr) << "the window shows no gel view after reading the experiment again";
    GoToStep(102);
    TakeGelsToZoomView({{0, 0}});
    view = ShownGelView();
    ASSERT_NE(view, nullptr);
    testgui::AnswerNextModal(wxID_YES);
    ASSERT_TRUE(ChooseMenuItem(cmd::kClearSpots));
    EXPECT_EQ(Operations("DELETE_SPOTS"), cleared + 1);
    EXPECT_EQ(StoredSpotsOf(*view->GetGel()), 0);

    // File > Export Experiment..., then File > Import Experiment... of it.
    const fs::path exported = files_ / "after refusal.exp";
    AcceptChooser([&](wxDialog& dialog) {
        dynamic_cast<wxFileDialog&>(dialog).SetPath(wxString::FromUTF8(exported.string()));
    });
    ASSERT_TRUE(ChooseMenuItem(cmd::kExportExperiment)) << "File > Export Experiment... is disabled";
    const fs::path package = files_ / "after refusal" / "after refusal.exp";
    ASSERT_TRUE(fs::exists(package)) << package;
    const int imports = Operations("IMPORT_EXPERIMENT");
    std::string importTitle;
    const FilesToOpenChooser previous =
        SetFilesToOpenChooser([&](const std::string& title, const std::string&) -> std::vector<std::string> {
            importTitle = title;
            return {package.string()};
        });
    std::string imported;
    testgui::AnswerNextModal(wxID_OK, &imported);
    const bool sent = ChooseMenuItem(cmd::kImportExperiment);
    SetFilesToOpenChooser(previous);
    ASSERT_TRUE(sent) << "File > Import Experiment... is disabled";
    EXPECT_EQ(importTitle, "Select an experiment file to import");
    EXPECT_NE(imported.find("Experiment imported succesfully"), std::string::npos) << imported;
    EXPECT_EQ(Operations("IMPORT_EXPERIMENT"), imports + 1);

    // The experiment window closed, then opened again through the manager,
    // whose search lists the experiment.
    ASSERT_TRUE(ChooseMenuItem(cmd::kCloseExperiment)) << "File > Close is disabled";
    RunIdle();
    EXPECT_NE(OpenBatchExperiment(), nullptr);
    EXPECT_EQ(testgui::UnusedModalAnswers(), 0u);
}

TQ_PROGRAM_ENGINES(RefusedCommitGui);

}  // namespace
}  // namespace programtest
