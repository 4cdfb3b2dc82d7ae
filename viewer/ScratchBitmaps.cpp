#include "viewer/ScratchBitmaps.h"

#include "viewer/OffscreenBitmap.h"

#include <array>

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace {

struct ScratchState {
    std::array<OffscreenBitmap, kScratchBitmapCount> bitmaps;
    // Weak, so that a destroyed window reads as null rather than dangling.
    wxWeakRef<wxWindow> owner;
};

ScratchState& State()
{
    // Left alive to the end of the process: the bitmaps' mirrors must not be
    // destroyed after the GUI library has shut down.
    static auto* state = new ScratchState;
    return *state;
}

}  // namespace

OffscreenBitmap& GetScratchBitmap(wxWindow* window, int width, int height, int index)
{
    ScratchState& state = State();
    if (index < 0 || index >= kScratchBitmapCount)
        index = 0;
    OffscreenBitmap& bitmap = state.bitmaps[static_cast<std::size_t>(index)];
    if (width > 0 && height > 0 && (width != bitmap.GetWidth() || height != bitmap.GetHeight()))
        bitmap.Create(width, height);
    state.owner = window;
    return bitmap;
}

wxWindow* GetScratchBitmapOwner() { return State().owner.get(); }

void BlitThroughScratchBitmap(wxDC& dc, RasterSource& source, int x, int y, int width, int height, int sourceX,
                              int sourceY, int sourceWidth, int sourceHeight, bool clear)
{
    if (sourceWidth < 0)
        sourceWidth = source.GetWidth();
    if (sourceHeight < 0)
        sourceHeight = source.GetHeight();
    if (width < 0)
        width = sourceWidth;
    if (height < 0)
        height = sourceHeight;
    if (width <= 0 || height <= 0)
        return;
    OffscreenBitmap& bitmap = GetScratchBitmap(nullptr, width, height, 0);
    if (bitmap.IsEmpty())
        return;
    if (clear)
        bitmap.Fill(0);
    // A source without pixels draws nothing; EndAccess balances it either way.
    static_cast<void>(source.BeginAccess());
    source.RenderScaled(sourceX, sourceY, sourceWidth, sourceHeight, bitmap.GetPixels(), 0, 0, width, height,
                        bitmap.GetRowLength());
    source.EndAccess();
    wxMemoryDC memory(bitmap.SyncToBitmap());
    dc.Blit(x, y, width, height, &memory, 0, 0);
}
