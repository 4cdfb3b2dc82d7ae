/*
 * Draws the separators' colours as a bar and turns mouse and key input into edits of the separator
 * list, which are reported to the listener. A mouse move finds the separator under the pointer, a
 * press selects it and captures the mouse, and further moves drag it between its neighbours until
 * the button comes up. A press elsewhere picks a segment, and SetColour later colours the picked
 * side. The hover and segment members are raw pointers into separators_, so whatever replaces or
 * removes separators must clear them.
 */
#include "compare/ColourBarCtrl.h"

#include "compare/ColourBarListener.h"

#include <algorithm>

#include <wx/accel.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

namespace {

constexpr const char* kSeparatorTip = "Drag to move the separator.";
constexpr const char* kBarTip = "Double click to add new separator,\nor click to select a segment.";

void PutColumn(wxImage& image, int x, int r, int g, int b)
{
    // Columns outside the image are dropped, so Render can mark position - 1 or position + 2
    // without checking the bar's ends.
    if (x < 0 || x >= image.GetWidth())
        return;
    unsigned char* data = image.GetData();
    const int width = image.GetWidth();
    for (int y = 0; y < image.GetHeight(); ++y) {
        // wxImage stores three bytes per pixel, row by row: in an image 100 wide, column 5 of row
        // 2 starts at byte (2 * 100 + 5) * 3 = 615.
        unsigned char* p = data + (static_cast<std::size_t>(y) * width + x) * 3;
        p[0] = static_cast<unsigned char>(r);
        p[1] = static_cast<unsigned char>(g);
        p[2] = static_cast<unsigned char>(b);
    }
}

void PutColumn(wxImage& image, int x, PackedColour c)
{
    PutColumn(image, x, RedOf(c), GreenOf(c), BlueOf(c));
}

}  // namespace

ColourBarCtrl::ColourBarCtrl(wxWindow* parent, const wxPoint& position, const wxSize& size)
    : wxPanel(parent, wxID_ANY, position, size, wxBORDER_SUNKEN | wxWANTS_CHARS, "panel"), size_(size)
{
    // OnPaint covers the whole client area, so the background need not be erased first, which
    // would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    const wxSize client = GetClientSize();
    // size_.x is the width that the separator positions refer to, and OnSize scales from it. The
    // client width leaves out the sunken border.
    if (client.x > 0)
        size_ = client;
    // As an accelerator, Escape arrives as a menu command, handled by OnDeselectAll; OnKey covers
    // the key when it comes as a plain key event.
    wxAcceleratorEntry escape(wxACCEL_NORMAL, WXK_ESCAPE, kDeselectAll);
    SetAcceleratorTable(wxAcceleratorTable(1, &escape));
    SetToolTip(kBarTip);
    Bind(wxEVT_PAINT, &ColourBarCtrl::OnPaint, this);
    Bind(wxEVT_SIZE, &ColourBarCtrl::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &ColourBarCtrl::OnMouse, this);
    Bind(wxEVT_LEFT_DCLICK, &ColourBarCtrl::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &ColourBarCtrl::OnMouse, this);
    Bind(wxEVT_MOTION, &ColourBarCtrl::OnMouse, this);
    Bind(wxEVT_KEY_DOWN, &ColourBarCtrl::OnKey, this);
    Bind(wxEVT_MENU, &ColourBarCtrl::OnDeselectAll, this, kDeselectAll);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &ColourBarCtrl::OnCaptureLost, this);
}

void ColourBarCtrl::SetSeparators(ColourSeparatorList separators)
{
    separators_ = std::move(separators);
    // The old separators are gone by now, so pointers to them must not survive.
    hover_ = hoverLeft_ = hoverRight_ = nullptr;
    ForgetSegment();
    Refresh(false);
}

void ColourBarCtrl::ForgetSegment()
{
    selectedLeft_ = selectedRight_ = nullptr;
    leftSide_ = false;
}

void ColourBarCtrl::ShowHelp(const wxString& text)
{
    if (statusSink_ != nullptr)
        statusSink_->ShowHelpText(text);
}

int ColourBarCtrl::IndexOf(const ColourSeparator* separator) const
{
    for (std::size_t i = 0; i < separators_.size(); ++i)
        if (separators_[i].get() == separator)
            return static_cast<int>(i);
    return -1;
}

