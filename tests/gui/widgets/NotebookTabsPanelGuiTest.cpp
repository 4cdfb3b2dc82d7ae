// The notebook whose "TV" tool goes back to the page shown before.
#include "gui/widgets/NotebookTabsPanel.h"

#include "tests/support/GuiTestSupport.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>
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

    // What the window shows in `rect` (client coordinates), children drawn
    // over it included.
    static wxImage Grab(wxWindow& window, const wxRect& rect)
    {
        testgui::Settle(window);
        wxBitmap shot(rect.width, rect.height, 24);
        {
            wxClientDC client(&window);
            wxMemoryDC memory(shot);
            memory.Blit(0, 0, rect.width, rect.height, &client, rect.x, rect.y);
        }
        return shot.ConvertToImage();
    }

    // Pixels of `a` at least `by` levels darker than in `b` (sum of red,
    // green and blue).
    static int DarkerPixels(const wxImage& a, const wxImage& b, int by)
    {
        int count = 0;
        for (int y = 0; y < a.GetHeight(); ++y)
            for (int x = 0; x < a.GetWidth(); ++x) {
                const int inA = a.GetRed(x, y) + a.GetGreen(x, y) + a.GetBlue(x, y);
                const int inB = b.GetRed(x, y) + b.GetGreen(x, y) + b.GetBlue(x, y);
                if (inB - inA >= by)
                    ++count;
            }
        return count;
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

// Regression: GTK never drew the tool while it was a child of the notebook
// that is not a page, although it counted as shown.
TEST_F(NotebookTabsPanelGui, TheToolIsDrawnOverTheTabRowAndAClickThereGoesBack)
{
    NotebookTabsPanel& book = Book(4, "p%d");
    wxWindow& frame = *book.GetParent();
    EXPECT_EQ(book.GetSize(), frame.GetClientSize()) << "the notebook still fills its frame";
    book.SetSelection(2);
    testgui::ProcessPendingEvents();
    wxPanel* tool = book.GetToolPanel();
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(tool->IsShown());
    const wxRect place = tool->GetRect();
    EXPECT_EQ(place.GetPosition(), book.GetPosition() + book.GetToolPlace());

    testgui::SaveScreenshot(frame, "notebook-tabs-back-tool-drawn");
    const wxImage shown = Grab(frame, place);
    tool->Hide();
    const wxImage bare = Grab(frame, place);
    tool->Show();
    // The tool's dark arrow, not just a plain patch over the tab row.
    EXPECT_GE(DarkerPixels(shown, bare, 120), 5);

    // A real click at the tool's place, through the X server.
    wxUIActionSimulator mouse;
    mouse.MouseMove(tool->ClientToScreen(wxPoint(place.width / 2, place.height / 2)));
    testgui::Settle(frame);
    mouse.MouseClick();
    testgui::Settle(frame);
    EXPECT_EQ(book.GetSelection(), 0);
    mouse.MouseClick();
    testgui::Settle(frame);
    EXPECT_EQ(book.GetSelection(), 2);
}

TEST_F(NotebookTabsPanelGui, TheToolFollowsTheNotebookInItsParentAndHidesWithIt)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "book", wxDefaultPosition, wxSize(500, 300));
    auto* panel = new wxPanel(frame);
    auto* above = new wxPanel(panel, wxID_ANY, wxDefaultPosition, wxSize(-1, 40));
    auto* book = new NotebookTabsPanel(panel, wxID_ANY, 0);
    for (int i = 0; i < 3; ++i)
        book->AddPage(new wxPanel(book), wxString::Format("p%d", i), i == 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(above, 0, wxEXPAND);
    sizer->Add(book, 1, wxEXPAND | wxLEFT, 30);
    panel->SetSizer(sizer);
    frame->Show();
    frame->SendSizeEvent();
    Settle();

    wxPanel* tool = book->GetToolPanel();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetParent(), panel);
    EXPECT_TRUE(tool->IsShown());
    EXPECT_EQ(tool->GetPosition(), book->GetPosition() + book->GetToolPlace());
    EXPECT_EQ(book->GetPosition(), wxPoint(30, 40));

    // Moved without a change of size.
    const wxSize size = book->GetSize();
    book->Move(10, 40);
    Settle();
    EXPECT_EQ(book->GetSize(), size);
    EXPECT_EQ(book->GetPosition(), wxPoint(10, 40));
    EXPECT_EQ(tool->GetPosition(), book->GetPosition() + book->GetToolPlace());

    book->Hide();
    Settle();
    EXPECT_FALSE(tool->IsShown());
    book->Show();
    Settle();
    EXPECT_TRUE(tool->IsShown());
    testgui::SaveScreenshot(*frame, "notebook-tabs-back-tool-in-panel");

    book->Destroy();
    Settle();
    EXPECT_EQ(panel->GetChildren().size(), 1u) << "the tool went with the notebook";
}

TEST_F(NotebookTabsPanelGui, ARowOfTabsReachingTheCornerHidesTheTool)
{
    NotebookTabsPanel& book = Book(8, "a rather long page title %d", 400);
    EXPECT_FALSE(book.GetToolPanel()->IsShown());
    testgui::SaveScreenshot(*book.GetParent(), "notebook-tabs-full-row");
}

}  // namespace
