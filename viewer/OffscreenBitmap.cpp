/*
 * Keeps a picture as an array of pixel words and moves it three ways: scaled into other memory
 * through Face, out to a wxBitmap, and back from it. The words are the master copy, and the
 * wxBitmap matches them only right after a sync. To draw with a device context, call SyncToBitmap,
 * draw, then SyncFromBitmap; words written in between are overwritten by the read-back.
 */
#include "viewer/OffscreenBitmap.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <wx/image.h>
#include <wx/rawbmp.h>

// The bitmap seen as a raster source: its own words copied by the common
// nearest-neighbour rule. It has no 16-bit pixels and no display range.
class OffscreenBitmap::Face : public RasterSource {
public:
    explicit Face(OffscreenBitmap& owner) : owner_(owner) {}

    int GetWidth() override { return owner_.width_; }
    int GetHeight() override { return owner_.height_; }
    bool BeginAccess() override { return !owner_.IsEmpty(); }
    void EndAccess() override {}
    bool Render(uint32_t* target, int x, int y, int width, int height, int rowLength, int64_t sx, int64_t sy,
                int64_t stepX, int64_t stepY) override
    {
        RasterRect rect{x, y, width, height};
        if (target == nullptr || owner_.IsEmpty() || !ClipToSource(rect, sx, sy, stepX, stepY))
            return false;
        const uint32_t* pixels = owner_.pixels_.get();
        const auto rowLengthOwn = static_cast<std::size_t>(owner_.width_);
        // Positions are 16.16 fixed point, and sx and sy count scaled pixels, not source pixels.
        // With a step of 32768 (one half) scaled columns 0, 1, 2, 3 read source columns 0, 0, 1,
        // 1, a zoom of 2. The loops check no bounds and depend on the clipping above.
        int64_t rowPosition = sy * stepY;
        for (int j = 0; j < rect.height; ++j, rowPosition += stepY) {
            const uint32_t* row = pixels + static_cast<std::size_t>(rowPosition >> 16) * rowLengthOwn;
            uint32_t* out = target + static_cast<std::ptrdiff_t>(rect.y + j) * rowLength + rect.x;
            int64_t columnPosition = sx * stepX;
            for (int i = 0; i < rect.width; ++i, columnPosition += stepX)
                out[i] = row[columnPosition >> 16];
        }
        return true;
    }
    const uint16_t* GetPixels() override { return nullptr; }
    const uint16_t* GetDisplayPixels() override { return nullptr; }
    const uint32_t* GetDisplayRange(int*, int*, int*) override { return nullptr; }

private:
    OffscreenBitmap& owner_;
};

OffscreenBitmap::OffscreenBitmap() : face_(std::make_unique<Face>(*this)) {}

// The copy gets a Face of its own, because a Face refers to its owner. The mirror bitmap is not
// copied.
OffscreenBitmap::OffscreenBitmap(const OffscreenBitmap& other) : face_(std::make_unique<Face>(*this))
{
    *this = other;
}

OffscreenBitmap& OffscreenBitmap::operator=(const OffscreenBitmap& other)
{
    if (this == &other)
        return *this;
    Create(other.width_, other.height_);
    if (!IsEmpty())
        std::memcpy(pixels_.get(), other.pixels_.get(), static_cast<std::size_t>(width_) * height_ * sizeof(uint32_t));
    return *this;
}

// Defined here because unique_ptr needs the complete Face to delete it.
OffscreenBitmap::~OffscreenBitmap() = default;

void OffscreenBitmap::Create(int width, int height)
{
    if (pixels_ != nullptr && width == width_ && height == height_)
        return;
    // The old memory goes first, so the two blocks never exist together, and the size is 0 x 0
    // until the new one is there. A failed allocation thus leaves a consistent empty bitmap.
    pixels_.reset();
    width_ = 0;
    height_ = 0;
    if (width <= 0 || height <= 0)
        return;
    // An allocation that fails goes on to the program's out-of-memory
    // handler (operator new), as any other would.
    pixels_ = std::make_unique_for_overwrite<uint32_t[]>(static_cast<std::size_t>(width) *
                                                          static_cast<std::size_t>(height));
    width_ = width;
    height_ = height;
}

void OffscreenBitmap::Fill(uint32_t word)
{
    if (!IsEmpty())
        std::fill_n(pixels_.get(), static_cast<std::size_t>(width_) * height_, word);
}

RasterSource& OffscreenBitmap::GetSource() { return *face_; }

wxBitmap& OffscreenBitmap::SyncToBitmap()
{
    if (IsEmpty()) {
        bitmap_ = wxBitmap();
        return bitmap_;
    }
    // A new bitmap every time: GTK 3 keeps a drawing surface beside the
    // pixels of a bitmap, and pixels written into a bitmap that was drawn
    // before would not reach that surface.
    bitmap_ = wxBitmap(width_, height_, 24);
    wxNativePixelData data(bitmap_);
    if (!data)
        return bitmap_;
    wxNativePixelData::Iterator rowStart(data);
    // One pointer runs through all rows, as they have no padding; the mirror's rows may have some,
    // so OffsetY steps those.
    const uint32_t* word = pixels_.get();
    for (int y = 0; y < height_; ++y) {
        wxNativePixelData::Iterator p = rowStart;
        for (int x = 0; x < width_; ++x, ++p, ++word) {
            p.Red() = static_cast<unsigned char>(*word >> 16);
            p.Green() = static_cast<unsigned char>(*word >> 8);
            p.Blue() = static_cast<unsigned char>(*word);
        }
        rowStart.OffsetY(data, 1);
    }
    return bitmap_;
}

// Does nothing unless the mirror has the present size, so one left from before a Create to another
// size is ignored.
void OffscreenBitmap::SyncFromBitmap()
{
    if (IsEmpty() || !bitmap_.IsOk() || bitmap_.GetWidth() != width_ || bitmap_.GetHeight() != height_)
        return;
    // Through an image, which reads what device contexts drew.
    const wxImage image = bitmap_.ConvertToImage();
    if (!image.IsOk())
        return;
    const unsigned char* rgb = image.GetData();
    uint32_t* word = pixels_.get();
    for (std::size_t i = 0, n = static_cast<std::size_t>(width_) * height_; i < n; ++i, rgb += 3)
        word[i] = MakePixelWord(rgb[0], rgb[1], rgb[2]);
}
