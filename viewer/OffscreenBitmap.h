#pragma once

#include "core/image/RasterSource.h"

#include <cstdint>
#include <memory>

#include <wx/bitmap.h>

// OffscreenBitmap: a 32-bit picture whose pixel words the program writes
// directly (renderers, bitmap primitives), then shows through a wxBitmap.
//
// Pixel words: blue in the lowest byte, then green, then red, the high byte
// 0 (MakePixelWord). Rows are stored in picture order, row 0 at the top, and
// the row length always equals the width. An empty bitmap (default
// constructed, or one whose Create failed) has no memory and reads as 0 x 0.
//
// GTK has no device-independent bitmap sections, so the memory is the
// bitmap's own and a wxBitmap of the same size mirrors it for device
// contexts: SyncToBitmap copies the words into it before a memory DC draws
// overlays or a blit shows it, SyncFromBitmap reads the DC's drawing back.
// The source face (GetSource) draws the bitmap's own words into other
// memory; it lives and dies with the bitmap.
class OffscreenBitmap {
public:
    OffscreenBitmap();
    OffscreenBitmap(const OffscreenBitmap& other);
    OffscreenBitmap& operator=(const OffscreenBitmap& other);
    ~OffscreenBitmap();

    // Gives the bitmap width x height words; nothing happens when it already
    // has exactly that size (callers call it before every drawing and pay
    // only for size changes). A size of 0 or less empties it. The words are
    // not cleared.
    void Create(int width, int height);
    bool IsEmpty() const { return pixels_ == nullptr; }

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    int GetRowLength() const { return width_; }
    uint32_t* GetPixels() { return pixels_.get(); }
    const uint32_t* GetPixels() const { return pixels_.get(); }
    // The word of pixel (x, y), picture coordinates; no bounds check.
    uint32_t& At(int x, int y) { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    uint32_t At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    void Fill(uint32_t word);

    RasterSource& GetSource();

    // The mirror bitmap with the current words (made on first use, remade
    // when the size changed); select it into a wxMemoryDC to draw on it.
    wxBitmap& SyncToBitmap();
    // Reads the mirror's pixels back into the words (after DC drawing).
    void SyncFromBitmap();
    // The mirror as last synchronised, without copying.
    wxBitmap& GetBitmap() { return bitmap_; }

private:
    class Face;

    std::unique_ptr<uint32_t[]> pixels_;
    int width_ = 0;
    int height_ = 0;
    wxBitmap bitmap_;
    std::unique_ptr<Face> face_;
};
