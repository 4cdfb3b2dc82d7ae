/*
 * Builds the modal dialog that edits a private copy of the label style, with the small panels that
 * paint and change that copy. A click in a picker or chooser goes through one of the two free
 * hit-test functions, is written straight into the copy, and ends in RefreshPreviews so that
 * sample and preview repaint. The program's own style is written only in Apply, which OK also
 * runs. Painting and hit tests rely on the same geometry and must be changed together.
 */
#include "viewer/LabelPropertiesDialog.h"

#include "gui/FirstLayout.h"
#include "gui/Palette.h"
#include "viewer/SpotLabelLayout.h"

#include <algorithm>
#include <cmath>

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/fontdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

// What GTK's notebook tabs take beside their text: the tab's padding and
// border on both sides, with the notebook's frame.
constexpr int kTabChrome = 32;
// The dialog's width beyond its pages: the sizer border and frames.
constexpr int kPageChrome = 24;

// The width a notebook's tabs need side by side.
int TabsWidth(const wxNotebook& notebook)
{
    // Two tabs with texts 90 and 110 pixels wide need 8 + (90 + 32) + (110 + 32) = 272 pixels. The
    // constructor doubles this, as the colour notebook has half the page, and adds kPageChrome: 2
    // * 272 + 24 = 568 pixels of dialog width.
    int width = 8;
    for (size_t page = 0; page < notebook.GetPageCount(); ++page)
        width += notebook.GetTextExtent(notebook.GetPageText(page)).x + kTabChrome;
    return width;
}

// Shared by ColourChooser::OnPaint and ColourChooserHit. The bar covers y = 2 to 17, so a taller
// bar needs a larger kCellTop too.
constexpr int kBarTop = 2;
constexpr int kBarHeight = 16;
constexpr int kCellWidth = 14;
constexpr int kCellHeight = 16;
constexpr int kCellTop = 18;

// The label box and its connector as the Border page previews them: a box
// half the panel's size a quarter in from its top-left, an arrow from its
// left side up and to the left.
void DrawLabelPreview(wxDC& dc, const wxSize& size, const SpotLabelStyle& style)
{
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const wxRect box(size.x / 4, size.y / 4, size.x / 2, size.y / 2);
    const LabelPaint arrow = ComputeLabelPaint(style, label_mode::kArrow, 1.0f);
    dc.SetPen(arrow.penShown ? wxPen(arrow.penColour, arrow.penWidth) : *wxTRANSPARENT_PEN);
    dc.SetBrush(arrow.brushShown ? wxBrush(arrow.brushColour) : *wxTRANSPARENT_BRUSH);
    const wxPoint from(box.x, box.y + box.height / 2);
    // In a 200 x 120 panel the arrow runs from (50, 60) to (17, 10). The lower bound of 2 keeps
    // the tip from leaving a very small panel.
    const wxPoint to(std::max(box.x - size.x / 6, 2), std::max(box.y - size.y / 6, 2));
    dc.DrawLine(from, to);
    const wxPoint head[3] = {to, to + wxPoint(8, 2), to + wxPoint(2, 8)};
    dc.DrawPolygon(3, head);
    // The box is drawn last, with its own pen and brush, so that it lies over the start of the
    // arrow.
    const LabelPaint paint = ComputeLabelPaint(style, 0, 1.0f);
    dc.SetPen(paint.penShown ? wxPen(paint.penColour, paint.penWidth) : *wxTRANSPARENT_PEN);
    dc.SetBrush(paint.brushShown ? wxBrush(paint.brushColour) : *wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(box);
}

// A white panel of the widths 0..10 as lines, the current one framed.
class WidthPicker : public wxPanel {
public:
    // The value is a reference to a field of the dialog's style copy, so a click changes the style
    // with no copying back.
    WidthPicker(wxWindow* parent, int id, int& value, LabelPropertiesDialog& dialog)
        : wxPanel(parent, id), value_(value), dialog_(dialog)
    {
        // wxAutoBufferedPaintDC requires this style, and the paint handler must then fill the
        // whole background itself.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &WidthPicker::OnPaint, this);
        Bind(wxEVT_LEFT_UP, &WidthPicker::OnClick, this);
    }

private:
    static constexpr int kMinimum = 0;
    static constexpr int kMaximum = 10;

    void OnPaint(wxPaintEvent&)
    {
        wxAutoBufferedPaintDC dc(this);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        const wxSize size = GetClientSize();
        const int n = kMaximum - kMinimum + 1;
        // A fractional row height, as in WidthPickerValueAt. At 110 pixels each row is 10 high:
        // width 3 has its line at y = 35 and its frame from y = 30.
        const double r = static_cast<double>(size.y) / n;
        for (int i = 0; i < n; ++i) {
            const int width = kMinimum + i;
            // Row 0 stays blank, because a pen of width 0 would still draw a thin line.
            if (width > 0) {
                dc.SetPen(wxPen(*wxBLACK, width));
                const int y = static_cast<int>((i + 0.5) * r);
                dc.DrawLine(8, y, size.x - 14, y);
            }
            if (width == value_) {
                dc.SetPen(wxPen(*wxBLACK, 2));
                dc.SetBrush(*wxTRANSPARENT_BRUSH);
                dc.DrawRectangle(2, static_cast<int>(i * r), size.x - 7, static_cast<int>(r));
            }
        }
    }

    void OnClick(wxMouseEvent& event)
    {
        value_ = WidthPickerValueAt(event.GetY(), GetClientSize().y, kMinimum, kMaximum);
        Refresh();
        dialog_.RefreshPreviews();
    }

    int& value_;
    LabelPropertiesDialog& dialog_;
};

// The "No Color" bar over the palette's colour cells.
class ColourChooser : public wxPanel {
public:
    ColourChooser(wxWindow* parent, int id, bool border, LabelPropertiesDialog& dialog)
        : wxPanel(parent, id), border_(border), dialog_(dialog)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &ColourChooser::OnPaint, this);
        Bind(wxEVT_LEFT_UP, &ColourChooser::OnClick, this);
    }

