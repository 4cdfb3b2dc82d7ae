/*
 * Draws a gel's thumbnail, or a pale blank area when the source gives no pixels, and writes the
 * spot counts over either. The constructor measures the thumbnail and fixes the window to that
 * size, while each paint asks the source for its pixels again. Once the gel is forgotten, painting
 * draws nothing and the size reported is the blank one.
 */
#include "workspace/GelThumbnailCanvas.h"

#include "core/gel/Gel.h"
#include "core/gel/GelImageSource.h"
#include "viewer/ScratchBitmaps.h"
#include "workspace/PanelTexts.h"

#include <wx/dcclient.h>

namespace {

// The blank area of a gel without a thumbnail: the thumbnail width at the
// shape of a typical gel.
const wxSize kBlankSize(180, 135);
const wxColour kBlankColour(250, 250, 250);
const wxColour kShadow(255, 255, 255);
const wxColour kText(0, 0, 96);

}  // namespace

GelThumbnailCanvas::GelThumbnailCanvas(wxWindow* parent, Gel& gel)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "panel"), gel_(&gel)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    const wxSize size = ThumbnailSize();
    SetMinSize(size);
    SetSize(size);
    Bind(wxEVT_PAINT, &GelThumbnailCanvas::OnPaint, this);
}

wxSize GelThumbnailCanvas::ThumbnailSize() const
{
    if (!gel_)
        return kBlankSize;
    GelThumbnailSource source(*gel_);
    const int width = source.GetWidth();
    const int height = source.GetHeight();
    if (width < 1 || height < 1 || source.GetPixels() == nullptr)
        return kBlankSize;
    return wxSize(width, height);
}

void GelThumbnailCanvas::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    // Made before the gel is tested: wxWidgets wants a paint DC in every paint handler, even one
    // that draws nothing.
    if (!gel_)
        return;
    GelThumbnailSource source(*gel_);
    if (source.GetWidth() > 0 && source.GetHeight() > 0 && source.GetPixels() != nullptr) {
        BlitThroughScratchBitmap(dc, source, 0, 0);
    } else {
        dc.SetBrush(wxBrush(kBlankColour));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(wxPoint(0, 0), GetClientSize());
    }
    int total = 0;
    int active = 0;
    gel_->CountSpots(total, active);
    const std::vector<std::string> lines = ThumbnailLines(total, active, gel_->IsAverageGel());
    if (lines.empty())
        return;
    dc.SetFont(GetFont());
    const int lineHeight = dc.GetTextExtent("Sj").y + 2;
    // The shadow goes first so that the dark text covers it. With a line height of 18, the second
    // line has its shadow at (3, 21) and its text at (2, 20).
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const wxString text = wxString::FromUTF8(lines[i]);
        const int offset = static_cast<int>(i) * lineHeight;
        dc.SetTextForeground(kShadow);
        dc.DrawText(text, 3, 3 + offset);
        dc.SetTextForeground(kText);
        dc.DrawText(text, 2, 2 + offset);
    }
}
