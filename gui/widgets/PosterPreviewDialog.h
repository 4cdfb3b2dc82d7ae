#pragma once

#include "gui/widgets/PosterLayout.h"

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/panel.h>

class wxDC;
class wxSpinCtrl;
class wxSpinEvent;

// Draws the poster preview: the poster outline and its sheet grid in grey,
// the sheets numbered from 1, and the image as a blue rectangle.
void DrawPosterPreview(wxDC& dc, const PosterInput& input);

// The 400 x 400 preview canvas of the poster dialog; it repaints from its
// own bitmap at its current size.
class PosterPreviewCanvas : public wxPanel {
public:
    PosterPreviewCanvas(wxWindow* parent, int imageWidth, int imageHeight, int pageWidth, int pageHeight,
                        bool centred);

    void SetColumns(int columns) { input_.columns = columns; }
    void SetRows(int rows) { input_.rows = rows; }
    // What the canvas shows at its current size.
    PosterInput Input() const;

private:
    void OnPaint(wxPaintEvent& event);

    PosterInput input_;
    wxBitmap bitmap_;
};

// "Poster Preview": how one image spreads over columns x rows sheets. Run
// modally; "Print" ends it with wxID_OK (5100) and Cancel with wxID_CANCEL
// (5101); the caller then reads the three values. The dialog writes no
// setting.
class PosterPreviewDialog : public wxDialog {
public:
    PosterPreviewDialog(wxWindow* parent, int imageWidth, int imageHeight, int pageWidth, int pageHeight,
                        int columns, int rows, int fontSize, bool centred);

    int GetColumns() const;
    int GetRows() const;
    int GetFontSize() const;

    PosterPreviewCanvas* Canvas() const { return canvas_; }
    wxSpinCtrl* ColumnsControl() const { return columns_; }
    wxSpinCtrl* RowsControl() const { return rows_; }
    wxSpinCtrl* FontSizeControl() const { return fontSize_; }

private:
    void OnSpin(wxSpinEvent& event);
    void OnSpinText(wxCommandEvent& event);
    void Apply(const wxObject* source, long value);

    PosterPreviewCanvas* canvas_ = nullptr;
    wxSpinCtrl* columns_ = nullptr;
    wxSpinCtrl* rows_ = nullptr;
    wxSpinCtrl* fontSize_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};
