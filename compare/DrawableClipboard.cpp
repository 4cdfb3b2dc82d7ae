/*
 * Renders a view into an off-screen bitmap and hands that to the clipboard.
 */
#include "compare/DrawableClipboard.h"

#include "gui/widgets/DrawableView.h"

#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/window.h>

bool CopyDrawableToClipboard(wxWindow& window, DrawableView& view)
{
    const wxSize client = window.GetClientSize();
    if (client.x <= 0 || client.y <= 0)
        return false;
    wxBitmap bitmap(client.x, client.y, 24);
    {
        // The inner scope ends the DC's hold on the bitmap before the clipboard object takes it.
        wxMemoryDC memory(bitmap);
        memory.SetBackground(*wxWHITE_BRUSH);
        memory.Clear();
        if (!view.DrawView(memory, wxPoint(0, 0)))
            return false;
    }
    if (!wxTheClipboard->Open())
        return false;
    // The clipboard takes ownership of the data object.
    const bool done = wxTheClipboard->SetData(new wxBitmapDataObject(bitmap));
    wxTheClipboard->Close();
    return done;
}
