#pragma once

#include <cstdint>

// Pixel words of the 32-bit pictures that every view draws into: blue in
// the lowest byte, then green, then red; the highest byte stays 0.
constexpr uint32_t MakePixelWord(int red, int green, int blue)
{
    return (static_cast<uint32_t>(red & 0xFF) << 16) | (static_cast<uint32_t>(green & 0xFF) << 8) |
           static_cast<uint32_t>(blue & 0xFF);
}
constexpr int PixelRed(uint32_t word) { return static_cast<int>((word >> 16) & 0xFF); }
constexpr int PixelGreen(uint32_t word) { return static_cast<int>((word >> 8) & 0xFF); }
constexpr int PixelBlue(uint32_t word) { return static_cast<int>(word & 0xFF); }

// A rectangle of target pixels: x, y its top-left corner, width and height
// in pixels (empty when either is 0 or less).
struct RasterRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// RasterSource: anything whose pixels are drawn, scaled by nearest
// neighbour, into caller-given 32-bit memory: a gel's raw or processed image,
// the overlay of two gels, an offscreen bitmap.
//
// Target memory holds rows in picture order (row 0 at the top), `rowLength`
// words apart. Scaling uses 16.16 fixed-point steps: a step of 65536 shows
// one source pixel per target pixel, 32768 shows each source pixel twice.
// `sx` and `sy` are the target-pixel offsets of the target rectangle's
// top-left corner inside the scaled source picture (output pixels, not
// source pixels). Positions and scaled sizes are 64-bit, because
// width x 65536 passes 32 bits from 32,768 pixels on.
//
// Callers bracket reads with BeginAccess and EndAccess (for a gel they load
// or map its image and release it again).
class RasterSource {
public:
    virtual ~RasterSource() = default;

    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    // Makes the pixels available; false when there are none. Every call is
    // paired with EndAccess, whatever it returned.
    [[nodiscard]] virtual bool BeginAccess() = 0;
    virtual void EndAccess() = 0;
    // Fills the target rectangle (x, y, width, height): after ClipToSource,
    // target pixel (x + i, y + j) takes the source pixel in column
    // ((sx + i) * stepX) >> 16 and row ((sy + j) * stepY) >> 16. False when
    // nothing was drawn (clipped away, no pixels).
    [[nodiscard]]
    virtual bool Render(uint32_t* target, int x, int y, int width, int height, int rowLength, int64_t sx,
                        int64_t sy, int64_t stepX, int64_t stepY) = 0;
    // The stored image and the image shown (row-major, row length
    // GetWidth()); null when the source has no 16-bit pixels.
    virtual const uint16_t* GetPixels() = 0;
    virtual const uint16_t* GetDisplayPixels() = 0;
    // The grey-value range [minimum, maximum] that is mapped onto the display
    // levels 0..levels. A non-null result is a table of levels + 1 pixel
    // words (indices 0..levels). Each output may be null.
    virtual const uint32_t* GetDisplayRange(int* minimum, int* maximum, int* levels) = 0;

    // Maps the source rectangle (srcX, srcY, srcWidth, srcHeight) onto the
    // target rectangle (x, y, width, height). Nothing happens for an empty
    // target or a source rectangle so small that a step becomes 0.
    void RenderScaled(int srcX, int srcY, int srcWidth, int srcHeight, uint32_t* target, int x, int y, int width,
                      int height, int rowLength);

    // Cuts the rectangle to the part that lies over the scaled source
    // picture (GetWidth() * 65536 / stepX by GetHeight() * 65536 / stepY):
    // a negative sy moves the top down by -sy rows and sets sy to 0, a
    // rectangle reaching past the picture is shortened; the same for x. False
    // for a step of 0 or less or when nothing remains.
    bool ClipToSource(RasterRect& rect, int64_t& sx, int64_t& sy, int64_t stepX, int64_t stepY);

    // The display colour of source pixel (x, y) by the grey or palette
    // mapping of GreySourceRender; 0 (black) outside the source or without
    // pixels.
    uint32_t GetPixelColour(int x, int y);
};

// The Render of the gel sources: a 16-bit image shown in grey (high values
// dark) or through the source's palette. With levels L over [min, max]:
// t = trunc((v - min) * L / (max - min)) (scale 1 when max == min); grey
// g = L - t clamped to 0..L in all three channels; palette entry t clamped
// to 0..L.
[[nodiscard]]
bool GreySourceRender(RasterSource& source, uint32_t* target, int x, int y, int width, int height, int rowLength,
                      int64_t sx, int64_t sy, int64_t stepX, int64_t stepY);

// The Render of a two-gel overlay over `first` (A) and `second` (B), read at
// the same source position, clipped to `overlay` (the smaller of the two).
// Each value becomes a darkness level a or b (levels - t, clamped to 0..L,
// L the larger of the two level counts). Difference: grey L - 2|a - b|
// clamped to 0..L, so equal gels are white. Otherwise orange/blue: blue a,
// green (a + b) / 2, red b. Channels above 255 (palette level counts) are
// held at 255 so that they cannot spill into the next channel.
[[nodiscard]]
bool OverlaySourceRender(RasterSource& overlay, RasterSource& first, RasterSource& second, bool difference,
                         uint32_t* target, int x, int y, int width, int height, int rowLength, int64_t sx,
                         int64_t sy, int64_t stepX, int64_t stepY);