private:
    // "No Color" is a flag beside the colour, so the colour last chosen stays stored while the
    // flag is set.
    bool IsNone() const
    {
        const SpotLabelStyle& style = dialog_.GetStyle();
        return border_ ? style.noBorder : style.transparentBackground;
    }
    wxColour Current() const
    {
        const SpotLabelStyle& style = dialog_.GetStyle();
        return border_ ? style.borderColour : style.backgroundColour;
    }

    void OnPaint(wxPaintEvent&)
    {
        wxAutoBufferedPaintDC dc(this);
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
        const wxSize size = GetClientSize();
        // The same column arithmetic as in ColourChooserHit; if the two differ, clicks choose
        // other cells than those drawn. At least one column is kept so that the divisions below
        // stay defined in a narrow panel.
        const int usable = std::max(size.x - 8, 0);
        const int columns = std::max(usable / kCellWidth, 1);
        const int left = 4 + (usable - columns * kCellWidth) / 2;
        const wxRect bar(4, kBarTop, usable, kBarHeight);
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxLIGHT_GREY_BRUSH);
        dc.DrawRectangle(bar);
        dc.DrawLabel("No Color", bar, wxALIGN_CENTRE);
        if (IsNone()) {
            dc.SetPen(wxPen(*wxWHITE, 2));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(bar);
        }
        for (int i = 0; i < GetPaletteSize(); ++i) {
            const wxRect cell(left + (i % columns) * kCellWidth, kCellTop + (i / columns) * kCellHeight, kCellWidth,
                              kCellHeight);
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(GetPaletteColour(i)));
            dc.DrawRectangle(cell);
            // While the "No Color" flag is set no cell is framed, although the style still holds a
            // colour.
            if (!IsNone() && GetPaletteColour(i) == Current()) {
                dc.SetPen(wxPen(*wxWHITE, 2));
                dc.SetBrush(*wxTRANSPARENT_BRUSH);
                dc.DrawRectangle(cell);
            }
        }
    }

    void OnClick(wxMouseEvent& event)
    {
        const wxSize size = GetClientSize();
        const int hit = ColourChooserHit(event.GetX(), event.GetY(), size.x, size.y, GetPaletteSize());
        if (hit == -2)
            return;
        SpotLabelStyle& style = dialog_.GetStyle();
        if (border_) {
            // The connector follows the border: "No Color" sets both flags, and choosing a colour
            // clears both.
            style.noBorder = hit == -1;
            style.noArrow = hit == -1;
            if (hit >= 0)
                style.borderColour = GetPaletteColour(hit);
        } else {
            style.transparentBackground = hit == -1;
            if (hit >= 0)
                style.backgroundColour = GetPaletteColour(hit);
        }
        Refresh();
        dialog_.RefreshPreviews();
    }

    bool border_;
    LabelPropertiesDialog& dialog_;
};

