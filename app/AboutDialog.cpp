#include "app/AboutDialog.h"

#include "app/Artwork.h"
#include "gui/WindowHelpers.h"

#include <wx/dcclient.h>

AboutDialog::AboutDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Tessarune 4.0.0.16 ", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "dialog"),
      picture_(artwork::SplashPicture())
{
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
