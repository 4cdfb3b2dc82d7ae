/*
 * Draws a window's content into an off-screen bitmap before copying it to the screen, and turns
 * such bitmaps into pixel words.
 */
#include "compare/BufferedPaint.h"

#include "viewer/OffscreenBitmap.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/window.h>

void PaintBuffered(wxWindow& window, wxBitmap& buffer, const std::function<void(wxDC&)>& draw)
{
    // Created before the early return on purpose: on Windows a paint handler without a wxPaintDC
    // leaves the area invalid, so paint events keep coming.
    wxPaintDC paint(&window);
    const wxSize client = window.GetClientSize();
    if (client.x <= 0 || client.y <= 0)
        return;
    if (!buffer.IsOk() || buffer.GetWidth() != client.x || buffer.GetHeight() != client.y)
        buffer.Create(client.x, client.y, 24);
    wxMemoryDC memory(buffer);
    memory.SetBackground(wxBrush(window.GetBackgroundColour()));
    memory.Clear();
    draw(memory);
    paint.Blit(0, 0, client.x, client.y, &memory, 0, 0);
}

void ReadPictureWords(const wxBitmap& picture, OffscreenBitmap& words)
{
    // An invalid picture leaves `words` as it was.
    if (!picture.IsOk())
        return;
    words.Create(picture.GetWidth(), picture.GetHeight());
    // A copy: the words' mirror must not share the picture's pixels.
    words.GetBitmap() = picture.GetSubBitmap(wxRect(0, 0, picture.GetWidth(), picture.GetHeight()));
    words.SyncFromBitmap();
}