// Does not repaint or select; the caller does that. Pointers to other separators stay valid,
// because the list moves only the owning pointers and not the separators.
ColourSeparator* ColourBarCtrl::InsertSeparatorAt(int x)
{
    const int i = FindInsertionSegment(separators_, x);
    if (i < 0)
        return nullptr;
    const ColourSeparator& left = *separators_[static_cast<std::size_t>(i)];
    const ColourSeparator& right = *separators_[static_cast<std::size_t>(i) + 1];
    // Both sides of the new separator get the colour already shown at x. With neighbours at 100
    // and 200, x = 130 blends 30 percent of the way. FindInsertionSegment has to return a pair
    // with a positive distance, since it is the divisor.
    const PackedColour colour =
        gradientMode_ ? BlendColours((x - left.position) * 100 / (right.position - left.position), left.colourAbove,
                                     right.colourBelow)
                      : left.colourAbove;
    auto separator = std::make_unique<ColourSeparator>(x, colour, colour);
    ColourSeparator* inserted = separator.get();
    separators_.insert(separators_.begin() + i + 1, std::move(separator));
    if (listener_ != nullptr)
        listener_->SeparatorInserted(separators_, i + 1);
    return inserted;
}

int ColourBarCtrl::FindSeparatorByTag(int tag) const
{
    for (std::size_t i = 0; i < separators_.size(); ++i)
        if (separators_[i]->tag == tag)
            return static_cast<int>(i);
    return -1;
}

void ColourBarCtrl::SelectAll(bool selected)
{
    for (auto& separator : separators_)
        separator->selected = selected ? 1 : 0;
}

// Marks one separator and leaves marks on the others, so call SelectAll(false) first when just one
// may be selected. An index out of range marks nothing but still forgets the segment.
void ColourBarCtrl::SelectOnly(int index)
{
    ForgetSegment();
    leftSide_ = true;
    if (index >= 0 && static_cast<std::size_t>(index) < separators_.size())
        separators_[static_cast<std::size_t>(index)]->selected = 1;
}

bool ColourBarCtrl::HasSelection() const
{
    return std::any_of(separators_.begin(), separators_.end(), [](const auto& s) { return s->selected != 0; });
}

void ColourBarCtrl::RemoveSelected()
{
    for (std::size_t i = 0; i < separators_.size();) {
        if (separators_[i]->selected == 0) {
            ++i;
            continue;
        }
        const ColourSeparator* going = separators_[i].get();
        // All three go together, because a drag needs a separator with both neighbours; OnMouse
        // ignores drags while one is null.
        if (going == hover_ || going == hoverLeft_ || going == hoverRight_)
            hover_ = hoverLeft_ = hoverRight_ = nullptr;
        separators_.erase(separators_.begin() + static_cast<std::ptrdiff_t>(i));
        // The list is already shorter here, and `i` is where the separator stood. It is not
        // advanced, since the next separator has moved into that place.
        if (listener_ != nullptr)
            listener_->SeparatorRemoved(separators_, static_cast<int>(i));
    }
    ForgetSegment();
    Refresh(false);
}

// Clears the marks but keeps the picked segment, so SetColour still has a side to colour.
void ColourBarCtrl::DeselectAll()
{
    SelectAll(false);
    Refresh(false);
}

