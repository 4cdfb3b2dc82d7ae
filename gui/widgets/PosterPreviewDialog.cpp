/*
 * Shows how an image spreads over a grid of sheets while the user picks the numbers of columns and
 * rows. A change in a spin control reaches the dialog as a spin or text event; Apply checks it,
 * stores it in the canvas and asks for a repaint. The canvas then adds its current client size to
 * the stored values and has DrawPosterPreview compute and draw the geometry. The spin controls
 * hold the values the getters return, so the dialog must still exist when they are read.
 */
#include "gui/widgets/PosterPreviewDialog.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

constexpr int kCanvasSize = 400;
// Limits both the range of the two sheet controls and what Apply accepts, so the two stay in step.
constexpr int kMaxSheets = 99;
constexpr int kMaxFontSize = 32;

}  // namespace

void DrawPosterPreview(wxDC& dc, const PosterInput& input)
{
    // Rejected input comes back as a zero-sized poster, which leaves the context untouched.
    const PosterGeometry g = ComputePosterGeometry(input);
    if (g.poster.width <= 0 || g.poster.height <= 0)
        return;
    dc.SetPen(*wxMEDIUM_GREY_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(g.poster.x, g.poster.y, g.poster.width, g.poster.height);
    for (int x : g.columnLines)
        dc.DrawLine(x, g.poster.y, x, g.poster.y + g.poster.height);
    for (int y : g.rowLines)
        dc.DrawLine(g.poster.x, y, g.poster.x + g.poster.width, y);
    dc.SetTextForeground(*wxBLACK);
    for (const PosterLabel& label : g.labels)
        dc.DrawText(wxString::Format("%d", label.number), label.x, label.y);
    // The image goes last and filled, so it covers the grid lines and numbers beneath it.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLUE_BRUSH);
    dc.DrawRectangle(g.image.x, g.image.y, g.image.width, g.image.height);
}

PosterPreviewCanvas::PosterPreviewCanvas(wxWindow* parent, int imageWidth, int imageHeight, int pageWidth,
                                         int pageHeight, bool centred)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(kCanvasSize, kCanvasSize))
{
    input_.imageWidth = imageWidth;
    input_.imageHeight = imageHeight;
    input_.pageWidth = pageWidth;
    input_.pageHeight = pageHeight;
    input_.centred = centred;
    SetMinSize(wxSize(kCanvasSize, kCanvasSize));
    // Tells wxWidgets not to erase the background before painting; OnPaint must therefore cover
    // the whole client area, which its white clear and full-size copy do.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &PosterPreviewCanvas::OnPaint, this);
}

PosterInput PosterPreviewCanvas::Input() const
{
    // A copy, so the canvas size is read afresh on each call and input_ keeps its own at zero.
    PosterInput in = input_;
    const wxSize client = GetClientSize();
    in.canvasWidth = client.x;
    in.canvasHeight = client.y;
    return in;
}

void PosterPreviewCanvas::OnPaint(wxPaintEvent&)
{
    // Created before the early return, because a paint handler must make a wxPaintDC even when it
    // draws nothing; otherwise some platforms keep sending paint events.
    wxPaintDC dc(this);
    const PosterInput in = Input();
    if (in.canvasWidth <= 0 || in.canvasHeight <= 0)
        return;
    // Drawn off screen and copied in one go, so the grid does not flicker.
    bitmap_.Create(in.canvasWidth, in.canvasHeight);
    wxMemoryDC memory(bitmap_);
    memory.SetBackground(*wxWHITE_BRUSH);
    memory.Clear();
    DrawPosterPreview(memory, in);
    dc.Blit(0, 0, in.canvasWidth, in.canvasHeight, &memory, 0, 0);
}

// Command events climb from the controls through the frame panel to the dialog. wxID_ANY takes
// them from all three spin controls, and Apply tells them apart by their source object.
wxBEGIN_EVENT_TABLE(PosterPreviewDialog, wxDialog)
    EVT_SPINCTRL(wxID_ANY, PosterPreviewDialog::OnSpin)
    EVT_TEXT(wxID_ANY, PosterPreviewDialog::OnSpinText)
wxEND_EVENT_TABLE()

PosterPreviewDialog::PosterPreviewDialog(wxWindow* parent, int imageWidth, int imageHeight, int pageWidth,
                                         int pageHeight, int columns, int rows, int fontSize, bool centred)
    : wxDialog(parent, wxID_ANY, "Poster Preview", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    auto* frame = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_STATIC);
    // Two columns filled row by row: the column count sits above the canvas, a spacer fills the
    // corner, and the row count stands to the right of the canvas.
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    columns_ = new wxSpinCtrl(frame, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                              kMaxSheets, columns);
    rows_ = new wxSpinCtrl(frame, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                           kMaxSheets, rows);
    canvas_ = new PosterPreviewCanvas(frame, imageWidth, imageHeight, pageWidth, pageHeight, centred);
    // Read back from the controls, so preview and controls start from the same numbers.
    canvas_->SetColumns(columns_->GetValue());
    canvas_->SetRows(rows_->GetValue());
    grid->Add(columns_);
    grid->AddStretchSpacer();
    grid->Add(canvas_);
    grid->Add(rows_);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(grid, 1, wxEXPAND | wxALL, 5);
    frame->SetSizer(frameSizer);

    // At its natural width: GTK's spin button needs room for its entry and
    // its - and + buttons, and a narrower one shows no buttons at all.
    fontSize_ = new wxSpinCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                               kMaxFontSize, fontSize);
    // wxDialog itself closes on the standard OK and Cancel ids, so neither button needs a handler
    // here.
    auto* print = new wxButton(this, wxID_OK, "Print");
    print->SetDefault();
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Font size:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    row->Add(fontSize_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    row->AddStretchSpacer();
    row->Add(print, 0, wxRIGHT, 5);
    row->Add(cancel);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(frame, 1, wxEXPAND | wxALL, 5);
    top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    // Sizes the dialog to its contents, so it has to come after both rows are in the sizer.
    SetSizerAndFit(top);
}

int PosterPreviewDialog::GetColumns() const { return columns_->GetValue(); }
int PosterPreviewDialog::GetRows() const { return rows_->GetValue(); }
int PosterPreviewDialog::GetFontSize() const { return fontSize_->GetValue(); }

// The canvas is created after the two sheet controls, so canvas_ is still null for an event sent
// while those are being built; such an event is dropped.
void PosterPreviewDialog::Apply(const wxObject* source, long value)
{
    // A typed value outside the controls' range would divide the preview
    // into no sheets at all.
    if (!canvas_ || value < 1 || value > kMaxSheets)
        return;
    if (source == columns_)
        canvas_->SetColumns(static_cast<int>(value));
    else if (source == rows_)
        canvas_->SetRows(static_cast<int>(value));
    else
        return;  // the font size does not change the preview
    // No background erase is needed, since the repaint covers the whole canvas.
    canvas_->Refresh(false);
}

void PosterPreviewDialog::OnSpin(wxSpinEvent& event) { Apply(event.GetEventObject(), event.GetPosition()); }

void PosterPreviewDialog::OnSpinText(wxCommandEvent& event)
{
    long value = 0;
    // Text that is not wholly a decimal number, such as an emptied field, leaves the last preview
    // standing. Typing 12 previews 1 first and then 12.
    if (event.GetString().ToLong(&value, 10))
        Apply(event.GetEventObject(), value);
}
