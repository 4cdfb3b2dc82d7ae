/*
 * Checks the database error dialog, the about box and the logo window by driving real windows with
 * synthetic clicks and mouse moves. Modal cases queue a callback first and then call ShowModal,
 * which runs the callback inside its loop and returns the id that the test compares. The about box
 * and logo tests share a fixture that swaps the program's URL launcher for a recorder, so a click
 * on a link adds an address to a list and starts no browser. The launcher has to be put back after
 * each test.
 */
#include "app/AboutDialog.h"
#include "app/Artwork.h"
#include "app/DatabaseErrorDialog.h"
#include "app/LogoWindow.h"
#include "gui/WindowHelpers.h"

#include "tests/support/GuiTestSupport.h"

#include <vector>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/tooltip.h>

namespace {

// Gives null both when no child has the id and when the child is not a button. Tests that expect a
// button to be absent compare with null; the others dereference the result directly.
wxButton* ButtonOf(const wxWindow& dialog, int id) { return dynamic_cast<wxButton*>(dialog.FindWindow(id)); }

class DatabaseErrorDialogGui : public GuiTest {};

TEST_F(DatabaseErrorDialogGui, WithoutTerminateOnlyOkAndDetailsAppear)
{
    // The message asks about terminating, yet the last argument is false, and the buttons must
    // follow that flag and not the text.
    DatabaseErrorDialog dialog(nullptr, "Database Error!\n\nTerminate application?", "details", false);
    EXPECT_EQ(dialog.GetTitle(), "Database Error");
    ASSERT_NE(ButtonOf(dialog, DatabaseErrorDialog::kOkId), nullptr);
    EXPECT_EQ(ButtonOf(dialog, DatabaseErrorDialog::kTerminateId), nullptr);
    EXPECT_EQ(ButtonOf(dialog, DatabaseErrorDialog::kIgnoreId), nullptr);
    ASSERT_NE(ButtonOf(dialog, DatabaseErrorDialog::kDetailsId), nullptr);
    EXPECT_EQ(ButtonOf(dialog, DatabaseErrorDialog::kDetailsId)->GetLabel(), ">> Details");
    EXPECT_FALSE(dialog.DetailsShown());
    EXPECT_EQ(dialog.GetSize().x, DatabaseErrorDialog::kStartWidth);
}

TEST_F(DatabaseErrorDialogGui, TerminateRequestShowsTerminateAndIgnoreButNoOk)
{
    DatabaseErrorDialog dialog(nullptr, "message", "details", true);
    EXPECT_EQ(ButtonOf(dialog, DatabaseErrorDialog::kTerminateId)->GetLabel(), "Terminate");
    EXPECT_EQ(ButtonOf(dialog, DatabaseErrorDialog::kIgnoreId)->GetLabel(), "Ignore");
    EXPECT_EQ(ButtonOf(dialog, DatabaseErrorDialog::kOkId), nullptr);
}

TEST_F(DatabaseErrorDialogGui, EachButtonEndsTheDialogWithItsOwnId)
{
    struct Row {
        const char* name;
        // Has to fit the button: Terminate and Ignore exist only with true and OK only with false,
        // and a mismatch would make ButtonOf return null for the click.
        bool terminateOrIgnore;
        int button;
    };
    const Row rows[] = {
        {"Terminate", true, DatabaseErrorDialog::kTerminateId},
        {"Ignore", true, DatabaseErrorDialog::kIgnoreId},
        {"OK", false, DatabaseErrorDialog::kOkId},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DatabaseErrorDialog dialog(nullptr, "message", "details", row.terminateOrIgnore);
        // The id is copied into the callback, which runs later, once ShowModal has started its
        // loop.
        testgui::ExpectModal(
            testgui::RunModalThen([id = row.button](wxDialog& d) { testgui::Click(*ButtonOf(d, id)); }));
        EXPECT_EQ(dialog.ShowModal(), row.button);
    }
}

TEST_F(DatabaseErrorDialogGui, TheCloseBoxGivesCancel)
{
    DatabaseErrorDialog dialog(nullptr, "message", "details", true);
    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& d) { d.Close(); }));
    // wxID_CANCEL keeps a closed box distinct from a press of Terminate or Ignore.
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
}

TEST_F(DatabaseErrorDialogGui, DetailsAddThreeHundredPixelsAndGoAgainKeepingTheWidth)
{
    // The second round has empty details: the button must still be there and the dialog must grow
    // by the same height.
    for (const char* details : {"[unixODBC] no such table\nSQL command: SELECT 1", ""}) {
        SCOPED_TRACE(details);
        DatabaseErrorDialog dialog(nullptr, "message", details, true);
        dialog.Show();
        const int base = dialog.BaseHeight();
        wxButton& toggle = *ButtonOf(dialog, DatabaseErrorDialog::kDetailsId);

        testgui::Click(toggle);
        EXPECT_TRUE(dialog.DetailsShown());
        EXPECT_EQ(toggle.GetLabel(), "<< Details");
        EXPECT_EQ(dialog.GetSize().y, base + DatabaseErrorDialog::kDetailsHeight);

        dialog.SetSize(640, dialog.GetSize().y);  // the user widens it
        testgui::Click(toggle);
        EXPECT_FALSE(dialog.DetailsShown());
        EXPECT_EQ(toggle.GetLabel(), ">> Details");
        // Only the height goes back: a dialog widened to 640 while open stays 640 wide and returns
        // to its base height.
        EXPECT_EQ(dialog.GetSize(), wxSize(640, base));
        // The minimum height has to come down as well, since a window cannot be sized below its
        // minimum.
        EXPECT_EQ(dialog.GetMinSize().y, base);
    }
}

