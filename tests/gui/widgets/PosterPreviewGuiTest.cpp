/*
 * Drives the poster preview dialog with hand-made control events and reads the outcome from the
 * input its canvas holds. The drawing itself is checked without a dialog, by sending
 * DrawPosterPreview to an SVG file and reading the numbers back. Two further tests show the dialog
 * for real, one to measure its layout and one to leave its modal loop.
 */
#include "gui/widgets/PosterPreviewDialog.h"

#include "tests/support/GtkLogWatch.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestEnv.h"

#include <fstream>
#include <iterator>
#include <regex>

#include <wx/dcsvg.h>
#include <wx/spinctrl.h>

namespace {

class PosterPreviewGui : public GuiTest {
protected:
    void TearDown() override
    {
        testgui::DestroyTopLevelWindows();
        GuiTest::TearDown();
    }

    // Sets the control and then sends the spin event itself, because setting a value from code
    // does not stand for a user's click on the spin button.
    static void Spin(PosterPreviewDialog& dialog, wxSpinCtrl& control, int value)
    {
        control.SetValue(value);
        wxSpinEvent event(wxEVT_SPINCTRL, control.GetId());
        event.SetEventObject(&control);
        event.SetPosition(value);
        dialog.GetEventHandler()->ProcessEvent(event);
    }

    // Sends only the text event and leaves the control's own value alone, so a number that reaches
    // the canvas this way was taken from the event's string.
    static void Type(PosterPreviewDialog& dialog, wxSpinCtrl& control, const wxString& text)
    {
        wxCommandEvent event(wxEVT_TEXT, control.GetId());
        event.SetEventObject(&control);
        event.SetString(text);
        dialog.GetEventHandler()->ProcessEvent(event);
    }
};

TEST_F(PosterPreviewGui, TheDialogStartsWithTheGivenValues)
{
    PosterPreviewDialog dialog(nullptr, 3000, 1000, 2000, 2800, 4, 3, 8, true);
    EXPECT_EQ(dialog.GetTitle(), "Poster Preview");
    EXPECT_EQ(dialog.GetColumns(), 4);
    EXPECT_EQ(dialog.GetRows(), 3);
    EXPECT_EQ(dialog.GetFontSize(), 8);
    EXPECT_EQ(dialog.Canvas()->Input().columns, 4);
    EXPECT_EQ(dialog.Canvas()->Input().rows, 3);
    EXPECT_EQ(dialog.Canvas()->GetClientSize(), wxSize(400, 400));
}

TEST_F(PosterPreviewGui, SpinsAndTypedNumbersChangeTheSheetsButTheFontSizeDoesNot)
{
    PosterPreviewDialog dialog(nullptr, 3000, 1000, 2000, 2800, 4, 3, 8, true);
    Spin(dialog, *dialog.ColumnsControl(), 3);
    Spin(dialog, *dialog.RowsControl(), 1);
    EXPECT_EQ(dialog.Canvas()->Input().columns, 3);
    EXPECT_EQ(dialog.Canvas()->Input().rows, 1);
    Type(dialog, *dialog.ColumnsControl(), "5");
    EXPECT_EQ(dialog.Canvas()->Input().columns, 5);
    // None of these may disturb the 5 already taken: no number, nothing at all, a number with a
    // tail, and 0 and 100, which are numbers but are refused as sheet counts.
    for (const char* text : {"abc", "", "7x", "0", "100"}) {
        SCOPED_TRACE(text);
        Type(dialog, *dialog.ColumnsControl(), text);
        EXPECT_EQ(dialog.Canvas()->Input().columns, 5);
    }
    // Both 20 and 2 would pass as sheet counts, so unchanged columns and rows show that the dialog
    // tells its controls apart.
    Spin(dialog, *dialog.FontSizeControl(), 20);
    Type(dialog, *dialog.FontSizeControl(), "2");
    EXPECT_EQ(dialog.Canvas()->Input().columns, 5);
    EXPECT_EQ(dialog.Canvas()->Input().rows, 1);
}

TEST_F(PosterPreviewGui, ThreeByOneSheetsAreNumberedSideBySide)
{
    PosterInput in{400, 400, 3000, 1000, 2000, 2800, 3, 1, true};
    testenv::TempDir dir;
    const auto path = dir / "poster.svg";
    {
        // The inner block ends the device context before the file is read, so that the SVG is
        // complete by then.
        wxSVGFileDC dc(wxString::FromUTF8(path.string()), 400, 400);
        DrawPosterPreview(dc, in);
    }
    std::ifstream file(path);
    const std::string svg((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> numbers;
    // Matches text elements that hold digits alone, which are the sheet numbers, in the order they
    // were drawn.
    const std::regex text(">\\s*([0-9]+)\\s*</text>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator(); ++it)
        numbers.push_back((*it)[1]);
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3"}));
}

// A font-size spin narrower than GTK's spin button left out its - and +
// buttons, and GTK logged its box laid out below its minimum.
TEST_F(PosterPreviewGui, ShownTheFontSizeSpinHasRoomForItsButtonsAndNothingIsLaidOutBelowItsMinimum)
{
    ASSERT_TRUE(testgui::GtkLogWatch::Available());
    // The watch starts before the dialog is built, so messages from its first layout are caught
    // too.
    testgui::GtkLogWatch log;
    auto* dialog = new PosterPreviewDialog(nullptr, 3000, 1000, 2000, 2800, 4, 3, 8, true);
    dialog->Show();
    testgui::Settle(*dialog);
    wxSpinCtrl& fontSize = *dialog->FontSizeControl();
    EXPECT_GE(fontSize.GetSize().x, fontSize.GetBestSize().x) << "the font-size spin is narrower than GTK's spin button";
    EXPECT_TRUE(log.SizingMessages().empty()) << log.Summary();
    testgui::SaveScreenshot(*dialog, "poster-preview-shown");
}

TEST_F(PosterPreviewGui, PrintEndsTheModalRunWithOk)
{
    PosterPreviewDialog dialog(nullptr, 3000, 1000, 2000, 2800, 4, 3, 8, true);
    testgui::ExpectModal([](wxDialog& shown) {
        // The click is queued for the modal loop, which starts only after this callback has
        // returned wxID_NONE. The reference stays good because the dialog outlives ShowModal.
        shown.CallAfter([&shown] {
            auto& poster = dynamic_cast<PosterPreviewDialog&>(shown);
            // Update paints the canvas at once, so the drawing code has run on screen before the
            // click closes the dialog.
            poster.Canvas()->Update();
            testgui::Click(*shown.FindWindow(wxID_OK));
        });
        return wxID_NONE;
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
}

}  // namespace
