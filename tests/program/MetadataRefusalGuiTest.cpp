// Metadata meets a database that refuses to write (the disk full), as a
// person meets it in the program's windows: one refused action shows one
// box, which names the database, not the file; nothing of the action is
// stored; and the same action with room again works.
#include "app/DatabaseErrorDialog.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/multimatch/MultiMatch.h"
#include "core/multimatch/SuperSpot.h"
#include "gui/CommandIds.h"
#include "gui/WindowHelpers.h"
#include "model/metadata/MetadataRegistry.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ExperimentManagerDialog.h"
#include "workspace/ExperimentSearchList.h"

#include "tests/program/FaultyProgramGui.h"
#include "tests/program/GtkInput.h"
#include "tests/support/TestEnv.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace programtest {
namespace {

namespace fs = std::filesystem;

class MetadataRefusalGui : public FaultyProgramGui {
protected:
    // The disk full from now on: every statement that writes is refused, as
    // a full disk refuses the rows its page cache cannot hold. (Commits of
    // what was only read still work, as they do on a full disk.)
    void FillDisk()
    {
        for (const char* writing : {"INSERT INTO", "UPDATE tqt_", "DELETE FROM"})
            faulty_.GetScript().FailEvery(writing, {"HY000", 13, "database or disk is full"});
    }
    void EmptyDisk()
    {
        faulty_.GetScript().faults.clear();
        faulty_.GetScript().commitFaults.clear();
    }

    // The next modal dialog is the database's error box: counted, answered
    // Ignore.
    void ExpectErrorBox(int& shown)
    {
        testgui::ExpectModal([&shown](wxDialog& dialog) {
            EXPECT_NE(dynamic_cast<DatabaseErrorDialog*>(&dialog), nullptr) << testgui::DescribeDialog(dialog);
            ++shown;
            return static_cast<int>(DatabaseErrorDialog::kIgnoreId);
        });
    }

    // File > Open Experiment...: a click with the mouse on the batch
    // experiment's row (its annotations fill the manager's grid), with
    // `beforeClick` run just before it, then Cancel; the manager's picture
    // as experiment-manager-<state>.png.
    void ClickInManager(const std::string& state, const std::function<void()>& beforeClick)
    {
        bool clicked = false;
        testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& dialog) {
            auto& manager = dynamic_cast<ExperimentManagerDialog&>(dialog);
            manager.CallAfter([&manager, &clicked, state, beforeClick] {
                testgui::Settle(manager);
                ExperimentSearchList& list = *manager.List();
                for (int row = 0; row < list.RowCount() && !clicked; ++row) {
                    if (list.NameOf(row) != kBatchExperiment)
                        continue;
                    wxRect rect;
                    if (!list.GetItemRect(row, rect))
                        break;
                    if (beforeClick)
                        beforeClick();
                    gtkinput::ClickAt(list.ClientToScreen(wxPoint(rect.x + 20, rect.y + rect.height / 2)));
                    testgui::ProcessPendingEvents();
                    clicked = list.GetItemState(row, wxLIST_STATE_SELECTED) != 0;
                }
                testgui::Settle(manager);
                if (clicked)
                    testgui::SaveScreenshot(manager, "experiment-manager-" + state);
                testgui::Click(*manager.FindWindow(ExperimentManagerDialog::kCancelId));
            });
        }));
        EXPECT_TRUE(ChooseMenuItem(cmd::kOpenExperiment)) << "File > Open Experiment... is disabled";
        EXPECT_TRUE(clicked) << "no click selected \"" << kBatchExperiment << "\" in the manager";
        RunIdle();
    }

    // Every metadata key of the database gone, and the program's registry
    // with them: the next use of metadata makes the "Description" keys.
    void WithoutMetadataKeys()
    {
        DatabaseManager& db = Database();
        for (const char* sql :
             {"DELETE FROM tqt_object_info WHERE object_info_id IN (SELECT id FROM (SELECT id FROM tqt_object_info "
              "WHERE info_type = 'MD_VALUE_DEF') d)",
              "DELETE FROM tqt_object_info WHERE info_type = 'MD_VALUE_DEF'",
              "DELETE FROM tqt_object_info WHERE object_type IN ('MD_KEY', 'MD_VALUE') AND object_info_id IS NOT NULL",
              "DELETE FROM tqt_object_info WHERE object_type = 'MD_KEY'"})
            ASSERT_TRUE(db.ExecuteSql(sql)) << sql << "\n" << db.ErrorDetails();
        ASSERT_TRUE(db.Commit());
        ClearMetadataCaches();
    }

    testenv::TempDir files_;
};

