/*
 * Connects the dialog's controls to the gel's histogram lines and display range. A button press
 * reads the current range from the gel, moves the lines, passes the new range to the target and
 * repaints the panel; the dialog keeps no copy of the range apart from its bookmarks. Those live
 * in two parallel vectors whose index also gives the tool id, so vectors and toolbar must change
 * together. Closing stores the lines, while Escape only hides the window.
 */
#include "viewer/HistogramDialog.h"

#include "viewer/DisplayRangeTarget.h"
#include "viewer/HistogramPanel.h"

#include "gui/widgets/WidgetBitmaps.h"

#include "core/gel/Gel.h"
#include "core/gel/GelHistogram.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <algorithm>

namespace {

constexpr int kBitmapSize = 9;

// The 9 x 9 bookmark bitmaps: a marker for "Add to bookmarks" (number 0)
// and the digits 1 to 9 for the bookmarks themselves.
wxBitmap BookmarkBitmap(int number)
{
    wxBitmap bitmap(kBitmapSize, kBitmapSize);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    if (number == 0) {
        // A ribbon with a notch.
        dc.SetBrush(wxBrush(wxColour(0, 0, 160)));
        const wxPoint ribbon[] = {{2, 0}, {6, 0}, {6, 8}, {4, 6}, {2, 8}};
        dc.DrawPolygon(5, ribbon);
    } else {
        dc.SetFont(wxFont(6, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
        dc.SetTextForeground(*wxBLACK);
        const wxString text = wxString::Format("%d", number);
        const wxSize extent = dc.GetTextExtent(text);
        dc.DrawText(text, (kBitmapSize - extent.x) / 2, (kBitmapSize - extent.y) / 2);
    }
    // The bitmap has to be released from the drawing context before it is used elsewhere, here by
    // the toolbar.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

struct ButtonSpec {
    int id;
    const char* label;
    const char* tip;
};

// In the order the row shows them: both lines, minimum, maximum.
const ButtonSpec kButtons[] = {
    {HistogramDialog::kBothLeft, " < ", "Move maximum (red) and minimum (green) bound to the left"},
    {HistogramDialog::kBothReset, " R ", "Reset maximum (red) and minimum (green) bound to the limits"},
    {HistogramDialog::kBothRight, " > ", "Move maximum (red) and minimum (green) bound to the right"},
    {HistogramDialog::kMinimumLeft, " < ", "Move minimum bound (green) to the left"},
    {HistogramDialog::kMinimumReset, " R ", "Reset minimum bound (green) to the limit"},
    {HistogramDialog::kMinimumRight, " > ", "Move minimum bound (green) to the right"},
    {HistogramDialog::kMaximumLeft, " < ", "Move maximum bound (red) to the left"},
    {HistogramDialog::kMaximumReset, " R ", "Reset maximum bound (red) to the limit"},
    {HistogramDialog::kMaximumRight, " > ", "Move maximum bound (red) to the right"},
};

}  // namespace

// Keeps references to the histogram, the gel and the target, so all three must outlive the dialog.
// Resync comes last because it needs the check boxes and the panel to exist.
HistogramDialog::HistogramDialog(wxWindow* parent, GelHistogram& histogram, Gel& gel, DisplayRangeTarget& target)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("Histogram of " + gel.GetName()), wxDefaultPosition,
               wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      target_(target), histogram_(histogram), gel_(gel)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    toolbar_ = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
    toolbar_->SetToolBitmapSize(wxSize(kBitmapSize, kBitmapSize));
    toolbar_->AddTool(kAddBookmark, wxEmptyString, BookmarkBitmap(0), "Add to bookmarks");
    toolbar_->AddTool(kRemoveBookmark, wxEmptyString, widget_bitmaps::Close(), "Remove selected bookmark");
    toolbar_->Realize();
    top->Add(toolbar_, 0, wxEXPAND);

    panel_ = new HistogramPanel(*this, histogram_);
    top->Add(panel_, 1, wxEXPAND | wxALL, 7);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    synchronize_ = new wxCheckBox(this, kSynchronize, "Synchronize");
    colour_ = new wxCheckBox(this, kColour, "Color");
    row->Add(synchronize_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    row->Add(colour_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    // The row orders the groups both, minimum, maximum; the fields keep the
    // ids' order 507-509, 501-506.
    for (std::size_t i = 0; i < std::size(kButtons); ++i) {
        const ButtonSpec& spec = kButtons[i];
        auto* button = new wxButton(this, spec.id, spec.label, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        button->SetToolTip(spec.tip);
        button->SetMinSize(wxSize(std::max(16, button->GetBestSize().x), -1));
        // Entries 2, 5 and 8 of the table end a group of three and get the wider gap of 4 instead
        // of 1.
        const bool groupEnd = i % 3 == 2;
        row->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, groupEnd ? 4 : 1);
        buttons_.push_back(button);
        // Mouse events do not travel up to the parent window as command events do, so each button
        // needs its own binding.
        for (const auto type : {wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOTION})
            button->Bind(type, &HistogramDialog::OnButtonHover, this);
    }
    close_ = new wxButton(this, kClose, "Close");
    close_->SetMinSize(wxSize(std::max(38, close_->GetBestSize().x), -1));
    row->Add(close_, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 7);
    SetSizerAndFit(top);
    close_->SetFocus();

    // Escape hides without storing, wherever the focus is.
    SetEscapeId(wxID_NONE);
    // The hook sees a key before the focused control does; skipping every other key lets the
    // controls work as usual.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            HideWithoutStoring();
        else
            event.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, &HistogramDialog::OnClose, this);
    // Bound without an id, so it serves both check boxes. The nine move and reset buttons below
    // are bound as the id range 501 to 509, which leaves out Close at 500.
    Bind(wxEVT_CHECKBOX, &HistogramDialog::OnButton, this);
    Bind(wxEVT_BUTTON, &HistogramDialog::OnCloseButton, this, kClose);
    Bind(wxEVT_BUTTON, &HistogramDialog::OnButton, this, kMinimumLeft, kBothRight);
    Bind(wxEVT_TOOL, &HistogramDialog::OnBookmarkTool, this, kRemoveBookmark, kLastBookmarkId);
    Resync();
}

// A window must not be destroyed while it holds the mouse, which can happen if the dialog goes
// away in the middle of a drag.
HistogramDialog::~HistogramDialog()
{
    if (panel_ != nullptr && panel_->HasCapture())
        panel_->ReleaseMouse();
}

// Setting a check box from code sends no event, so this does not run the commands behind the
// boxes. The range and the lines are left alone.
void HistogramDialog::Resync()
{
    histogram_.SetColourMode(gel_.ColourDisplay());
    colour_->SetValue(gel_.ColourDisplay());
    synchronize_->SetValue(target_.IsSynchronizeColours());
    panel_->Refresh();
}

void HistogramDialog::GetRange(int& minimum, int& maximum)
{
    gel_.GetIntensityRange(&minimum, &maximum, true);
}

// The -1 in front leaves the colour mode unchanged. With a minimum of 40, one step to the left
// asks for -60 and the target receives 0.
void HistogramDialog::ApplyRange(int minimum, int maximum)
{
    // Kept on the grey scale: the target ignores negative values, so a
    // minimum moved below 0 would otherwise leave the views where they were.
    target_.SetDisplayRange(-1, std::clamp(minimum, 0, 65535), std::clamp(maximum, 0, 65535), &gel_);
}

// Works from the range the gel has now, so repeated presses add up: 500 to 2000 becomes 600 to
// 2000 with kMinimumRight, and 400 to 1900 with kBothLeft. An unknown id returns early and leaves
// the bookmarks pressed as they were.
void HistogramDialog::RunCommand(int id)
{
    wxBusyCursor busy;
    int minimum = 0;
    int maximum = 0;
    GetRange(minimum, maximum);
    switch (id) {
    case kMinimumLeft:
    case kMinimumRight:
        minimum += id == kMinimumLeft ? -kStep : kStep;
        histogram_.SetMinLine(minimum);
        ApplyRange(minimum, maximum);
        break;
    case kMinimumReset:
        // The toggle returns the minimum to apply; the other end stays as read from the gel.
        ApplyRange(histogram_.ToggleMinLine(), maximum);
        break;
    case kMaximumLeft:
    case kMaximumRight:
        maximum += id == kMaximumLeft ? -kStep : kStep;
        histogram_.SetMaxLine(maximum);
        ApplyRange(minimum, maximum);
        break;
    case kMaximumReset:
        ApplyRange(minimum, histogram_.ToggleMaxLine());
        break;
    case kBothLeft:
    case kBothRight: {
        const int delta = id == kBothLeft ? -kStep : kStep;
        minimum += delta;
        maximum += delta;
        histogram_.SetMinLine(minimum);
        histogram_.SetMaxLine(maximum);
        ApplyRange(minimum, maximum);
        break;
    }
    case kBothReset: {
        // Both lines are toggled before the range is applied, so the target gets one change
        // instead of two.
        const int newMinimum = histogram_.ToggleMinLine();
        const int newMaximum = histogram_.ToggleMaxLine();
        ApplyRange(newMinimum, newMaximum);
        break;
    }
    case kColour:
        // Asks for the opposite of the gel's present mode, whatever the box shows, and leaves the
        // range alone with -1 for both ends. The mode is then read back from the gel, so that
        // histogram and box show what was really set.
        target_.SetDisplayRange(gel_.ColourDisplay() ? 0 : 1, -1, -1, &gel_);
        histogram_.SetColourMode(gel_.ColourDisplay());
        colour_->SetValue(gel_.ColourDisplay());
        break;
    case kSynchronize:
        target_.SetSynchronizeColours(synchronize_->GetValue());
        break;
    default:
        return;
    }
    // After any known command, colour and synchronize included, no bookmark counts as selected, so
    // "Remove selected bookmark" does nothing until one is pressed again.
    ReleaseBookmarkTools();
    panel_->Refresh();
}

void HistogramDialog::OnButton(wxCommandEvent& event)
{
    RunCommand(event.GetId());
}

// Goes through the close event, so the button stores the lines just as closing the window frame
// does.
void HistogramDialog::OnCloseButton(wxCommandEvent& /*event*/)
{
    Close();
}

// Saves first, then hides. The dialog is also disabled, so showing it again is not enough: the
// caller must enable it too.
void HistogramDialog::OnClose(wxCloseEvent& event)
{
    static_cast<void>(gel_.Info().SaveHistogramInfo());  // a refusal was reported; the lines are what is stored
    if (panel_->HasCapture())
        panel_->ReleaseMouse();
    Disable();
    Hide();
    // The dialog's own close handling only hides it too: the gel view keeps
    // it and destroys it with itself.
    event.Skip();
}

// Hides directly instead of calling Close, so OnClose does not run and nothing is saved. A range
// already applied to the views stays.
void HistogramDialog::HideWithoutStoring()
{
    Disable();
    Hide();
}

// Highlights the lines that the button under the pointer would move. The event is skipped first so
// that the button still handles it itself.
void HistogramDialog::OnButtonHover(wxMouseEvent& event)
{
    event.Skip();
    const int id = event.GetId();
    const bool leaving = event.Leaving();
    // Besides leaving, only entering or moving with no mouse button down counts; motion during a
    // press changes nothing.
    if (!leaving && !(event.Entering() || (event.Moving() && !event.ButtonIsDown(wxMOUSE_BTN_ANY))))
        return;
    const bool on = !leaving;
    // The "both" buttons belong to both tests. For the others, the line not concerned keeps its
    // highlight: leaving kMinimumLeft clears the minimum and does not touch the maximum.
    const bool minimum = (id >= kMinimumLeft && id <= kMinimumRight) || (id >= kBothLeft && id <= kBothRight);
    const bool maximum = (id >= kMaximumLeft && id <= kMaximumRight) || (id >= kBothLeft && id <= kBothRight);
    panel_->SetHighlights(minimum ? on : panel_->IsMinimumHighlighted(), maximum ? on : panel_->IsMaximumHighlighted());
    panel_->Refresh();
}

void HistogramDialog::OnBookmarkTool(wxCommandEvent& event)
{
    RunBookmarkCommand(event.GetId());
}

// Tool 514 + k stands for bookmark k, so 516 selects index 2. Id 523 would be index 9, which
// SelectBookmark refuses, as there are at most nine.
void HistogramDialog::RunBookmarkCommand(int id)
{
    if (id == kAddBookmark)
        AddBookmark();
    else if (id == kRemoveBookmark)
        RemoveSelectedBookmark();
    else if (id >= kFirstBookmark && id <= kLastBookmarkId)
        SelectBookmark(id - kFirstBookmark);
}

bool HistogramDialog::IsBookmarkPressed(int i) const
{
    return i >= 0 && i < GetBookmarkCount() && toolbar_->GetToolState(kFirstBookmark + i);
}

// Toggling a tool from code sends no tool event, so this does not select a bookmark again.
void HistogramDialog::ReleaseBookmarkTools()
{
    for (int i = 0; i < GetBookmarkCount(); ++i)
        toolbar_->ToggleTool(kFirstBookmark + i, false);
}

// The count is taken before the entry is stored and numbers the new tool: with two bookmarks
// present, the third gets tool 516 and the digit 3. A range already bookmarked is added again.
void HistogramDialog::AddBookmark()
{
    const int n = GetBookmarkCount();
    if (n >= kMaximumBookmarks)
        return;
    ReleaseBookmarkTools();
    toolbar_->AddCheckTool(kFirstBookmark + n, wxEmptyString, BookmarkBitmap(n + 1));
    // Tools added after the toolbar was built show up only once it is realized again.
    toolbar_->Realize();
    toolbar_->ToggleTool(kFirstBookmark + n, true);
    int minimum = 0;
    int maximum = 0;
    GetRange(minimum, maximum);
    bookmarkMinima_.push_back(minimum);
    bookmarkMaxima_.push_back(maximum);
}

// A click has already flipped the check tool, so all are released and this one is pressed again;
// clicking the selected bookmark therefore keeps it selected and reapplies its range.
void HistogramDialog::SelectBookmark(int index)
{
    if (index < 0 || index >= GetBookmarkCount())
        return;
    ReleaseBookmarkTools();
    toolbar_->ToggleTool(kFirstBookmark + index, true);
    const int minimum = bookmarkMinima_[static_cast<std::size_t>(index)];
    const int maximum = bookmarkMaxima_[static_cast<std::size_t>(index)];
    histogram_.SetMinLine(minimum);
    histogram_.SetMaxLine(maximum);
    ApplyRange(minimum, maximum);
    panel_->Refresh();
}

void HistogramDialog::RemoveSelectedBookmark()
{
    const int n = GetBookmarkCount();
    int pressed = -1;
    for (int i = 0; i < n && pressed < 0; ++i)
        if (toolbar_->GetToolState(kFirstBookmark + i))
            pressed = i;
    if (pressed < 0)
        return;
    // Released because this tool usually stays and passes to the next entry. With three bookmarks
    // and the first one pressed, tool 513 + 3 = 516 is deleted and the second entry moves to tool
    // 514.
    toolbar_->ToggleTool(kFirstBookmark + pressed, false);
    // The last tool goes and the entries move down, so tool 514 + k always
    // holds entry k and the bitmaps keep counting from 1.
    toolbar_->DeleteTool(kAddBookmark + n);
    bookmarkMinima_.erase(bookmarkMinima_.begin() + pressed);
    bookmarkMaxima_.erase(bookmarkMaxima_.begin() + pressed);
}
