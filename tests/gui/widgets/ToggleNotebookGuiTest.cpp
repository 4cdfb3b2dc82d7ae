// The notebook that TAB switches back to the page shown before.
#include "gui/widgets/ToggleNotebook.h"

#include "tests/support/GuiTestSupport.h"

#include <wx/frame.h>
#include <wx/panel.h>

namespace {

class ToggleNotebookGui : public GuiTest {
protected:
    void TearDown() override
    {
        testgui::DestroyTopLevelWindows();
        GuiTest::TearDown();
    }

    // The frame owns the book, so the reference holds until TearDown destroys the top-level
    // windows. Page 0 is the one selected at the start.
    ToggleNotebook& Book(long style, int pages)
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "book", wxDefaultPosition, wxSize(400, 300));
        auto* book = new ToggleNotebook(frame, style);
        for (int i = 0; i < pages; ++i)
            book->AddPage(new wxPanel(book), wxString::Format("page %d", i), i == 0);
        frame->Show();
        testgui::ProcessPendingEvents();
        return *book;
    }

    static void PressTab(ToggleNotebook& book) { testgui::SendMenuCommand(book, ToggleNotebook::kToggleCommand); }
};

TEST_F(ToggleNotebookGui, TabReturnsToThePageShownBeforeAndBackAgain)
{
    ToggleNotebook& book = Book(0, 4);
    // The selection goes 0, 3, 1, so the page before is 3. The first TAB shows 3 and makes 1 the
    // page before, which the second TAB brings back.
    book.SetSelection(3);
    book.SetSelection(1);
    PressTab(book);
    EXPECT_EQ(book.GetSelection(), 3);
    PressTab(book);
    EXPECT_EQ(book.GetSelection(), 1);
}

TEST_F(ToggleNotebookGui, APreviousPageThatIsGoneGivesTheLastPageAndNoPagesNothing)
{
    ToggleNotebook& book = Book(wxNB_BOTTOM, 4);
    book.SetSelection(3);
    book.SetSelection(0);
    // Page 3 is the one shown before page 0. Deleting 3 and then 2 leaves indexes 0 and 1, so the
    // toggle has to settle for 1.
    book.DeletePage(3);
    book.DeletePage(2);
    PressTab(book);
    EXPECT_EQ(book.GetSelection(), 1) << "the last page";
    EXPECT_FALSE(book.GetButtonPanel()->IsShown()) << "tabs at the bottom leave no room for the button";

    ToggleNotebook& empty = Book(0, 0);
    PressTab(empty);
    EXPECT_EQ(empty.GetSelection(), wxNOT_FOUND);
}

}  // namespace
