/*
 * Invalidates just the changed field's rectangle, and nothing when the field has no rectangle.
 */
#include "app/MainStatusBar.h"

MainStatusBar::MainStatusBar(wxWindow* parent, wxWindowID id, long style, const wxString& name)
    : wxStatusBar(parent, id, style, name)
{
}

void MainStatusBar::DoUpdateStatusText(int field)
{
    wxRect rect;
    if (GetFieldRect(field, rect))
        Refresh(true, &rect);
}
