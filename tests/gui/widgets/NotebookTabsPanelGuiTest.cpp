// The notebook whose "TV" tool goes back to the page shown before.
#include "gui/widgets/NotebookTabsPanel.h"

#include "tests/support/GuiTestSupport.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/utils.h>

namespace {

class NotebookTabsPanelGui : public GuiTest {
protected:
    void TearDown() override
    {
        testgui::DestroyTopLevelWindows();
        GuiTest::TearDown();
    }

    NotebookTabsPanel& Book(int pages, const wxString& label, int width = 500)
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "book", wxDefaultPosition, wxSize(width, 300));
        auto* book = new NotebookTabsPanel(frame, wxID_ANY, 0);
        for (int i = 0; i < pages; ++i)
            book->AddPage(new wxPanel(book), wxString::Format(label, i), i == 0);
        frame->Show();
        frame->SendSizeEvent();
        Settle();
        return *book;
    }

    // GTK places the tabs on its own time; the tab strip is checked again
    // once they have their places.
    static void Settle()
    {
        for (int i = 0; i < 20; ++i) {
            testgui::ProcessPendingEvents();
            wxMilliSleep(10);
        }
    }

    static void PressBack(NotebookTabsPanel& book)
    {
        wxCommandEvent tool(wxEVT_TOOL, NotebookTabsPanel::kBackCommand);
        book.GetEventHandler()->ProcessEvent(tool);
        testgui::ProcessPendingEvents();
    }
};

TEST_F(NotebookTabsPanelGui, TheBackToolReturnsToThePageShownBeforeAndBackAgain)
{
    NotebookTabsPanel& book = Book(4, "p%d");
    EXPECT_EQ(book.GetSelection(), 0);
    book.ChangeSelection(0);
    book.SetSelection(2);
    testgui::ProcessPendingEvents();
    PressBack(book);
    EXPECT_EQ(book.GetSelection(), 0);
    PressBack(book);
    EXPECT_EQ(book.GetSelection(), 2);
    // Short tabs leave the corner free: the tool shows there, 17 x 15
    // pixels, 20 pixels from the right edge.
    ASSERT_NE(book.GetToolPanel(), nullptr);
    EXPECT_TRUE(book.GetToolPanel()->IsShown());
    EXPECT_EQ(book.GetToolPanel()->GetSize(), wxSize(17, 15));
    EXPECT_EQ(book.GetToolPanel()->GetPosition().x, book.GetClientSize().x - 20);
    testgui::SaveScreenshot(*book.GetParent(), "notebook-tabs-back-tool");
}

TEST_F(NotebookTabsPanelGui, ARowOfTabsReachingTheCornerHidesTheTool)
{
    NotebookTabsPanel& book = Book(8, "a rather long page title %d", 400);
    EXPECT_FALSE(book.GetToolPanel()->IsShown());
    testgui::SaveScreenshot(*book.GetParent(), "notebook-tabs-full-row");
}

}  // namespace
