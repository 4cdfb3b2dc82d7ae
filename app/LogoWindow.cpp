/*
 * Shows a clickable logo in the toolbar row. The constructor prepares the masked bitmap once and
 * sizes the window to it; painting then only draws that bitmap, and one mouse handler serves both
 * the hand cursor and the click.
 */
#include "app/LogoWindow.h"

#include "app/Artwork.h"
#include "gui/WindowHelpers.h"

#include <wx/dcclient.h>
#include <wx/image.h>

LogoWindow::LogoWindow(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, 0, "panel")
{
    wxImage image = artwork::MarvelloLogo().ConvertToImage();
    const wxColour key = artwork::LogoBackground();
    image.SetMaskColour(key.Red(), key.Green(), key.Blue());
    picture_ = wxBitmap(image);
    SetSize(picture_.GetSize());
    // The main frame reads this minimum width when it works out the step bar's room, so it must
    // match the picture.
    SetMinSize(picture_.GetSize());
    SetToolTip("Visit the Marvello Laboratories website");
    Bind(wxEVT_PAINT, &LogoWindow::OnPaint, this);
    Bind(wxEVT_ENTER_WINDOW, &LogoWindow::OnMouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &LogoWindow::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &LogoWindow::OnMouse, this);
}

void LogoWindow::OnPaint(wxPaintEvent&)
{
    // No background of its own: GTK has drawn the toolbar row beneath, and
    // the masked colour lets it show through.
    wxPaintDC dc(this);
    // The last argument turns the mask on; without it the key colour would be painted.
    dc.DrawBitmap(picture_, 0, 0, true);
}

void LogoWindow::OnMouse(wxMouseEvent& event)
{
    if (event.Entering())
        SetCursor(wxCursor(wxCURSOR_HAND));
    else if (event.Leaving())
        SetCursor(wxNullCursor);
    else if (event.LeftUp())
        ShellOpen(kMakerSite);
}
