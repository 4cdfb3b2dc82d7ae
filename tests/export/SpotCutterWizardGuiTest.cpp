// The spot cutter wizard under Xvfb on a stored experiment: its six pages,
// the cut list read into the plate grid, a plate sent to the scripted
// server, the plate named by its number counted from 0, the wizard's own
// picture, and the commands its first buttons send to the main window.
#include "export/CMVIdServerExport.h"
#include "export/SarnoquelSession.h"
#include "export/SarnoquelSettings.h"
#include "export/SpotCutterWizard.h"
#include "tests/export/IdServerGuiFixture.h"

#include <set>

#include <wx/choice.h>
#include <wx/image.h>
#include <wx/grid.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Opens the wizard above the main window of the base fixture, which also brings the scripted
// server, the settings and the cut list helpers. Tests drive the wizard through its own methods
// and grid, and then check the page it stands on, the message shown and the requests sent.
class SpotCutterWizardGui : public IdServerDialogsGui {
protected:
    SpotCutterWizard& OpenWizard()
    {
        // The wizard gets functions instead of values, so it can ask for the gel and the
        // experiment when it needs them.
        SpotCutterWizard::Selection selection;
        selection.selectedGel = [this] { return gels_[0]; };
        selection.activeExperiment = [this] { return experiment_; };
        // main_ is the parent and destroys the wizard with its other children, so wizard_ is a
        // plain pointer and must not be deleted here.
        wizard_ = new SpotCutterWizard(main_, std::move(selection));
        wizard_->Run();
        // Run returns while the wizard is still open. Handling the waiting events lets the first
        // page settle before a test looks at it.
        testgui::ProcessPendingEvents();
        return *wizard_;
    }

    // The title text of a page: its first static text.
    static wxString TitleOf(wxWindow& page)
    {
        // Children are listed in the order they were created, so the title must be the first
        // static text a page makes. A page without one gives an empty string, which matches no
        // title.
        for (wxWindow* child : page.GetChildren()) {
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                return text->GetLabel();
        }
        return {};
    }

    SpotCutterWizard* wizard_ = nullptr;
};

TEST_P(SpotCutterWizardGui, ItsSixPagesLeadFromThePickerToTheAnnotations)
{
    SpotCutterWizard& wizard = OpenWizard();
    EXPECT_EQ(wizard.GetTitle(), "Spot Cutter Wizard");
    const char* titles[] = {"Choose Spot Picker", "Import Spot Cutter Image", "Export Cut List", "Import Cut List",
                            "Send Plate", "Import Annotations From Sarnoquel"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(titles[i]);
        EXPECT_EQ(TitleOf(*wizard.GetPage(i)), titles[i]);
        // Each page leads to the next, and the sixth, at index 5, has none after it.
        EXPECT_EQ(wizard.GetPage(i)->GetNext(), i < 5 ? wizard.GetPage(i + 1) : nullptr);
    }
    EXPECT_EQ(wizard.SpotPickers()->GetCount(), 6u);
    EXPECT_EQ(wizard.SpotPickers()->GetSelection(), 0);
    EXPECT_EQ(wizard.PlateGrid()->GetNumberRows(), 11);
    EXPECT_EQ(wizard.PlateGrid()->GetColLabelValue(1), "Used");
    EXPECT_EQ(wizard.PlateType()->GetStringSelection(), "96-Wells");
    EXPECT_EQ(wizard.GetCurrentPage(), wizard.GetPage(0));
    testgui::SaveScreenshot(wizard, "spot-cutter-wizard-choose-picker");

    // Its picture beside the pages: drawn, not blank.
    const wxBitmap& picture = wizard.GetBitmap();
    // Without a valid bitmap the size and pixel reads below would have nothing to work on, so the
    // test ends here.
    ASSERT_TRUE(picture.IsOk()) << "the wizard has no picture";
    EXPECT_EQ(picture.GetSize(), wxSize(120, 280));
    const wxImage pixels = picture.ConvertToImage();
    std::set<unsigned long> colours;
    // Every second pixel in both directions is enough: 60 by 140 samples. Each colour is packed
    // into one number, so 255, 128, 0 becomes 0xFF8000, and the set counts the different ones. A
    // picture of a single colour would give 1.
    for (int y = 0; y < pixels.GetHeight(); y += 2) {
        for (int x = 0; x < pixels.GetWidth(); x += 2)
            colours.insert(static_cast<unsigned long>(pixels.GetRed(x, y)) << 16 | pixels.GetGreen(x, y) << 8 |
                           pixels.GetBlue(x, y));
    }
    EXPECT_GT(colours.size(), 20u) << "a blank picture";

    wizard.ShowPage(wizard.GetPage(1));
    testgui::ProcessPendingEvents();
    bool named = false;
    for (wxWindow* child : wizard.GetPage(1)->GetChildren()) {
        if (auto* field = dynamic_cast<wxTextCtrl*>(child))
            named = field->GetValue() == wxString::FromUTF8(gels_[0]->GetName());
    }
    EXPECT_TRUE(named) << "page 2 names the gel selected when the wizard opened";
    testgui::SaveScreenshot(wizard, "spot-cutter-wizard-load-image");

    // Its buttons send the main window's commands.
    std::vector<int> commands;
    // The handlers must be bound before the clicks. Both append to one list, so its order shows
    // that the load button sent 1926 and the export button 1932.
    main_->Bind(wxEVT_MENU, [&](wxCommandEvent& event) { commands.push_back(event.GetId()); }, 1926);
    main_->Bind(wxEVT_MENU, [&](wxCommandEvent& event) { commands.push_back(event.GetId()); }, 1932);
    testgui::Click(*wizard.FindWindow(SpotCutterWizard::kLoadButton));
    testgui::Click(*wizard.FindWindow(SpotCutterWizard::kExportButton));
    EXPECT_EQ(commands, (std::vector<int>{1926, 1932}));
}

