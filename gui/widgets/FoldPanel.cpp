/*
 * Stacks chart views in a scrolled window, each with a shrink button in the left margin and a
 * plate that stands in for it while folded. The entries of sections_ run from top to bottom:
 * adding appends at a computed top, and a toggle flips one entry and shifts those after it.
 * Resizing recentres the views, while drawing to a given DC lays out the expanded ones afresh,
 * independent of their screen positions.
 */
#include "gui/widgets/FoldPanel.h"

#include "gui/widgets/DrawableView.h"
#include "gui/widgets/WidgetBitmaps.h"

#include <algorithm>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

using namespace fold_layout;

namespace {

constexpr int kShrinkButtonWidth = 19;

// The margin has room for a 19 x 16 button only, less than the padding and
// minimum size GTK's theme puts around a button's content. The shrink button
// keeps its frame but drops the padding, so its 11 x 11 bitmap fits and GTK
// never lays its content out at a negative width.
class FittedShrinkButton : public wxBitmapButton {
public:
    FittedShrinkButton(wxWindow* parent, const wxPoint& at)
        : wxBitmapButton(parent, wxID_ANY, widget_bitmaps::Shrink(), at, wxSize(kShrinkButtonWidth, kFoldedHeight),
                         wxBU_AUTODRAW, wxDefaultValidator, "button")
    {
        GTKApplyCssStyle("* { padding: 0; margin: 0; border-width: 1px; min-width: 0; min-height: 0; }");
    }
};

}  // namespace

FoldPanel::FoldPanel(wxWindow* parent)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxHSCROLL | wxVSCROLL | wxBORDER_SUNKEN, "panel")
{
    Bind(wxEVT_SIZE, &FoldPanel::OnSize, this);
    Bind(wxEVT_PAINT, &FoldPanel::OnPaint, this);
}

const wxColour& FoldPanel::MarginColour()
{
    static const wxColour colour(209, 239, 245);
    return colour;
}

std::vector<Section> FoldPanel::LayoutSections() const
{
    std::vector<Section> out;
    out.reserve(sections_.size());
    for (const Entry& e : sections_) {
        // Asked of the view on each call, folded or not, so a folded view must still report its
        // open size.
        const wxSize size = e.view->ViewSize();
        out.push_back({size.x, size.y, e.expanded});
    }
    return out;
}

void FoldPanel::AddSection(DrawableView& view)
{
    // Computed before the entry is appended, so it covers only the sections above. The view sits
    // at y and both buttons 3 pixels higher: the first section gets y 3 and buttons at 0.
    const int y = TopOfNextSection(LayoutSections());
    const wxSize size = view.ViewSize();

    // The buttons are told apart by the object that sends the click, not by
    // a range of ids (ranges of neighbouring sections would overlap).
    auto* plate = new wxButton(this, wxID_ANY, view.ViewTitle(), wxPoint(kMargin, y - kGap),
                               wxSize(size.x, kFoldedHeight), 0, wxDefaultValidator, "button");
    plate->Hide();
    plate->Bind(wxEVT_BUTTON, &FoldPanel::OnPlateClicked, this);

    view.MoveView(wxPoint(kMargin, y));

    wxBitmapButton* shrink = new FittedShrinkButton(this, wxPoint(0, y - kGap));
    shrink->Bind(wxEVT_BUTTON, &FoldPanel::OnShrinkClicked, this);

    // Only the view's address is kept, so the view must outlive its use here.
    sections_.push_back({&view, shrink, plate, true});
    UpdateScrollArea();
}

wxSize FoldPanel::GetContentSize() const
{
    const Size size = ContentSize(LayoutSections());
    return {size.width, size.height};
}

void FoldPanel::DrawSections(wxDC& dc)
{
    if (!dc.IsOk())
        return;
    dc.StartPage();
    DrawSectionsOnPage(dc);
    dc.EndPage();
}

