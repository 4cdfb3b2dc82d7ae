// The identification-server dialogs under Xvfb against the scripted server,
// on a stored experiment: choosing the gel, loading a cut list (the real gel
// scan as the gel image), the checks before sending, sending, importing the
// results, and the way to the server settings when the server is missing.
#include "core/base/MapConfigStore.h"
#include "core/gel/Gel.h"
#include "core/multimatch/MultiMatch.h"
#include "export/GelSelectionDialog.h"
#include "export/IdServerOperations.h"
#include "export/ImportIdentificationDialog.h"
#include "export/SarnoquelSession.h"
#include "export/SarnoquelSettings.h"
#include "export/SendPlateDialog.h"
#include "gui/MessageBox.h"
#include "scanfile/ScanFileImport.h"
#include "tests/export/IdServerGuiFixture.h"
#include "tests/metadata/MetadataTestFixture.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/export/IdServerTestSettings.h"
#include "tests/support/ScriptedIdServer.h"

#include <filesystem>
#include <fstream>

#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/mdi.h>
#include <wx/textctrl.h>

// Drives the send and import dialogs as a user would and checks their message boxes, their results
// and what reached the scripted server. RunSendDialog runs a test's action inside the dialog's
// modal loop, so the action has to end the dialog, by Cancel or by a send that succeeds. An answer
// to a message box is registered before the click that raises it, and the fixture's TearDown
// reports answers that were never used. Server replies are likewise queued beforehand, in the
// order the dialogs ask for them.
TEST_P(IdServerDialogsGui, SendingAsksForAGelAndACutListFirst)
{
    std::vector<std::string> seen(4);
    RunSendDialog([&](SendPlateDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Send Plate to Sarnoquel");
        EXPECT_EQ(dialog.PlateGrid()->GetNumberRows(), 10);
        EXPECT_EQ(dialog.PlateGrid()->GetColLabelValue(0), "Plate Name");
        EXPECT_EQ(dialog.PlateType()->GetString(0), "96 Wells  (8x12)");
        EXPECT_EQ(dialog.PlateType()->GetSelection(), 0);
        testgui::SaveScreenshot(dialog, "send-plate-dialog-empty");
        ClickSend(dialog, &seen[0]);
        testgui::AnswerNextModal(wxID_OK, &seen[1]);
        testgui::Click(*dialog.FindWindow(SendPlateDialog::kLoadId));
        dialog.SelectGel(gels_[0]);
        ClickSend(dialog, &seen[2]);
        testgui::Click(*dialog.FindWindow(wxID_CANCEL));
    });
    EXPECT_EQ(result_, wxID_CANCEL);
    EXPECT_EQ(seen[0], "Tessarune: No gel selected.");
    EXPECT_EQ(seen[1], "Tessarune: Please select the gel first.");
    EXPECT_EQ(seen[2], "Tessarune: No cut information file loaded.");
    EXPECT_TRUE(server_.Requests().empty());
}

// The chooser is modal inside the modal send dialog, so its script is registered before the click
// on the select button, which returns only when the chooser has closed. Pressing OK without a gel
// shows a message and leaves the chooser open; that is why the same script can go on to select a
// gel and press OK again.
TEST_P(IdServerDialogsGui, TheGelIsChosenInTheTreeAndOkWithoutOneSaysSo)
{
    std::string noGel;
    RunSendDialog([&](SendPlateDialog& dialog) {
        testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& d) {
            auto& chooser = dynamic_cast<GelSelectionDialog&>(d);
            EXPECT_EQ(chooser.GetTitle(), "Select Gel");
            GelSelectionTree& tree = *chooser.Tree();
            EXPECT_EQ(tree.GetItemText(tree.GetRootItem()), "multimatch");
            // The recursive count leaves out the root itself: one group and its two gels make 3.
            EXPECT_EQ(tree.GetChildrenCount(tree.GetRootItem(), true), 3u) << "one group, two gels";
            testgui::AnswerNextModal(wxID_OK, &noGel);
            testgui::Click(*chooser.FindWindow(wxID_OK));
            tree.SelectItem(tree.FindGelItem(gels_[1]));
            testgui::SaveScreenshot(chooser, "select-gel-dialog-chosen");
            testgui::Click(*chooser.FindWindow(wxID_OK));
        }));
        testgui::Click(*dialog.FindWindow(SendPlateDialog::kSelectGelId));
        EXPECT_EQ(dialog.SelectedGel(), gels_[1]);
        EXPECT_EQ(dialog.GelField()->GetValue(), wxString::FromUTF8(gels_[1]->GetName()));
        testgui::Click(*dialog.FindWindow(wxID_CANCEL));
    });
    EXPECT_EQ(noGel, "Tessarune: No gel selected.");
}