class PreviewPanel : public wxPanel {
public:
    PreviewPanel(wxWindow* parent, int id, LabelPropertiesDialog& dialog) : wxPanel(parent, id), dialog_(dialog)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxAutoBufferedPaintDC dc(this);
            DrawLabelPreview(dc, GetClientSize(), dialog_.GetStyle());
        });
    }

private:
    LabelPropertiesDialog& dialog_;
};

class SamplePanel : public wxPanel {
public:
    SamplePanel(wxWindow* parent, int id, LabelPropertiesDialog& dialog) : wxPanel(parent, id), dialog_(dialog)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxAutoBufferedPaintDC dc(this);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            dc.SetFont(dialog_.GetStyle().font);
            dc.SetTextForeground(dialog_.GetStyle().textColour);
            dc.DrawLabel("-- Sample Text --", wxRect(GetClientSize()), wxALIGN_CENTRE);
        });
    }

private:
    LabelPropertiesDialog& dialog_;
};

}  // namespace

// With height 110 and values 0 to 10 a row is 10 pixels high: y = 37 gives 3, while y = 110 would
// give 11 and is clamped to 10.
int WidthPickerValueAt(int y, int height, int minimum, int maximum)
{
    const int n = maximum - minimum + 1;
    // Without a height or a row the code below would divide by zero, so the minimum is returned.
    if (height <= 0 || n <= 0)
        return minimum;
    const double r = static_cast<double>(height) / n;
    return std::clamp(minimum + static_cast<int>(y / r), minimum, maximum);
}

// At width 200 the usable 192 pixels hold 13 columns; the 10 left over are split, so the block
// starts at x = 4 + 5 = 9. A click at (40, 40) is in row (40 - 18) / 16 = 1 and column (40 - 9) /
// 14 = 2, which gives index 1 * 13 + 2 = 15.
int ColourChooserHit(int x, int y, int width, int height, int paletteSize)
{
    if (y >= kBarTop && y <= kBarTop + kBarHeight - 1)
        return -1;
    const int usable = std::max(width - 8, 0);
    const int columns = std::max(usable / kCellWidth, 1);
    const int left = 4 + (usable - columns * kCellWidth) / 2;
    // Checked before the division, which rounds towards zero: a click just left of the block would
    // otherwise count as column 0.
    if (y < kCellTop || y >= height || x < left || x >= left + columns * kCellWidth)
        return -2;
    const int index = (y - kCellTop) / kCellHeight * columns + (x - left) / kCellWidth;
    // The last row may be partly filled; a click past its last colour chooses nothing.
    return index < paletteSize ? index : -2;
}

