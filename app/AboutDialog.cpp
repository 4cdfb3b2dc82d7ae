#include "app/AboutDialog.h"

#include "app/Artwork.h"
#include "gui/WindowHelpers.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

AboutDialog::AboutDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString("Tessarune ") + kVersion, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog"),
      picture_(artwork::SplashPicture())
{
    // The title bar is not always there to read (no window manager, a
    // desktop that shows no titles): the box itself names the version, at
    // the right end of the picture's bottom line.
    {
        wxMemoryDC dc(picture_);
        dc.SetBackgroundMode(wxTRANSPARENT);
        dc.SetFont(wxFontInfo(11).Family(wxFONTFAMILY_SWISS));
        dc.SetTextForeground(wxColour(40, 40, 60));
        const wxString version = wxString("Version ") + kVersion;
        const wxSize extent = dc.GetTextExtent(version);
        dc.DrawText(version, picture_.GetWidth() - kVersionMargin - extent.x, kVersionTop);
        dc.SelectObject(wxNullBitmap);
    }
    SetClientSize(picture_.GetSize());
    CentreOnParent();
    Bind(wxEVT_PAINT, &AboutDialog::OnPaint, this);
    Bind(wxEVT_MOTION, &AboutDialog::OnMouse, this);
    Bind(wxEVT_LEFT_DOWN, &AboutDialog::OnMouse, this);
}

void AboutDialog::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.DrawBitmap(picture_, 0, 0, false);
}

void AboutDialog::OnMouse(wxMouseEvent& event)
{
    if (event.Moving()) {
        const bool inside = kLinkRect.Contains(event.GetPosition());
        if (inside != handCursor_) {
            SetCursor(inside ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
            handCursor_ = inside;
        }
    } else if (event.LeftDown()) {
        if (handCursor_)
            ShellOpen(kProductPage);
        else if (IsModal())
            EndModal(wxID_CANCEL);
        else
            Close();
    }
}