// A plate must fit the chosen type, and each plate needs a name in the grid. A refused send leaves
// the dialog open, so the three cases follow each other in one run, and none of them reaches the
// server.
TEST_P(IdServerDialogsGui, PlatesMustFitTheTypeAndHaveNames)
{
    if (!hasScan_)
        GTEST_SKIP() << "the real gel scan is missing";
    // Sized in advance, because the message boxes write through pointers to the elements and
    // growing the vector could move them.
    std::vector<std::string> seen(4);
    RunSendDialog([&](SendPlateDialog& dialog) {
        dialog.SelectGel(gels_[0]);
        // Well I12 lies in the ninth row, so the plate needs 9x12 wells while the selected type
        // has 8x12. Both lines name P1, which makes one plate with a spot count of 2 in the second
        // column.
        dialog.LoadCutList(WriteCutList(Line("P1", "A1", 0) + Line("P1", "I12", 2)));
        EXPECT_EQ(dialog.FileField()->GetValue(), "cut list.txt");
        EXPECT_EQ(dialog.PlateGrid()->GetCellValue(0, 0), "P1");
        EXPECT_EQ(dialog.PlateGrid()->GetCellValue(0, 1), "2");
        ClickSend(dialog, &seen[0]);
        // The larger type removes the first obstacle, so that the emptied name is what stops the
        // next send.
        dialog.PlateType()->SetSelection(1);
        dialog.PlateGrid()->SetCellValue(0, 0, "");
        ClickSend(dialog, &seen[1]);

        std::string eleven;
        // Eleven plates with one spot each against a grid of ten rows: P10 fills the last row, and
        // the eleventh plate has no row to take a name from, so it is reported as unnamed. Loading
        // also fills the grid anew, which is why the name emptied above no longer matters.
        for (int p = 1; p <= 11; ++p)
            eleven += Line("P" + std::to_string(p), "A1", 0);
        dialog.LoadCutList(WriteCutList(eleven));
        EXPECT_EQ(dialog.PlateGrid()->GetCellValue(9, 0), "P10");
        ClickSend(dialog, &seen[2]);
        testgui::Click(*dialog.FindWindow(wxID_CANCEL));
    });
    EXPECT_EQ(seen[0], "Tessarune: Invalid plate type.\nLoaded plate uses at least (9x12) wells.");
    EXPECT_EQ(seen[1], "Tessarune: Invalid plate name for plate 1.");
    EXPECT_EQ(seen[2], "Tessarune: Invalid plate name for plate 11.");
    EXPECT_TRUE(server_.Requests().empty());
}

// Sending makes three requests: the connection test, the export's own question for the server
// information, and the plate itself. H12 is the last well of an 8x12 plate, so the default type
// fits. The action never presses Cancel; the dialog ends by itself with wxID_OK after the success
// message.
TEST_P(IdServerDialogsGui, APlateIsSentWithTheEditedNameAndTheDialogEnds)
{
    if (!hasScan_)
        GTEST_SKIP() << "the real gel scan is missing";
    server_.ReplyServerInfo();  // the connection test
    server_.ReplyServerInfo();  // the export's own
    server_.Reply("<response/>");
    std::string sent;
    RunSendDialog([&](SendPlateDialog& dialog) {
        dialog.SelectGel(gels_[0]);
        dialog.LoadCutList(WriteCutList(Line("P1", "B2", 0) + Line("P1", "H12", 2)));
        dialog.PlateGrid()->SetCellValue(0, 0, "Run 7");
        testgui::SaveScreenshot(dialog, "send-plate-dialog-loaded");
        ClickSend(dialog, &sent);
    });
    EXPECT_EQ(result_, wxID_OK);
    EXPECT_EQ(sent, "Tessarune: Plate successfully sent.");
    const std::vector<std::string> requests = server_.Requests();
    // ASSERT guards the indexing below; the plate is request 2, after the two for the server
    // information.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_NE(requests[2].find("<name>Run 7</name>"), std::string::npos);
    // The type names the columns before the rows, 12_8, although the dialog shows the same plate
    // as 8x12.
    EXPECT_NE(requests[2].find("<type>Microtiter Plate_12_8</type>"), std::string::npos);
    if (std::filesystem::exists(gels_[0]->GetFilePath())) {
        // A JPEG begins with the bytes FF D8 FF, which Base64 turns into /9j/. Finding it right
        // after the tag shows that encoded image data was sent and not a placeholder.
        EXPECT_NE(requests[2].find("<image content_type=\"image/jpeg\">/9j/"), std::string::npos)
            << "the real scan goes as a JPEG";
    }
}

