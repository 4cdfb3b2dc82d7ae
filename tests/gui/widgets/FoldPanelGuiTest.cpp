/*
 * Tests the fold panel with real child windows: folding by button, centring, printing and
 * painting, plus the bitmap of the gradient table. Chart is both a wx window and a DrawableView,
 * so the panel can move, hide and draw it through that interface while the tests read the outcome
 * from the window. Charts are added in order, and the shrink buttons and caption plates are then
 * reached by the same index. The expected positions follow from the heights, the 6 pixels added to
 * an open section and the 16 of a folded one.
 */
#include "gui/widgets/DrawableView.h"
#include "gui/widgets/FoldPanel.h"
#include "gui/widgets/GradientTable.h"

#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestEnv.h"

#include <fstream>
#include <iterator>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dcsvg.h>
#include <wx/frame.h>
#include <wx/panel.h>

namespace {

// A chart panel as the comparison views make them: a child window of the
// fold panel that draws a framed title.
class Chart : public wxPanel, public DrawableView {
public:
    Chart(wxWindow* parent, const wxString& title, wxSize size)
        : wxPanel(parent, wxID_ANY, wxDefaultPosition, size), title_(title), size_(size)
    {
    }

    void MoveView(const wxPoint& position) override { Move(position); }
    wxPoint ViewPosition() const override { return GetPosition(); }
    wxString ViewTitle() const override { return title_; }
    wxSize ViewSize() const override { return size_; }
    void HideView(bool hide) override
    {
        Show(!hide);
        // The parent is repainted as well, because hiding the chart uncovers an area that belongs
        // to the panel.
        GetParent()->Refresh();
    }
    bool DrawView(wxDC& dc, const wxPoint& origin) override
    {
        dc.DrawRectangle(origin, size_);
        dc.DrawText(title_, origin + wxPoint(4, 4));
        drawnAt = origin;
        return true;
    }

    // Holds the origin of the last drawing. (-1, -1) means not drawn, which tells a skipped chart
    // from one drawn at (0, 0).
    wxPoint drawnAt{-1, -1};

private:
    wxString title_;
    wxSize size_;
};

class FoldPanelGui : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        frame_ = new wxFrame(nullptr, wxID_ANY, "fold", wxDefaultPosition, wxSize(600, 500));
        // The panel is a child of the frame and the charts are children of the panel, so
        // destroying the top-level windows in TearDown() frees them all.
        panel_ = new FoldPanel(frame_);
        frame_->Show();
    }

    void TearDown() override
    {
        testgui::DestroyTopLevelWindows();
        GuiTest::TearDown();
    }

    Chart* AddChart(const wxString& title, int width, int height)
    {
        auto* chart = new Chart(panel_, title, wxSize(width, height));
        panel_->AddSection(*chart);
        return chart;
    }

    wxFrame* frame_ = nullptr;
    FoldPanel* panel_ = nullptr;
};

TEST_F(FoldPanelGui, FoldingTheFirstSectionMovesTheOthersUpAndUnfoldingRestoresThem)
{
    Chart* a = AddChart("A", 200, 100);
    Chart* b = AddChart("B", 200, 80);
    Chart* c = AddChart("C", 200, 60);
    const int bTop = b->GetPosition().y;
    const int cTop = c->GetPosition().y;
    EXPECT_EQ(a->GetPosition().y, 3);
    EXPECT_EQ(bTop, 3 + 106);
    // Kept by value, because the button itself moves when the first section is folded.
    const wxPoint bButton = panel_->ShrinkButton(1)->GetPosition();

    testgui::Click(*panel_->ShrinkButton(0));
    EXPECT_FALSE(panel_->IsExpanded(0));
    EXPECT_FALSE(a->IsShown());
    EXPECT_TRUE(panel_->CaptionPlate(0)->IsShown());
    EXPECT_EQ(panel_->CaptionPlate(0)->GetLabel(), "A");
    // The first section took 106 pixels and its plate takes 16, so everything below it moves up by
    // 90, the buttons included.
    EXPECT_EQ(b->GetPosition().y, bTop - 90);
    EXPECT_EQ(c->GetPosition().y, cTop - 90);
    EXPECT_EQ(panel_->ShrinkButton(1)->GetPosition(), bButton - wxPoint(0, 90));
    // The folded section no longer counts towards the content, although its plate still takes up
    // room on screen.
    EXPECT_EQ(panel_->GetContentSize(), wxSize(200, 86 + 66));

    testgui::Click(*panel_->ShrinkButton(0));
    EXPECT_TRUE(panel_->IsExpanded(0));
    EXPECT_TRUE(a->IsShown());
    EXPECT_FALSE(panel_->CaptionPlate(0)->IsShown());
    EXPECT_EQ(b->GetPosition().y, bTop);
    EXPECT_EQ(c->GetPosition().y, cTop);
}

