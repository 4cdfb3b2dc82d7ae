#pragma once

class OffscreenBitmap;
class RasterSource;
class wxDC;
class wxWindow;

// Three bitmaps shared by all windows for painting, so that no view keeps a
// picture of its own: 0 holds the last painted canvas, 1 the magnifier,
// 2 is free for other windows.
inline constexpr int kScratchBitmapCount = 3;

// Scratch bitmap `index` (0-2; others are taken as 0). When width and
// height are both above 0 and differ from its size, the bitmap is made that
// size. `window` is remembered as the last requester (null as well).
OffscreenBitmap& GetScratchBitmap(wxWindow* window, int width, int height, int index);

// The window that asked for a scratch bitmap last; null when none or when it
// has been destroyed since.
wxWindow* GetScratchBitmapOwner();

// Renders the source part (sourceX, sourceY, sourceWidth, sourceHeight) into
// scratch bitmap 0 sized width x height and copies it onto `dc` at (x, y).
// Negative source sizes mean the whole source, negative target sizes the
// source sizes; with `clear` the bitmap is made black first, so parts the
// source does not cover are not left over from other pictures.
void BlitThroughScratchBitmap(wxDC& dc, RasterSource& source, int x, int y, int width = -1, int height = -1,
                              int sourceX = 0, int sourceY = 0, int sourceWidth = -1, int sourceHeight = -1,
                              bool clear = false);
