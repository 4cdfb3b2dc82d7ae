/*
 * Exercises the window helpers that dialogs and frames share: the choice of a dialog's parent,
 * message boxes, visibility, closing, fonts and masks. The main window is registered through
 * SetMainWindow and read back by GetMainWindow and GetDialogParent, so the fixture clears it
 * around the tests. Activation and destruction finish through events, which is why several tests
 * process pending events before they look at the result.
 */
#include "gui/MessageBox.h"
#include "gui/WindowConstants.h"
#include "gui/WindowHelpers.h"

#include "tests/support/GuiTestSupport.h"

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/mdi.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

namespace {

class WindowServicesGui : public GuiTest {
protected:
    void TearDown() override
    {
        // The registration outlives a single test, so it is cleared here for the next one to start
        // without a main window.
        SetMainWindow(nullptr);
        testgui::DestroyTopLevelWindows();
        GuiTest::TearDown();
    }

    wxMDIParentFrame* MakeMainWindow()
    {
        auto* frame = new wxMDIParentFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(600, 400),
                                           wxDEFAULT_FRAME_STYLE | wxFRAME_NO_WINDOW_MENU);
        frame->Show();
        SetMainWindow(frame);
        return frame;
    }
};

TEST_F(WindowServicesGui, DialogParentBeforeTheMainWindowExistsIsNone)
{
    SetMainWindow(nullptr);
    EXPECT_EQ(GetDialogParent(nullptr), nullptr);
}

TEST_F(WindowServicesGui, DialogParentIsTheMainWindowOrItsActiveExperimentWindow)
{
    wxMDIParentFrame* main = MakeMainWindow();
    EXPECT_EQ(GetDialogParent(nullptr), main);
    EXPECT_EQ(GetDialogParent(main), main);

    auto* experiment = new wxMDIChildFrame(main, wxID_ANY, "experiment");
    experiment->Show();
    experiment->Activate();
    // Without this the main window may not yet know its active child, and the parent would still
    // be the main window.
    testgui::ProcessPendingEvents();
    EXPECT_EQ(GetDialogParent(nullptr), experiment);
    EXPECT_EQ(GetDialogParent(main), experiment);

    auto* dialog = new wxDialog(experiment, wxID_ANY, "inner");
    auto* button = new wxButton(dialog, wxID_ANY, "x");
    // The search climbs from the button past the dialog "inner" to the experiment window, so a
    // nested dialog is not itself taken as the parent.
    EXPECT_EQ(GetDialogParent(button), experiment) << "a control in a dialog of the experiment window";

    // A separate frame is its own answer: the active experiment window stands in only for null and
    // for the main window.
    auto* loose = new wxFrame(nullptr, wxID_ANY, "loose");
    EXPECT_EQ(GetDialogParent(loose), loose);
}

TEST_F(WindowServicesGui, TheMainWindowReadsAsNoneOnceItIsGone)
{
    wxMDIParentFrame* main = MakeMainWindow();
    main->Destroy();
    // Destroy only marks a top-level window for deletion; wx deletes it while handling events, and
    // only then must the main window read as null.
    testgui::ProcessPendingEvents();
    EXPECT_EQ(GetMainWindow(), nullptr);
    EXPECT_EQ(GetDialogParent(nullptr), nullptr);
}

