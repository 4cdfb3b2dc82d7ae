// SmallestHeight and NotebookChromeHeight against what GTK really does: the
// tab row GTK gives a notebook's pages, and a window laid out at its
// smallest height, in which no control is below GTK's minimum and GTK logs
// nothing.
#include "gui/SmallestHeight.h"

#include "gui/FirstLayout.h"

#include "tests/support/GtkLogWatch.h"
#include "tests/support/GuiTestSupport.h"

#include <string>

#include <wx/artprov.h>
#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/tglbtn.h>
#include <wx/toolbar.h>

namespace {

class SmallestHeightGui : public GuiTest {
protected:
    void TearDown() override
    {
        testgui::DestroyTopLevelWindows();
        GuiTest::TearDown();
    }

    // A frame to build in; ShowAt lays it out at its client size before
    // GTK first allocates it.
    wxFrame& MakeFrame() { return *new wxFrame(nullptr, wxID_ANY, "smallest height"); }

    static void ShowAt(wxFrame& frame, const wxSize& client)
    {
        frame.SetClientSize(client);
        // The frame's one child, with the pages of its notebooks.
        LayOutAtSize(*frame.GetChildren().front(), frame.GetClientSize());
        frame.Show();
        testgui::Settle(frame);
    }
};

// A gel view's parts: a window with both scroll bars above a tool bar.
wxPanel* MakeView(wxWindow* parent)
{
    auto* view = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER);
    auto* canvas = new wxScrolledWindow(view, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL);
    canvas->SetVirtualSize(2000, 2000);
    canvas->SetScrollRate(1, 1);
    auto* tools = new wxToolBar(view, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
    tools->AddTool(1, "", wxArtProvider::GetBitmap(wxART_GO_BACK, wxART_TOOLBAR, wxSize(16, 16)), "Back");
    tools->Realize();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(canvas, 1, wxEXPAND);
    sizer->Add(tools, 0, wxEXPAND);
    view->SetSizer(sizer);
    return view;
}

TEST_F(SmallestHeightGui, TheChromeOfANotebookIsTheRoomGtkLeavesAboveOrBelowItsPages)
{
    struct Row {
        const char* name;
        long style;
        bool images;
    };
    const Row rows[] = {
        {"tabs at the top", 0, false},
        {"tabs at the bottom", wxNB_BOTTOM, false},
        {"tabs at the bottom with 10 x 10 images", wxNB_BOTTOM, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        wxFrame& frame = MakeFrame();
        auto* book = new wxNotebook(&frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, row.style);
        wxImageList images(10, 10);
        if (row.images) {
            images.Add(wxArtProvider::GetBitmap(wxART_GO_BACK, wxART_OTHER, wxSize(10, 10)));
            book->SetImageList(&images);
        }
        auto* page = new wxPanel(book);
        book->AddPage(page, "ctl1", true, row.images ? 0 : -1);
        book->AddPage(new wxPanel(book), "trt1", false, row.images ? 0 : -1);
        ShowAt(frame, wxSize(400, 300));
        ASSERT_GT(page->GetSize().y, 0);
        EXPECT_EQ(NotebookChromeHeight(*book), book->GetSize().y - page->GetSize().y);
        book->SetImageList(nullptr);
        frame.Destroy();
        testgui::ProcessPendingEvents();
    }
}

TEST_F(SmallestHeightGui, AWindowLaidOutAtItsSmallestHeightLeavesEveryControlItsMinimum)
{
    // The zoom view's shape: a caption button above a notebook (tabs at the
    // top) whose page is a notebook (tabs at the bottom) of views, in an
    // unsplit splitter, with a border around it.
    wxFrame& frame = MakeFrame();
    auto* panel = new wxPanel(&frame);
    auto* splitter = new wxSplitterWindow(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    auto* outer = new wxNotebook(splitter, wxID_ANY);
    splitter->Initialize(outer);
    auto* caption = new wxToggleButton(panel, wxID_ANY, "caption");
    auto* inner = new wxNotebook(outer, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM);
    outer->AddPage(new wxScrolledWindow(outer, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL),
                   "Grid");
    outer->AddPage(inner, "Tab", true);
    inner->AddPage(MakeView(inner), "ctl1", true);
    inner->AddPage(MakeView(inner), "ctl2");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(caption, 0, wxEXPAND | wxALL, 1);
    sizer->Add(splitter, 1, wxEXPAND | wxALL, 2);
    panel->SetSizer(sizer);
    ShowAt(frame, wxSize(500, 600));

    const int smallest = SmallestHeight(*panel);
    EXPECT_GT(smallest, caption->GetBestSize().y + 2 * NotebookChromeHeight(*outer));
    testgui::GtkLogWatch log;
    ShowAt(frame, wxSize(500, smallest));
    ASSERT_EQ(panel->GetSize().y, smallest);
    EXPECT_EQ(testgui::DescribeUndersizedWindows(), "");
    EXPECT_EQ(log.Entries().size(), 0u) << log.Summary();
    EXPECT_TRUE(testgui::SaveScreenshot(frame, "smallest-height-zoom-view-shape"));
}

TEST_F(SmallestHeightGui, ASplitterAddsItsSashAndBorderToBothPanes)
{
    wxFrame& frame = MakeFrame();
    auto* splitter = new wxSplitterWindow(&frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_BORDER);
    wxPanel* top = MakeView(splitter);
    wxPanel* bottom = MakeView(splitter);
    bottom->Hide();
    splitter->Initialize(top);
    ShowAt(frame, wxSize(400, 500));
    splitter->SplitHorizontally(top, bottom, 250);
    testgui::Settle(frame);
    EXPECT_EQ(SmallestHeight(*splitter), SmallestHeight(*top) + splitter->GetSashSize() + SmallestHeight(*bottom) +
                                             2 * splitter->GetBorderSize() +
                                             (splitter->GetSize().y - splitter->GetClientSize().y));
    splitter->Unsplit(bottom);
    EXPECT_EQ(SmallestHeight(*splitter),
              SmallestHeight(*top) + 2 * splitter->GetBorderSize() + (splitter->GetSize().y - splitter->GetClientSize().y));
}

}  // namespace