void ColourBarCtrl::Render(wxBitmap& bitmap)
{
    const wxSize client = GetClientSize();
    const int width = std::max(client.x, 1);
    const int height = std::max(client.y, 1);
    wxImage image(width, height, true);
    // Runs on across all segments, so the first segment is drawn from column 0 whatever its
    // position is.
    int column = 0;
    for (std::size_t i = 0; i + 1 < separators_.size(); ++i) {
        const ColourSeparator& left = *separators_[i];
        const ColourSeparator& right = *separators_[i + 1];
        const int span = right.position - left.position;
        // A span of zero or less draws nothing, which also keeps the division below from seeing
        // zero.
        for (int j = 0; j < span && column < width; ++j, ++column) {
            // The percentage is whole: at j = 50 of a span of 200 the blend is 25 percent.
            if (gradientMode_)
                PutColumn(image, column, BlendColours(j * 100 / span, left.colourAbove, right.colourBelow));
            else if (IsNoColour(left.colourAbove))
                PutColumn(image, column, column % 4 == 0 ? PackColour(255, 255, 255) : PackColour(192, 192, 192));
            else
                PutColumn(image, column, left.colourAbove);
        }
    }
    // The first and last separators bound the bar and get no line, so there is something to mark
    // only from three on.
    if (showSeparators_ && separators_.size() >= 3) {
        for (std::size_t i = 1; i + 1 < separators_.size(); ++i) {
            const ColourSeparator& s = *separators_[i];
            // White beside black stays visible on any colour; selected separators get a red column
            // on either side of the pair.
            PutColumn(image, s.position, 255, 255, 255);
            PutColumn(image, s.position + 1, 0, 0, 0);
            if (s.selected != 0) {
                PutColumn(image, s.position + 2, 255, 0, 0);
                PutColumn(image, s.position - 1, 255, 0, 0);
            }
        }
    }
    bitmap = wxBitmap(image);
}

void ColourBarCtrl::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (bitmapStale_ || !offscreen_.IsOk()) {
        bitmapStale_ = false;
    }
    Render(offscreen_);
    dc.DrawBitmap(offscreen_, 0, 0);
}

void ColourBarCtrl::OnSize(wxSizeEvent& event)
{
    const wxSize client = GetClientSize();
    // A width of zero is skipped, so size_ keeps the last real width; scaling positions to zero
    // would lose them for good.
    if (client.x != 0) {
        RescaleSeparators(separators_, size_.x, client.x);
        size_ = client;
        bitmapStale_ = true;
        Refresh(false);
    }
    event.Skip();
}

void ColourBarCtrl::OnMouse(wxMouseEvent& event)
{
    const int x = event.GetX();
    // Dragging() is motion with a button down and Moving() is motion without one, so a drag keeps
    // the separator chosen at the press, even when the pointer passes over others.
    if (event.Dragging()) {
        if (hover_ != nullptr && hoverLeft_ != nullptr && hoverRight_ != nullptr) {
            // With neighbours at 100 and 200 the position stays within 105 to 195, which keeps the
            // list ordered and the spans positive.
            hover_->position = std::max(std::min(x, hoverRight_->position - 5), hoverLeft_->position + 5);
            if (listener_ != nullptr)
                listener_->SeparatorMoved(separators_, IndexOf(hover_));
            Refresh(false);
        }
        return;
    }
    if (event.Moving()) {
        const int near = FindSeparatorNear(separators_, x);
        // Reading index - 1 and index + 1 needs a separator on both sides, so FindSeparatorNear
        // must not return the first or last one. The press code below relies on the same.
        hover_ = near >= 0 ? separators_[static_cast<std::size_t>(near)].get() : nullptr;
        hoverLeft_ = near >= 0 ? separators_[static_cast<std::size_t>(near) - 1].get() : nullptr;
        hoverRight_ = near >= 0 ? separators_[static_cast<std::size_t>(near) + 1].get() : nullptr;
        const bool crossHair = hover_ == nullptr;
        // Cursor and tip are set only when the kind of target changes, not on every mouse move.
        if (!cursorSet_ || crossHair != crossHairCursor_) {
            cursorSet_ = true;
            crossHairCursor_ = crossHair;
            SetCursor(wxCursor(crossHair ? wxCURSOR_CROSS : wxCURSOR_SIZEWE));
            SetToolTip(crossHair ? kBarTip : kSeparatorTip);
        }
        return;
    }
    if (event.LeftUp()) {
        if (HasCapture())
            ReleaseMouse();
        // Told before hover_ is cleared, and also after a click without any movement.
        if (hover_ != nullptr && listener_ != nullptr)
            listener_->DragEnded(hover_);
        hover_ = hoverLeft_ = hoverRight_ = nullptr;
        return;
    }
    if (!event.LeftDown() && !event.LeftDClick())
        return;
    SetFocus();
    lastClickX_ = x;
    // Taken before the marks are cleared, so that the segment branch knows whether red lines must
    // be painted away.
    const bool hadSelection = HasSelection();
    if (!event.ShiftDown())
        SelectAll(false);
    int index = FindSeparatorNear(separators_, x);
    // After an insertion the search runs again and finds the new separator, so a double click goes
    // on below to select it and make it draggable at once.
    if (index < 0 && event.LeftDClick() && InsertSeparatorAt(x) != nullptr)
        index = FindSeparatorNear(separators_, x);
    if (index < 0) {
        const int segment = FindSegment(separators_, x);
        if (segment < 0)
            return;
        ColourSeparator* left = separators_[static_cast<std::size_t>(segment)].get();
        ColourSeparator* right = separators_[static_cast<std::size_t>(segment) + 1].get();
        // In gradient mode the nearer end is coloured: between 100 and 200, x = 130 picks the left
        // side, and the midpoint 150 the right. A flat segment has one colour, kept in its left
        // separator.
        const bool leftSide = !gradientMode_ || x - left->position < right->position - x;
        // Deselected separators must not stay drawn red.
        if (hadSelection && !HasSelection())
            Refresh(false);
        // A repeated click on the same side of the same segment is not reported again.
        if (left == selectedLeft_ && right == selectedRight_ && leftSide == leftSide_)
            return;
        selectedLeft_ = left;
        selectedRight_ = right;
        leftSide_ = leftSide;
        if (listener_ != nullptr)
            listener_->SegmentSelected(left, right, leftSide);
        ShowHelp("Double-click left mouse button to insert a new separator");
        return;
    }
    const auto at = static_cast<std::size_t>(index);
    ColourSeparator* separator = separators_[at].get();
    // Set here as well, because the neighbours found by the last mouse move may be outdated after
    // an insertion.
    hover_ = separator;
    hoverLeft_ = separators_[at - 1].get();
    hoverRight_ = separators_[at + 1].get();
    if (!HasCapture())
        CaptureMouse();
    // Without Shift all marks were just cleared, so the click always selects; with Shift it
    // toggles.
    separator->selected = separator->selected != 0 ? 0 : 1;
    if (separator->selected != 0) {
        ShowHelp("Press DEL if you would like to remove the selected separator(s)");
        if (listener_ != nullptr)
            listener_->SeparatorSelected(separator, index);
    }
    if (gradientMode_) {
        // A null right end together with leftSide_ makes SetColour work on this separator alone.
        selectedLeft_ = separator;
        selectedRight_ = nullptr;
        leftSide_ = true;
        if (listener_ != nullptr)
            listener_->SegmentSelected(separator, nullptr, true);
    } else {
        ForgetSegment();
    }
    Refresh(false);
}