void FoldPanel::DrawSectionsOnPage(wxDC& dc)
{
    if (!dc.IsOk())
        return;
    const int contentWidth = GetContentSize().x;
    int y = 0;
    for (const Entry& e : sections_) {
        if (!e.expanded)
            continue;
        const wxSize size = e.view->ViewSize();
        // A view that draws nothing takes no height, so the next one starts at the same y. With a
        // content width of 400, a view 300 wide starts at x 50.
        if (e.view->DrawView(dc, wxPoint((contentWidth - size.x) / 2, y)))
            y += size.y + 2 * kGap;
    }
}

void FoldPanel::UpdateScrollArea()
{
    const Size area = ScrollArea(LayoutSections());
    // One pixel per scroll unit lets the pixel sizes serve as unit counts; the last two zeros
    // return the panel to its origin.
    SetScrollbars(1, 1, area.width, area.height, 0, 0);
}

void FoldPanel::ToggleSection(std::size_t index)
{
    Entry& e = sections_.at(index);
    const bool wasExpanded = e.expanded;
    e.plate->SetLabel(e.view->ViewTitle());
    e.plate->Show(wasExpanded);
    e.view->HideView(wasExpanded);
    e.expanded = !wasExpanded;

    e.shrink->SetBitmapLabel(e.expanded ? widget_bitmaps::Shrink() : widget_bitmaps::Expand());
    e.shrink->Refresh();
    SetFocus();  // the button drops its focus frame

    // Needs the new state, set above. Folding a view 200 high gives -190; the shift is relative,
    // so it holds at any scroll position.
    const int shift = ToggleShift(e.view->ViewSize().y, e.expanded);
    for (std::size_t j = index + 1; j < sections_.size(); ++j) {
        Entry& below = sections_[j];
        const wxPoint at = below.view->ViewPosition();
        below.view->MoveView(wxPoint(at.x, at.y + shift));
        below.shrink->Move(below.shrink->GetPosition() + wxPoint(0, shift));
        below.plate->Move(below.plate->GetPosition() + wxPoint(0, shift));
        // Keeps the view's own state, but makes it ask for a repaint after the move.
        below.view->HideView(!below.expanded);
        if (!below.expanded)
            below.plate->Refresh();
    }
    // The scroll area stays: it already counts every section as open.
}

void FoldPanel::OnShrinkClicked(wxCommandEvent& event)
{
    const auto* sender = event.GetEventObject();
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        if (sections_[i].shrink == sender) {
            ToggleSection(i);
            return;
        }
    }
}

void FoldPanel::OnPlateClicked(wxCommandEvent&) { SetFocus(); }

void FoldPanel::OnSize(wxSizeEvent& event)
{
    // The x set below is an absolute client coordinate, right only while the panel is scrolled to
    // its origin.
    Scroll(0, 0);
    event.Skip();
    UpdateScrollArea();
    const int width = GetClientSize().x;
    for (Entry& e : sections_) {
        const wxPoint at = e.view->ViewPosition();
        e.view->MoveView(wxPoint(CentredLeft(width, e.view->ViewSize().x), at.y));
        const wxPoint plateAt = e.plate->GetPosition();
        e.plate->SetSize(plateAt.x, plateAt.y, width - kMargin, kFoldedHeight);
    }
}

void FoldPanel::OnPaint(wxPaintEvent&)
{
    // Created before the early returns because a paint handler must always make a wxPaintDC.
    wxPaintDC dc(this);
    const int x0 = CalcUnscrolledPosition(wxPoint(0, 0)).x;
    const wxSize client = GetClientSize();
    if (x0 >= kMargin)
        return;
    // Scrolled right by 5, the visible strip is 15 pixels wide.
    const int width = std::min(kMargin - x0, client.x);
    if (width <= 0 || client.y <= 0)
        return;
    if (!marginCache_.IsOk() || marginCache_.GetWidth() != width || marginCache_.GetHeight() != client.y)
        marginCache_.Create(width, client.y);
    wxMemoryDC memory(marginCache_);
    memory.SetBackground(wxBrush(MarginColour()));
    memory.Clear();
    dc.Blit(0, 0, width, client.y, &memory, 0, 0);
}