class RecordingLauncherGui : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // SetUrlLauncher hands back the launcher it replaces, which is kept for TearDown. The
        // recorder returns true, so callers take the address as opened.
        previous_ = SetUrlLauncher([this](const std::string& address) {
            opened.push_back(address);
            return true;
        });
    }
    void TearDown() override
    {
        // The recorder captures this fixture, so it must be out of the program before the fixture
        // is destroyed.
        SetUrlLauncher(std::move(previous_));
        testgui::DestroyTopLevelWindows();
        GuiTest::TearDown();
    }

    // Addresses in the order they were requested; comparing the whole list also catches a link
    // that opens twice.
    std::vector<std::string> opened;

private:
    UrlLauncher previous_;
};

using AboutDialogGui = RecordingLauncherGui;

TEST_F(AboutDialogGui, ShowsTheSplashPictureUnderTheVersionTitle)
{
    AboutDialog about(nullptr);
    EXPECT_EQ(about.GetTitle(), "Tessarune 4.0.0.16") << "no trailing blank";
    EXPECT_EQ(about.GetClientSize(), artwork::SplashPicture().GetSize());
}

TEST_F(AboutDialogGui, TheBoxItselfShowsTheVersionAtTheRightOfItsBottomLine)
{
    AboutDialog about(nullptr);
    // The version is drawn over the splash picture: only there do the two
    // differ, and nothing is drawn over the link or the maker's name.
    const wxImage splash = artwork::SplashPicture().ConvertToImage();
    const wxImage shown = about.Picture().ConvertToImage();
    // Fatal on a mismatch, because the loop reads the splash at the coordinates of the shown
    // picture.
    ASSERT_EQ(shown.GetSize(), splash.GetSize());
    // Grows into the bounding box of the differing pixels. Differences at (400, 300) and (410,
    // 305) alone would give left 400, top 300, width 11 and height 6.
    wxRect changed;
    for (int y = 0; y < shown.GetHeight(); ++y)
        for (int x = 0; x < shown.GetWidth(); ++x)
            if (shown.GetRed(x, y) != splash.GetRed(x, y) || shown.GetGreen(x, y) != splash.GetGreen(x, y) ||
                shown.GetBlue(x, y) != splash.GetBlue(x, y))
                changed = changed.IsEmpty() ? wxRect(x, y, 1, 1) : changed.Union(wxRect(x, y, 1, 1));
    ASSERT_FALSE(changed.IsEmpty()) << "no version drawn";
    EXPECT_GE(changed.GetTop(), AboutDialog::kVersionTop);
    EXPECT_GT(changed.GetLeft(), shown.GetWidth() / 2) << "clear of the maker's name on the left";
    EXPECT_LE(changed.GetRight(), shown.GetWidth() - AboutDialog::kVersionMargin);
    // GetBottom is the last row inside the rectangle, so it must be strictly less than the height.
    EXPECT_LT(changed.GetBottom(), shown.GetHeight()) << "inside the picture";
    about.Show();
    testgui::SaveScreenshot(about, "about-version");
}

TEST_F(AboutDialogGui, AClickOnTheLinkAfterMovingThereOpensTheProductPage)
{
    AboutDialog about(nullptr);
    about.Show();
    // The move has to come before the press: it is what marks the mouse as being over the link,
    // and the press then opens the page.
    testgui::SendMouse(about, wxEVT_MOTION, 35, 10);
    EXPECT_TRUE(about.HandCursorShown());
    testgui::SendMouse(about, wxEVT_LEFT_DOWN, 35, 10);
    EXPECT_EQ(opened, std::vector<std::string>{AboutDialog::kProductPage});
    EXPECT_TRUE(about.IsShown());

    testgui::SendMouse(about, wxEVT_MOTION, 229, 49);
    EXPECT_TRUE(about.HandCursorShown()) << "the rectangle's far corner is inside";
    // One pixel to the right of the last inside column, 229, so the two moves pin down the link's
    // right edge.
    testgui::SendMouse(about, wxEVT_MOTION, 230, 10);
    EXPECT_FALSE(about.HandCursorShown());
}

TEST_F(AboutDialogGui, AClickBesideTheLinkClosesTheBox)
{
    AboutDialog about(nullptr);
    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& d) {
        testgui::SendMouse(d, wxEVT_MOTION, 230, 10);
        testgui::SendMouse(d, wxEVT_LEFT_DOWN, 230, 10);
    }));
    EXPECT_EQ(about.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(opened.empty());
}

TEST_F(AboutDialogGui, AClickOnTheLinkWithoutAMoveFirstClosesTheBox)
{
    AboutDialog about(nullptr);
    // The same point that opens the page after a move; with no move before it, the press counts as
    // one beside the link.
    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& d) { testgui::SendMouse(d, wxEVT_LEFT_DOWN, 35, 10); }));
    EXPECT_EQ(about.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(opened.empty());
}

using LogoWindowGui = RecordingLauncherGui;

TEST_F(LogoWindowGui, AClickOpensTheMakersSite)
{
    // Neither window is deleted here: the frame owns the logo, and TearDown destroys the top-level
    // windows.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "host");
    auto* logo = new LogoWindow(frame, wxID_ANY);
    frame->Show();
    EXPECT_EQ(logo->GetName(), "panel");
    ASSERT_NE(logo->GetToolTip(), nullptr);
    EXPECT_EQ(logo->GetToolTip()->GetTip(), "Visit the Marvello Laboratories website");
    EXPECT_EQ(logo->GetMinSize(), artwork::MarvelloLogo().GetSize());
    // The logo reacts to the button's release, whereas the about box is tested with the press.
    testgui::SendMouse(*logo, wxEVT_LEFT_UP, 5, 5);
    EXPECT_EQ(opened, std::vector<std::string>{LogoWindow::kMakerSite});
}

}  // namespace
