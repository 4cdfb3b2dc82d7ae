/*
 * Tests the histogram dialog by itself on a stored gel: its buttons, its bookmarks, the dragging
 * of its lines and the ways to close it. The dialog gets a range target that passes ranges on to
 * the gel, and the tests mostly read the outcome back from the gel. Commands are run directly or
 * sent as mouse and key events. Many steps start from the range that the step before left, so
 * their order matters.
 */
#include "viewer/DisplayRangeTarget.h"
#include "viewer/HistogramDialog.h"
#include "viewer/HistogramPanel.h"

#include "tests/viewer/StoredGelFixture.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/toolbar.h>


namespace {

// The view set's part: applies ranges to the gel and counts them.
class RecordingRangeTarget : public DisplayRangeTarget {
public:
    // The gel is used without a null check, so the caller has to name one.
    void SetDisplayRange(int colourMode, int minimum, int maximum, Gel* gel) override
    {
        ++calls;
        gel->SetDisplayRange(colourMode, minimum, maximum);
    }
    bool IsSynchronizeColours() const override { return synchronize; }
    void SetSynchronizeColours(bool on) override { synchronize = on; }

    int calls = 0;
    bool synchronize = false;
};

// Sends a press, a single motion and a release at one height. The motion is built by hand to mark
// the left button as held, since a handler that asks for the button would otherwise see a mere
// hover.
void Drag(wxWindow& window, int fromX, int toX, int y)
{
    testgui::SendMouse(window, wxEVT_LEFT_DOWN, fromX, y);
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetPosition(wxPoint(toX, y));
    motion.SetLeftDown(true);
    motion.SetEventObject(&window);
    window.GetEventHandler()->ProcessEvent(motion);
    testgui::SendMouse(window, wxEVT_LEFT_UP, toX, y);
}

class HistogramDialogGui : public StoredGelFixture {
protected:
    void SetUp() override
    {
        StoredGelFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The frame is the parent and deletes the dialog, so the fixture must not.
        dialog_ = new HistogramDialog(frame_, gel_->GetHistogram(), *gel_, target_);
        dialog_->Show();
    }

    // Asks the gel and not the dialog, so a button that moved a line without changing the gel's
    // range would be noticed.
    int Range(bool maximum)
    {
        int minimum = 0;
        int upper = 0;
        gel_->GetIntensityRange(&minimum, &upper, true);
        return maximum ? upper : minimum;
    }

    int SavedHistograms() { return Operations("SAVE_HISTOGRAM_INFO"); }

