#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ImageView;
class OffscreenBitmap;

// The bitmap's pixels as 8-bit RGB bytes, rows from the top, no padding.
std::vector<uint8_t> RgbBytesOf(const OffscreenBitmap& bitmap);

// "Save image in file...": asks for a file with the standard chooser
// (overwrite prompt; ".tif" added to a name without extension) and writes the
// view's visible part at full resolution, overlays included, as an RGB TIFF.
// Nothing happens when the chooser is cancelled or answers no name.
void SaveViewImage(ImageView& view);

// Writes the view's full-resolution snapshot to `path` under the busy
// cursor; tells the user, naming the path, when the file cannot be opened
// or written. True when the file was written.
bool SaveViewImageTo(ImageView& view, const std::string& path);

// Copies the visible part of the view, as the screen shows it, to the
// clipboard as a bitmap; nothing happens when the clipboard cannot be
// opened. True when the clipboard took the bitmap.
bool CopyViewToClipboard(ImageView& view);