void ColourBarCtrl::OnKey(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_DELETE:
        RemoveSelected();
        break;
    case WXK_HOME:
    case WXK_ESCAPE:
        DeselectAll();
        break;
    default:
        event.Skip();
    }
}

void ColourBarCtrl::OnDeselectAll(wxCommandEvent&)
{
    DeselectAll();
}

void ColourBarCtrl::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // No button release follows a lost capture, so the drag ends here, without DragEnded.
    // wxWidgets requires a window that captures the mouse to handle this event.
    hover_ = hoverLeft_ = hoverRight_ = nullptr;
}

void ColourBarCtrl::SetColour(PackedColour c, bool notify)
{
    // Must come before the new colour is set, so that each separator caches the values it had
    // until now.
    for (auto& separator : separators_)
        separator->CacheValues();
    if (selectedLeft_ != nullptr && leftSide_) {
        selectedLeft_->SetColourAbove(c, true);
        // A selected separator takes the colour on both sides, so both segments that meet there
        // change and no edge appears between them.
        if (selectedLeft_->selected != 0)
            selectedLeft_->SetColourBelow(c, true);
    } else if (selectedRight_ != nullptr && !leftSide_) {
        selectedRight_->SetColourBelow(c, true);
        if (selectedRight_->selected != 0)
            selectedRight_->SetColourAbove(c, true);
    }
    if (notify && listener_ != nullptr)
        listener_->ColoursChanged(separators_);
    Refresh(false);
}

void ColourBarCtrl::AdjustBrightness(double factor, bool notify)
{
    // The picker sends 0 when its brightness marker is at the far left; that leaves the colours
    // unchanged.
    if (factor <= 0)
        return;
    AdjustSeparatorBrightness(separators_, factor);
    if (notify && listener_ != nullptr)
        listener_->ColoursChanged(separators_);
    Refresh(false);
}