TEST_F(WindowServicesGui, MessageBoxReturnsTheButtonPressed)
{
    MakeMainWindow();
    struct Row {
        const char* name;
        long style;
        int pressed;
        int result;
    };
    // The button ids and the results are different constants: pressing wxID_YES has to come back
    // as wxYES, in the style-flag form that callers compare with.
    const Row rows[] = {
        {"yes", wxYES_NO, wxID_YES, wxYES},
        {"no", wxYES_NO | wxNO_DEFAULT, wxID_NO, wxNO},
        {"ok", wxOK | wxICON_INFORMATION, wxID_OK, wxOK},
        {"cancel", wxOK | wxCANCEL, wxID_CANCEL, wxCANCEL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string seen;
        // Registered before the box opens, since ShowMessageBox blocks; `seen` receives the
        // caption and the text joined by a colon.
        testgui::AnswerNextModal(row.pressed, &seen);
        EXPECT_EQ(ShowMessageBox("Really delete?", kProductName, row.style), row.result);
        EXPECT_EQ(seen, "Tessarune: Really delete?");
    }
}

TEST_F(WindowServicesGui, ShownWithParentsNeedsEveryAncestorShown)
{
    EXPECT_FALSE(IsShownWithParents(nullptr));
    auto* frame = new wxFrame(nullptr, wxID_ANY, "f");
    auto* button = new wxButton(frame, wxID_ANY, "b");
    // A wx control counts as shown from its creation, so this false can come only from the hidden
    // frame.
    EXPECT_FALSE(IsShownWithParents(button)) << "the frame is still hidden";
    frame->Show();
    EXPECT_TRUE(IsShownWithParents(button));
    button->Hide();
    EXPECT_FALSE(IsShownWithParents(button));
}

TEST_F(WindowServicesGui, AutohideDialogsAreDestroyedAndOthersStay)
{
    // The dialogs differ only in title and window name. The weak references turn null when their
    // window is deleted, so they can be tested safely afterwards.
    wxWeakRef<wxDialog> autohide(new wxDialog(nullptr, wxID_ANY, "a", wxDefaultPosition, wxDefaultSize,
                                              wxDEFAULT_DIALOG_STYLE, "autohide_dialog"));
    wxWeakRef<wxDialog> other(new wxDialog(nullptr, wxID_ANY, "b", wxDefaultPosition, wxDefaultSize,
                                           wxDEFAULT_DIALOG_STYLE, "dialog"));
    autohide->Show();
    other->Show();
    HideAutohideDialogs();
    testgui::ProcessPendingEvents();
    EXPECT_FALSE(autohide);
    EXPECT_TRUE(other);
}

TEST_F(WindowServicesGui, TextInputDialogSelectsItsWholeDefaultText)
{
    TextInputDialog dialog("Name of the experiment:", "Experiment 1");
    EXPECT_EQ(dialog.GetTitle(), "Tessarune");
    EXPECT_EQ(dialog.GetValue(), "Experiment 1");
    wxTextCtrl* text = nullptr;
    for (wxWindow* child : dialog.GetChildren()) {
        if (auto* t = dynamic_cast<wxTextCtrl*>(child))
            text = t;
    }
    ASSERT_NE(text, nullptr);
    long from = -1;
    long to = -1;
    text->GetSelection(&from, &to);
    // The selection runs from 0 to 12, the length of "Experiment 1".
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 12);
}

TEST_F(WindowServicesGui, GreyMaskAndStandardFont)
{
    wxBitmap bitmap(8, 8, 24);
    {
        // The inner block ends the memory DC, which releases the bitmap before SetGreyMask works
        // on it.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(wxColour(192, 192, 192)));
        dc.Clear();
    }
    EXPECT_NE(SetGreyMask(bitmap).GetMask(), nullptr);

    auto* frame = new wxFrame(nullptr, wxID_ANY, "f");
    auto* button = new wxButton(frame, wxID_ANY, "b");
    // The window passed in is returned, so the call can wrap a creation.
    EXPECT_EQ(SetStandardFont(button), button);
    EXPECT_EQ(button->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(button->GetFont().GetPointSize(), 10);
    EXPECT_EQ(window_constants::SpotLabelFont().GetPointSize(), 8);
    EXPECT_EQ(window_constants::StandardItalicFont().GetStyle(), wxFONTSTYLE_ITALIC);
}

TEST_F(WindowServicesGui, CloseCommandAsksTheWindowToClose)
{
    wxWeakRef<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, "f"));
    BindCloseWindowCommand(*frame, 1901);
    frame->Show();
    testgui::SendMenuCommand(*frame, 1901);
    testgui::ProcessPendingEvents();
    // The menu command closes the frame, and wx's default close handling destroys it, which
    // empties the weak reference.
    EXPECT_FALSE(frame);
}

}  // namespace