TEST_P(SpotCutterWizardGui, ACutListFillsThePlatesAndAPlateGoesToTheServer)
{
    if (!hasScan_)
        GTEST_SKIP() << "the real gel scan is missing";
    SpotCutterWizard& wizard = OpenWizard();
    // The two lines put two wells on one plate, which the grid shows as one row with "2" in its
    // Used column. A successful import also moves the wizard on to the Send Plate page.
    ASSERT_TRUE(wizard.ImportCutList(WriteCutList(Line("P1", "B2", 0) + Line("P1", "H12", 2))));
    EXPECT_EQ(wizard.GetCurrentPage(), wizard.GetPage(4));
    EXPECT_EQ(wizard.PlateGrid()->GetCellValue(0, 0), "P1");
    EXPECT_EQ(wizard.PlateGrid()->GetCellValue(0, 1), "2");
    // The name is changed in the grid after the import, so "Run 7" in the request shows that
    // sending takes the names from the grid and not from the cut list.
    wizard.PlateGrid()->SetCellValue(0, 0, "Run 7");
    testgui::SaveScreenshot(wizard, "spot-cutter-wizard-send-plate");

    server_.ReplyServerInfo();
    server_.Reply("<response/>");
    ASSERT_TRUE(wizard.SendPlates());
    EXPECT_EQ(wizard.GetCurrentPage(), wizard.GetPage(5));
    const std::vector<std::string> requests = server_.Requests();
    ASSERT_FALSE(requests.empty());
    // The last request is the one with the plates; the question for the server information comes
    // before it.
    EXPECT_NE(requests.back().find("<name>Run 7</name>"), std::string::npos);
    EXPECT_NE(requests.back().find("<type>Microtiter Plate_12_8</type>"), std::string::npos);
    testgui::SaveScreenshot(wizard, "spot-cutter-wizard-annotations");
}

// Regression: the message counted the plates from 1 (plate 3 for the third
// row), where the wizard's plates are counted from 0.
TEST_P(SpotCutterWizardGui, AnEmptyPlateNameNamesItsPlateCountedFromZero)
{
    if (!hasScan_)
        GTEST_SKIP() << "the real gel scan is missing";
    SpotCutterWizard& wizard = OpenWizard();
    ASSERT_TRUE(wizard.ImportCutList(
        WriteCutList(Line("P1", "A1", 0) + Line("P2", "A1", 1) + Line("P3", "A1", 2))));
    // Row 2 is the third plate, P3, and the message has to call it plate 2.
    wizard.PlateGrid()->SetCellValue(2, 0, "");
    std::string seen;
    // The answer must be arranged before SendPlates, because the message box holds up the call
    // until someone closes it. The text seen includes the box's title.
    testgui::AnswerNextModal(wxID_OK, &seen);
    EXPECT_FALSE(wizard.SendPlates());
    EXPECT_EQ(seen, "Tessarune: Invalid plate name for plate 2.");
    // The names are checked before the server is contacted, so one empty name keeps all three
    // plates from being sent.
    EXPECT_TRUE(server_.Requests().empty());
    EXPECT_EQ(wizard.GetCurrentPage(), wizard.GetPage(4));
}

// "Send Plate" without a reachable server said only "Unknown export
// error.": a refused connection now says what the socket said, and a
// missing setup where to make it.
TEST_P(SpotCutterWizardGui, SendPlateWithoutAReachableServerSaysWhy)
{
    if (!hasScan_)
        GTEST_SKIP() << "the real gel scan is missing";
    struct Row {
        const char* name;
        std::string server;
        std::string port;
        std::string shown;
    };
    // The first row has a complete setup but nothing listens on the port, so the socket's own
    // error is shown. An empty address and a port that is not a number both count as no setup and
    // share one message.
    const Row rows[] = {
        {"refused loopback port", "127.0.0.1", std::to_string(ClosedLoopbackPort()),
         "Tessarune: Socket Error: Connection refused (Is server running?). (winsock error code = 10061)"},
        {"no server set up", "", "4000",
         "Tessarune: No Sarnoquel server is set up.\n\n"
         "Enter its address and port under Options > Setup Sarnoquel Connection..."},
        {"a port that is no number", "127.0.0.1", "port",
         "Tessarune: No Sarnoquel server is set up.\n\n"
         "Enter its address and port under Options > Setup Sarnoquel Connection..."},
    };
    // The wizard is opened and filled once for all rows. A failed attempt must leave the plates in
    // place, ready for the next one.
    SpotCutterWizard& wizard = OpenWizard();
    ASSERT_TRUE(wizard.ImportCutList(WriteCutList(Line("P1", "B2", 0))));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Address and port are changed while the wizard is open, so SendPlates has to read the
        // settings each time it is called.
        SetSarnoquelServer(settings_->Config(), row.server);
        SetSarnoquelServerPort(settings_->Config(), row.port);
        std::string seen;
        testgui::AnswerNextModal(wxID_OK, &seen);
        EXPECT_FALSE(wizard.SendPlates());
        EXPECT_EQ(seen, row.shown);
        EXPECT_EQ(wizard.GetCurrentPage(), wizard.GetPage(4)) << "the wizard stays on its Send Plate page";
    }
    // Checked once after the loop, it covers all three rows: none of the attempts reached the
    // scripted server.
    EXPECT_TRUE(server_.Requests().empty());
}

TQ_INSTANTIATE_ENGINES(SpotCutterWizardGui);