// The style is copied before any child exists, because the width pickers bind references to its
// fields.
LabelPropertiesDialog::LabelPropertiesDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Spot Label Properties", wxDefaultPosition, wxSize(400, 350),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      style_(CurrentSpotLabelStyle())
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    notebook_ = new wxNotebook(this, wxID_ANY);
    sizer->Add(notebook_, 1, wxEXPAND | wxALL, 2);

    auto* font = new wxPanel(notebook_);
    auto* sample = new SamplePanel(font, kSample, *this);
    auto* fontButton = new wxButton(font, kFontButton, "Font...");
    // The page has no sizer, so this handler places its children. It captures the pointers by
    // value because it outlives the constructor.
    font->Bind(wxEVT_SIZE, [font, sample, fontButton](wxSizeEvent& event) {
        const wxSize size = font->GetClientSize();
        sample->SetSize(size.x / 4, size.y / 3, size.x / 2, size.y / 3);
        fontButton->SetSize(size.x / 4, 2 * size.y / 3 + 10, std::max(45, fontButton->GetBestSize().x), 22 + 8);
        event.Skip();
    });
    // Holds the sample panel, not the whole page, since RefreshPreviews needs to repaint only what
    // shows the style.
    fontPage_ = sample;
    notebook_->AddPage(font, "Font", true);

    auto* border = new wxPanel(notebook_);
    auto* borderCaption = new wxStaticText(border, wxID_ANY, "Border Width");
    auto* borderPicker = new WidthPicker(border, kBorderWidth, style_.borderWidth, *this);
    auto* arrowCaption = new wxStaticText(border, wxID_ANY, "Arrow Width");
    auto* arrowPicker = new WidthPicker(border, kArrowWidth, style_.arrowWidth, *this);
    auto* colours = new wxNotebook(border, wxID_ANY);
    colours->AddPage(new ColourChooser(colours, kBorderColour, true, *this), "Border Color", true);
    colours->AddPage(new ColourChooser(colours, kBackgroundColour, false, *this), "Background Color");
    auto* preview = new PreviewPanel(border, wxID_ANY, *this);
    border->Bind(wxEVT_SIZE, [=](wxSizeEvent& event) {
        // The pickers take the outer quarters, the colour notebook and the preview the middle
        // half. On a 400 x 300 page the pickers are 92 x 276 at x = 2 and 306, the notebook is 200
        // x 200 at x = 100, and the preview 200 x 100 lies below it.
        const wxSize size = border->GetClientSize();
        const int w = size.x;
        const int h = size.y;
        // 66 pixels hold the captions in the small fonts they were made
        // for; GTK's fonts need more, so they get their best width.
        borderCaption->SetSize(2, 2, std::max(66, borderCaption->GetBestSize().x), 18);
        borderPicker->SetSize(2, 20, w / 4 - 8, h - 4 - 20);
        arrowCaption->SetSize(3 * w / 4 + 6, 2, std::max(66, arrowCaption->GetBestSize().x), 18);
        arrowPicker->SetSize(3 * w / 4 + 6, 20, w / 4 - 8, h - 4 - 20);
        colours->SetSize(w / 4, 2, w / 2, 2 * h / 3);
        preview->SetSize(w / 4, 2 * h / 3, w / 2, h / 3);
        event.Skip();
    });
    borderPage_ = preview;
    colourPages_ = colours;
    notebook_->AddPage(border, "Border");

    auto* buttons = new wxGridSizer(1, 3, 4, 4);
    buttons->Add(new wxButton(this, kOk, "OK"), 0, wxEXPAND | wxALL, 4);
    buttons->Add(new wxButton(this, kCancel, "Cancel"), 0, wxEXPAND | wxALL, 4);
    buttons->Add(new wxButton(this, kApply, "Apply"), 0, wxEXPAND | wxALL, 4);
    sizer->Add(buttons, 0, wxALIGN_CENTRE);
    SetSizer(sizer);
    // The colour notebook gets half the page's width. At 400 pixels GTK's
    // tabs do not fit in it and it scrolled "Background Color" out of view:
    // the dialog is widened until both tabs fit. The pages, and the colour
    // notebook on the "Border" page, are laid out in the room they get
    // before GTK first allocates them, not at the default size of a new window.
    LayOutAtSize(*this, wxSize(std::max(400, 2 * TabsWidth(*colours) + kPageChrome), 350));
    // Button events travel up through the parent windows, so this handler also gets the "Font..."
    // button inside the notebook.
    Bind(wxEVT_BUTTON, &LabelPropertiesDialog::OnButton, this);
}

// The style is stored before the reset, so that labels placed from then on find the new values.
void LabelPropertiesDialog::Apply()
{
    CurrentSpotLabelStyle() = style_;
    ResetAllLabelLayouts();
}

void LabelPropertiesDialog::RefreshPreviews()
{
    if (fontPage_ != nullptr)
        fontPage_->Refresh();
    if (borderPage_ != nullptr)
        borderPage_->Refresh();
}

// Changes the style copy only; leaving the font dialog without OK keeps font and colour as they
// were.
void LabelPropertiesDialog::ChooseFont()
{
    wxFontData data;
    data.SetInitialFont(style_.font);
    data.SetColour(style_.textColour);
    wxFontDialog dialog(this, data);
    if (dialog.ShowModal() != wxID_OK)
        return;
    style_.font = dialog.GetFontData().GetChosenFont();
    style_.textColour = dialog.GetFontData().GetColour();
    RefreshPreviews();
}

void LabelPropertiesDialog::OnButton(wxCommandEvent& event)
{
    // OK is Apply followed by the end of the modal loop. Cancel drops the copy but does not take
    // back what an earlier Apply stored.
    switch (event.GetId()) {
    case kOk:
        Apply();
        EndModal(wxID_OK);
        return;
    case kCancel: EndModal(wxID_CANCEL); return;
    case kApply: Apply(); return;
    case kFontButton: ChooseFont(); return;
    default: event.Skip();
    }
}