    HistogramDialog* dialog_ = nullptr;
    RecordingRangeTarget target_;
};

TEST_P(HistogramDialogGui, ButtonsMoveAndResetTheLinesAndTheRange)
{
    GelHistogram& h = gel_->GetHistogram();
    ASSERT_GT(h.UsedLevels(), 1);
    gel_->SetDisplayRange(-1, 50, 30000);
    struct Row {
        const char* name;
        int id;
        int minimum, maximum;  // the range afterwards
    };
    // Each row starts from the range that the row above left, so rows cannot be reordered or
    // dropped alone. From 50 to 30000 the first step would reach -50 and stops at 0, the next
    // gives 100, and "both <" later turns 100 and 30000 into 0 and 29900. The histogram's bounds
    // are read here, before any button is pressed.
    const Row rows[] = {
        {"minimum < at 50 stops at 0", HistogramDialog::kMinimumLeft, 0, 30000},
        {"minimum > moves by 100", HistogramDialog::kMinimumRight, 100, 30000},
        {"maximum < moves by 100", HistogramDialog::kMaximumLeft, 100, 29900},
        {"maximum > moves by 100", HistogramDialog::kMaximumRight, 100, 30000},
        {"both < move together", HistogramDialog::kBothLeft, 0, 29900},
        {"both > move together", HistogramDialog::kBothRight, 100, 30000},
        {"minimum R takes the default bound first", HistogramDialog::kMinimumReset, h.DefaultMinimum(), 30000},
        {"minimum R then the lowest grey value", HistogramDialog::kMinimumReset, h.LowestUsed(), 30000},
        {"maximum R takes the default bound first", HistogramDialog::kMaximumReset, h.LowestUsed(), h.DefaultMaximum()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dialog_->RunCommand(row.id);
        EXPECT_EQ(Range(false), row.minimum);
        EXPECT_EQ(Range(true), row.maximum);
    }
    // The stored line after " < " at 50 was 0, not -50.
    gel_->SetDisplayRange(-1, 50, 30000);
    dialog_->RunCommand(HistogramDialog::kMinimumLeft);
    EXPECT_EQ(h.GetMinLine(), 0);

    // Colour mode switches the gel and the histogram's lines.
    dialog_->RunCommand(HistogramDialog::kColour);
    EXPECT_TRUE(gel_->ColourDisplay());
    EXPECT_TRUE(h.ColourMode());
    testgui::SaveScreenshot(*dialog_, "histogram-colour");
    dialog_->RunCommand(HistogramDialog::kColour);
    EXPECT_FALSE(gel_->ColourDisplay());
}

TEST_P(HistogramDialogGui, NineBookmarksAtMostAndRemovalKeepsTheirOrder)
{
    // Every bookmark gets its own range, so an entry can be told by its numbers: index 2 holds 200
    // to 20002.
    for (int i = 0; i < 10; ++i) {
        gel_->SetDisplayRange(-1, 100 * i, 20000 + i);
        dialog_->RunBookmarkCommand(HistogramDialog::kAddBookmark);
    }
    ASSERT_EQ(dialog_->GetBookmarkCount(), 9);  // the tenth was refused
    // The refused tenth leaves the ninth, at index 8, as the pressed one.
    EXPECT_TRUE(dialog_->IsBookmarkPressed(8));
    EXPECT_EQ(dialog_->GetBookmarkBar()->FindById(HistogramDialog::kFirstBookmark + 9), nullptr);

    dialog_->RunBookmarkCommand(HistogramDialog::kFirstBookmark + 2);
    EXPECT_EQ(Range(false), 200);
    EXPECT_EQ(Range(true), 20002);
    // Removes the pressed bookmark, index 2, so the entry that starts at 300 takes its place and
    // the last tool id disappears.
    dialog_->RunBookmarkCommand(HistogramDialog::kRemoveBookmark);
    ASSERT_EQ(dialog_->GetBookmarkCount(), 8);
    EXPECT_EQ(dialog_->GetBookmarkMinimum(2), 300);  // the later entries moved down
    EXPECT_EQ(dialog_->GetBookmarkBar()->FindById(HistogramDialog::kFirstBookmark + 8), nullptr);
    // With none pressed, removing changes nothing.
    dialog_->RunBookmarkCommand(HistogramDialog::kRemoveBookmark);
    EXPECT_EQ(dialog_->GetBookmarkCount(), 8);
    // A button releases the bookmark tools.
    dialog_->RunBookmarkCommand(HistogramDialog::kFirstBookmark);
    dialog_->RunCommand(HistogramDialog::kMinimumRight);
    EXPECT_FALSE(dialog_->IsBookmarkPressed(0));
}

TEST_P(HistogramDialogGui, DraggingTheLinesStopsTwoApartAndAtZero)
{
    // The range in the middle half of the grey values present.
    const GelHistogram& h = gel_->GetHistogram();
    // Multiplying by 3 before dividing keeps the rounding small. For grey values 1000 to 41000 the
    // range becomes 11000 to 31000, which leaves room to drag on both sides.
    const int low = h.LowestUsed() + (h.HighestUsed() - h.LowestUsed()) / 4;
    const int high = h.LowestUsed() + 3 * (h.HighestUsed() - h.LowestUsed()) / 4;
    gel_->SetDisplayRange(-1, low, high);
    HistogramPanel& panel = *dialog_->GetPanel();
    testgui::ProcessPendingEvents();
    panel.RenderBitmap();
    // Holds the pixel positions of the lines for the present range, so it has to be read again
    // whenever the range changes.
    HistogramScale s = panel.CurrentScale();
    const int w = panel.GetClientSize().x;
    // The minimum line dragged past the maximum.
    Drag(panel, s.minX + 1, w + 50, 40);
    // The line stops 2 below the maximum however far the mouse goes: with a maximum of 31000 it
    // ends at 30998.
    EXPECT_EQ(Range(false), high - 2);
    EXPECT_EQ(Range(true), high);
    // Both lines dragged far to the left.
    gel_->SetDisplayRange(-1, low, high);
    s = panel.CurrentScale();
    // The press lies midway between the lines, where it takes hold of both of them.
    Drag(panel, (s.minX + s.maxX) / 2 + 1, -2000, 40);
    EXPECT_EQ(Range(false), 0);
    EXPECT_GE(Range(true), 2);
    // The pointer's grey value and the highlight follow the mouse.
    s = panel.CurrentScale();
    // One pixel beside the maximum line is still near enough to highlight it.
    testgui::SendMouse(panel, wxEVT_MOTION, s.maxX + 1, 40);
    EXPECT_TRUE(panel.IsMaximumHighlighted());
    EXPECT_GE(panel.GetPointerValue(), 0);
    testgui::SaveScreenshot(*dialog_, "histogram-dragged");
}

TEST_P(HistogramDialogGui, CloseStoresTheLinesAndEscapeDoesNot)
{
    const int before = SavedHistograms();
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    // The event names the panel as its source but goes to the dialog's handler, like a key pressed
    // while the panel has the focus.
    escape.SetEventObject(dialog_->GetPanel());
    dialog_->GetEventHandler()->ProcessEvent(escape);
    EXPECT_FALSE(dialog_->IsShown());
    EXPECT_EQ(SavedHistograms(), before);

    // Escape only hid the dialog, so the same object can be shown again for the second half.
    dialog_->Enable();
    dialog_->Show();
    testgui::Click(*dialog_->FindWindow(HistogramDialog::kClose));
    EXPECT_FALSE(dialog_->IsShown());
    EXPECT_EQ(SavedHistograms(), before + 1);
}

// All 400 pixels hold 700, so the lowest and highest grey values are the same and the span between
// them is zero. Drawing and moving the lines must cope with that.
TEST_P(HistogramDialogGui, AConstantImageDrawsFrameAndTexts)
{
    Gel flat(nullptr, 0);
    ASSERT_TRUE(flat.RawImage().InitSized(20, 20));
    flat.RawImage().Fill(700);
    flat.RawImage().useCount = 1;
    HistogramDialog* dialog = new HistogramDialog(frame_, flat.GetHistogram(), flat, target_);
    dialog->Show();
    OffscreenBitmap& bitmap = dialog->GetPanel()->RenderBitmap();
    EXPECT_NE(bitmap.At(0, 0), MakePixelWord(255, 255, 220));  // the sunken frame
    dialog->RunCommand(HistogramDialog::kBothRight);
    testgui::SaveScreenshot(*dialog, "histogram-constant");
    // The dialog refers to the local gel and its histogram, so it must be gone before the function
    // returns. Destroy may put off the deletion of a top-level window, which is why pending events
    // are run here.
    dialog->Destroy();
    testgui::ProcessPendingEvents();
}

// Without this line none of the tests above would be run.
INSTANTIATE_TEST_SUITE_P(Engines, HistogramDialogGui, ::testing::Values(dbtest::Engine::SQLite),
                         dbtest::EngineParamName());

}  // namespace