// The image is read when the plate is sent, not when the cut list is loaded. A file that
// disappears in between does not stop the send: a fixed text takes the place of the picture, and
// the rest of the plate goes out as usual.
TEST_P(IdServerDialogsGui, APlateWhoseGelJpegVanishedIsSentWithThePlaceholderText)
{
    if (!hasScan_)
        GTEST_SKIP() << "the real gel scan is missing";
    server_.ReplyServerInfo();  // the connection test
    server_.ReplyServerInfo();  // the export's own
    server_.Reply("<response/>");
    std::string sent;
    RunSendDialog([&](SendPlateDialog& dialog) {
        dialog.SelectGel(gels_[0]);
        dialog.LoadCutList(WriteCutList(Line("P1", "B2", 0)));
        ASSERT_FALSE(dialog.Session().ImagePath().empty());
        // A cleaner of the temporary folder took the gel's copy meanwhile.
        std::filesystem::remove(dialog.Session().ImagePath());
        ClickSend(dialog, &sent);
    });
    EXPECT_EQ(result_, wxID_OK);
    EXPECT_EQ(sent, "Tessarune: Plate successfully sent.");
    const std::vector<std::string> requests = server_.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_NE(requests[2].find("<image content_type=\"image/jpeg\">jpeg data here</image>"), std::string::npos);
    EXPECT_NE(requests[2].find("<name>P1</name>"), std::string::npos);
}

// Without a port both dialogs show the same message and then send the main window the command that
// opens the settings, which the fixture counts. Neither dialog closes on this failure, so each
// script still has to press Cancel, and the server is never contacted.
TEST_P(IdServerDialogsGui, WithoutServerSettingsBothDialogsOpenTheSettings)
{
    if (!hasScan_)
        GTEST_SKIP() << "the real gel scan is missing";
    settings_->Config().Delete("Sarnoquel server port");
    std::vector<std::string> seen(2);
    RunSendDialog([&](SendPlateDialog& dialog) {
        dialog.SelectGel(gels_[0]);
        dialog.LoadCutList(WriteCutList(Line("P1", "A1", 0)));
        ClickSend(dialog, &seen[0]);
        EXPECT_EQ(settingsOpened_, 1);
        testgui::Click(*dialog.FindWindow(wxID_CANCEL));
    });
    // Registered before the dialog exists, because ShowModal below does not return until this
    // script has closed it.
    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& d) {
        testgui::AnswerNextModal(wxID_OK, &seen[1]);
        testgui::Click(*d.FindWindow(wxID_OK));
        testgui::Click(*d.FindWindow(wxID_CANCEL));
    }));
    ImportIdentificationDialog dialog(main_, *experiment_);
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL) << "the dialog stays open";
    for (const std::string& message : seen)
        EXPECT_EQ(message, "Tessarune: Unable to connect to Sarnoquel server.\n\nPlease verify connection settings.");
    // One opening from the send dialog and one from the import dialog.
    EXPECT_EQ(settingsOpened_, 2);
    EXPECT_TRUE(server_.Requests().empty());
}

// A sample belongs to the superspot whose number starts its name, so the text (gel) after the
// first number does no harm. A sample with a curated hit gives the spot the hit's description as
// its name; one without gives Processing: and its status. Both count as annotated, hence 2.
TEST_P(IdServerDialogsGui, ImportingTellsHowManySpotsWereAnnotated)
{
    const std::string a = std::to_string(ids_[0]);
    const std::string c = std::to_string(ids_[2]);
    server_.ReplyServerInfo();  // the connection test
    server_.ReplyServerInfo();
    server_.Reply("<response><samples><sample sample_id=\"s1\"><status>Done</status><name>" + a +
                  " (gel)</name><curated_sample_hits><curated_sample_hit><hit_id>7</hit_id><entry>ACTB</entry>"
                  "<description>Actin, cytoplasmic 1</description></curated_sample_hit></curated_sample_hits>"
                  "</sample><sample sample_id=\"s2\"><status>Queued</status><name>" + c +
                  "</name></sample></samples></response>");
    // A second list exchange, again opened by the server information. Its reply holds no samples
    // and adds nothing to the total.
    server_.ReplyServerInfo();
    server_.Reply("<response/>");
    std::string told;
    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& d) {
        EXPECT_EQ(d.GetTitle(), "Import Identification Data from Sarnoquel");
        testgui::SaveScreenshot(d, "import-identification-dialog-open");
        testgui::AnswerNextModal(wxID_OK, &told);
        testgui::Click(*d.FindWindow(wxID_OK));
    }));
    ImportIdentificationDialog dialog(main_, *experiment_);
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(told, "Tessarune: 2 spots annotated.");
    EXPECT_EQ(experiment_->GetMultiMatch().FindSuperSpot(ids_[0])->Name(), "Actin, cytoplasmic 1");
    EXPECT_EQ(experiment_->GetMultiMatch().FindSuperSpot(ids_[2])->Name(), "Processing: Queued");
}

// Tests written with TEST_P run only for the parameters they are instantiated with, so a new one
// in this suite needs no registration of its own as long as this line stays.
TQ_INSTANTIATE_ENGINES(IdServerDialogsGui);