// Regression: the buttons once carried ids 12345 + i and 12360 + i, so the
// 16th shrink button had the id of the first caption plate.
TEST_F(FoldPanelGui, TheSeventeenthShrinkButtonFoldsItsOwnSection)
{
    for (int i = 0; i < 17; ++i)
        AddChart(wxString::Format("S%d", i), 100, 20);
    // Index 15 is the 16th button. The plate clicked next belongs to a section that is open, so
    // that click must change nothing; with a shared id, either click could have reached the wrong
    // section.
    testgui::Click(*panel_->ShrinkButton(15));
    testgui::Click(*panel_->CaptionPlate(0));
    for (std::size_t i = 0; i < 17; ++i)
        EXPECT_EQ(panel_->IsExpanded(i), i != 15) << i;
}

TEST_F(FoldPanelGui, ANarrowPanelPutsWideSectionsAtTheMargin)
{
    Chart* wide = AddChart("wide", 500, 50);
    Chart* small = AddChart("small", 100, 50);
    // Both sizes are set and the events handled, so that the panel has laid itself out for the
    // narrow width before positions are read.
    frame_->SetClientSize(300, 400);
    panel_->SetSize(frame_->GetClientSize());
    testgui::ProcessPendingEvents();
    // The plates span the width the panel laid itself out for.
    const int width = panel_->CaptionPlate(1)->GetSize().x + 20;
    EXPECT_LE(width, 300);
    EXPECT_EQ(wide->GetPosition().x, 20);
    // With a width of 300 the slack is 180, and half of it added to the margin puts the small
    // chart at 110. The wide chart has no slack and stays at 20.
    EXPECT_EQ(small->GetPosition().x, 20 + (width - 100 - 20) / 2);
}

TEST_F(FoldPanelGui, PrintingDrawsTheOpenSectionsIntoAnSvgPage)
{
    Chart* a = AddChart("Volume chart", 300, 100);
    Chart* b = AddChart("Folded chart", 100, 80);
    Chart* c = AddChart("Ratio chart", 100, 60);
    testgui::Click(*panel_->ShrinkButton(1));
    testenv::TempDir dir;
    const auto path = dir / "page.svg";
    {
        // The device has to be destroyed at the end of this block before the file is read, since
        // closing the SVG is part of its destructor.
        wxSVGFileDC dc(wxString::FromUTF8(path.string()), 600, 800);
        panel_->DrawSections(dc);
    }
    // On the page the sections start at the top without the gap of 3 used on screen. The third
    // follows the first directly at 100 + 6, and its x is (300 - 100) / 2, as the folded one takes
    // no room.
    EXPECT_EQ(a->drawnAt, wxPoint(0, 0));
    EXPECT_EQ(b->drawnAt, wxPoint(-1, -1)) << "a folded section is not printed";
    EXPECT_EQ(c->drawnAt, wxPoint(100, 106)) << "centred in the content width";
    std::ifstream in(path);
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(svg.find("Volume chart"), std::string::npos);
    EXPECT_NE(svg.find("Ratio chart"), std::string::npos);
    EXPECT_EQ(svg.find("Folded chart"), std::string::npos);

    // A memory device without a bitmap cannot be drawn on. The mark is reset first, so that it
    // shows whether the panel tried anyway.
    wxMemoryDC unusable;
    a->drawnAt = {-1, -1};
    panel_->DrawSections(unusable);
    EXPECT_EQ(a->drawnAt, wxPoint(-1, -1));
}

TEST_F(FoldPanelGui, TheMarginIsPaintedWithoutTrouble)
{
    AddChart("A", 200, 100);
    panel_->Refresh();
    // Update() paints at once, so the paint handler runs inside the test and not at some later
    // event.
    panel_->Update();
    EXPECT_EQ(FoldPanel::MarginColour(), wxColour(209, 239, 245));
}

TEST_F(FoldPanelGui, GradientBitmapShowsTheTable)
{
    GradientTable table(12, 7);
    const wxBitmap bitmap = table.GetBitmap();
    ASSERT_TRUE(bitmap.IsOk());
    EXPECT_EQ(bitmap.GetWidth(), 12);
    EXPECT_EQ(bitmap.GetHeight(), 7);
    const wxImage image = bitmap.ConvertToImage();
    EXPECT_EQ(wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0)), table.GetColour(0, 0));
    // The last pixel is checked too, because swapped columns and rows or a bitmap one pixel short
    // would not show at (0, 0).
    EXPECT_EQ(wxColour(image.GetRed(11, 6), image.GetGreen(11, 6), image.GetBlue(11, 6)), table.GetColour(11, 6));
}

}  // namespace
