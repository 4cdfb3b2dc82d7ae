#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <gtest/gtest.h>

class wxDialog;
class wxListCtrl;
class wxWindow;

namespace testgui {

// Initialises wxWidgets once for the process (GTK needs a display: tools/test
// runs Xvfb). Returns false when that is not possible.
bool EnsureWx();

// Lets pending events run, the way the event loop would between two user
// actions.
void ProcessPendingEvents();

// What a test does with a modal dialog that is about to show: return the id
// that ShowModal is to give back without showing the dialog, or wxID_NONE to
// let it run modally, after arranging (with CallAfter) something that ends
// it. A dialog left running ends after a minute with wxID_ABORT and fails the
// test.
using ModalAnswer = std::function<int(wxDialog& dialog)>;

// Queues the answer for the next modal dialog (message boxes included). A
// modal dialog that finds no queued answer fails the running test and gets
// wxID_CANCEL, so no test ever blocks on one.
void ExpectModal(ModalAnswer answer);

// An answer that lets the dialog run modally and then, from inside its modal
// loop, does `action` (which must end the dialog, for example by a click).
ModalAnswer RunModalThen(std::function<void(wxDialog&)> action);

// Answers the next modal dialog with `id` without showing it, and records
// the dialog's description (DescribeDialog) in `seen` when given.
void AnswerNextModal(int id, std::string* seen = nullptr);

// Queued answers that no dialog used yet; and clearing them.
std::size_t UnusedModalAnswers();
void ClearModalAnswers();

// "title: message" of a message box, the message of a folder chooser, the
// title of any other dialog.
std::string DescribeDialog(wxDialog& dialog);

// Destroys every top-level window and lets the deletions happen.
void DestroyTopLevelWindows();

// Presses a button (the click event goes to the button and up to its
// dialog, as a real click's does).
void Click(wxWindow& button);

// Sends a mouse event of `type` (wxEVT_MOTION, wxEVT_LEFT_DOWN, ...) at the
// client position (x, y) to the window.
void SendMouse(wxWindow& window, int type, int x, int y);

// Sends the menu command `id` to the window, as its menu bar would.
void SendMenuCommand(wxWindow& window, int id);

// Selects one row of a list control as a click does: the row's state and the
// item-selected event to the list's handlers.
void SelectListRow(wxListCtrl& list, long row);

// Lets GTK size and paint the window: it does so from its main loop, which
// runs only while an event loop is active (one is made when none is).
void Settle(wxWindow& window);

// Saves a picture of the window as <TESSARUNE_TEST_OUTPUT>/<name>.png (the
// folder tools/test names for the test report), after letting it paint;
// false, and nothing saved, when the variable is not set or the file cannot
// be written.
bool SaveScreenshot(wxWindow& window, const std::string& name);

// One line per shown window that is smaller than the toolkit's minimum size
// for it ("wxNotebook 'notebook' 40x12 < 52x30 in wxPanel 'panel' < ..."), the
// windows GTK logs sizing criticals about; empty when there is none.
std::string DescribeUndersizedWindows();

// The text GTK shows in a label, a button's label or a notebook tab label
// (the window's own widget or the first label inside it): what a user reads,
// after mnemonic markers are taken out. Empty when there is no label.
std::string DisplayedText(wxWindow& window);
// The text GTK shows on the tab of page `page` of a notebook.
std::string DisplayedTabText(wxWindow& notebook, int page);
// Whether GTK shows the tab of page `page`: a notebook too narrow for its
// tabs scrolls some of them out of view.
bool TabShown(wxWindow& notebook, int page);

// Installs the modal-dialog guard (GuiTest does this in SetUp).
void InstallModalGuard();

}  // namespace testgui

// Base of every GUI test suite; suite names end in "Gui" so that CTest runs
// them under the gui label only. A modal dialog that the test did not expect
// fails it instead of blocking; expected ones are queued with ExpectModal.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testgui::EnsureWx())
            GTEST_FAIL() << "wxWidgets could not start: is DISPLAY set (tools/test starts Xvfb)?";
        testgui::InstallModalGuard();
        testgui::ClearModalAnswers();
    }

    void TearDown() override
    {
        EXPECT_EQ(testgui::UnusedModalAnswers(), 0u) << "an expected modal dialog never showed";
        testgui::ClearModalAnswers();
    }
};