// Regression: on a full disk one click on an experiment in File > Open
// Experiment... showed 12 "Database Error" boxes in a row: the manager's
// metadata grid made the seven "Description" keys, each with its own
// refused commits. One click, one box; nothing of the keys is stored; the
// next click with room makes them.
TEST_P(MetadataRefusalGui, AClickInTheManagerOnAFullDiskShowsOneBox)
{
    EnterState(State::NoExperiment);
    ASSERT_FALSE(HasFatalFailure());
    WithoutMetadataKeys();
    ASSERT_FALSE(HasFatalFailure());

    const int creations = Operations("MD_KEY_CREATION");
    int boxes = 0;
    ClickInManager("clicked-on-a-full-disk", [&] {
        FillDisk();
        ExpectErrorBox(boxes);
    });
    EmptyDisk();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(testgui::UnusedModalAnswers(), 0u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type IN ('MD_KEY', 'MD_VALUE')"), 0);
    EXPECT_EQ(Operations("MD_KEY_CREATION"), creations);

    // The next click, with room: no box, the seven keys.
    ClickInManager("clicked-with-room", {});
    EXPECT_EQ(Operations("MD_KEY_CREATION"), creations + 7);
    EXPECT_EQ(testgui::UnusedModalAnswers(), 0u);
}

// File > Table > Import Superspot Metadata Values... of a file whose value
// the store cannot take says which line and what limit, and stores nothing;
// one refused by a full disk shows the database's box and no second one
// (never "File not valid" of a valid file). With room the file imports.
TEST_P(MetadataRefusalGui, AnImportRefusedShowsOneMessageAndImportsWholeWithRoom)
{
    EnterState(State::Step111);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(Window(), nullptr);
    MultiMatch& superSpots = Window()->GetExperiment().GetMultiMatch();
    ASSERT_FALSE(superSpots.SuperSpots().empty());
    const std::string id = std::to_string(superSpots.SuperSpots().front()->DatabaseId());
    // The command with the file of `text` chosen; `after` queues the
    // answers of what shows after the file dialog.
    const auto import = [&](const std::string& text, const std::function<void()>& after) {
        const fs::path file = files_ / "values.csv";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        // GTK's open chooser gives no file back before its list has loaded:
        // the file comes through the program's chooser hook.
        std::string title;
        const FilesToOpenChooser previous =
            SetFilesToOpenChooser([&](const std::string& shown, const std::string&) -> std::vector<std::string> {
                title = shown;
                return {file.string()};
            });
        after();
        const bool sent = ChooseMenuItem(cmd::kImportSuperSpotMetadataValues);
        SetFilesToOpenChooser(previous);
        EXPECT_TRUE(sent) << "File > Table > Import Superspot Metadata Values... is disabled";
        EXPECT_EQ(title, "Choose Superspot Metadata File...");
        RunIdle();
    };
    const int keys = Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'MD_KEY'");
    const int values = Count("SELECT COUNT(*) FROM tqt_object_info WHERE info_type = 'MD_VALUE_DEF'");

    std::string told;
    import(id + ";Lab note;short\r\n" + id + ";Description;" + std::string(10000, 'x') + "\r\n",
           [&] { testgui::AnswerNextModal(wxID_OK, &told); });
    EXPECT_NE(told.find("Line 2 of values.csv: the value has 10000 characters; at most 4000 can be stored."),
              std::string::npos)
        << told;
    EXPECT_EQ(told.find("Imported successfully"), std::string::npos) << told;
    EXPECT_EQ(Operations("IMP_ANNOT_CSV"), 0);

    int boxes = 0;
    import(id + ";Lab note;short\r\n", [&] {
        FillDisk();
        ExpectErrorBox(boxes);
    });
    EmptyDisk();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(Operations("IMP_ANNOT_CSV"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'MD_KEY'"), keys);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE info_type = 'MD_VALUE_DEF'"), values);

    told.clear();
    import(id + ";Lab note;short\r\n", [&] { testgui::AnswerNextModal(wxID_OK, &told); });
    EXPECT_NE(told.find("Imported successfully"), std::string::npos) << told;
    EXPECT_EQ(Operations("IMP_ANNOT_CSV"), 1);
    EXPECT_EQ(testgui::UnusedModalAnswers(), 0u);
}

TQ_PROGRAM_ENGINES(MetadataRefusalGui);

}  // namespace
}  // namespace programtest
