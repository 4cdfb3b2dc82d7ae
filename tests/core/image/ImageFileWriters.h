#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Writers of small common image files for the decoder tests, built on the
// reference libraries (libpng, libjpeg, libtiff, giflib) or, for BMP, from
// the documented layout. Each returns the file's bytes.
namespace imagefiles {

// An RGB colour per pixel, 0..255 or 0..65535 with 16-bit samples.
struct Rgb {
    uint16_t r = 0, g = 0, b = 0;
};
using PixelFn = std::function<Rgb(int row, int column)>;

struct PngOptions {
    int colourType = 0;  // PNG_COLOR_TYPE_*: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int depth = 8;       // 1, 2, 4, 8 or 16
    bool interlaced = false;
};
std::vector<uint8_t> Png(int width, int height, const PngOptions& options, const PixelFn& pixel);

// Grey (1 component) or RGB, quality 100.
std::vector<uint8_t> Jpeg(int width, int height, bool grey, const PixelFn& pixel);

struct TiffOptions {
    int samples = 1;  // 1 grey, 3 RGB
    int bits = 8;     // 8 or 16
    bool minIsWhite = false;
    bool tiled = false;
};
std::vector<uint8_t> Tiff(int width, int height, const TiffOptions& options, const PixelFn& pixel);

struct BmpOptions {
    int bits = 24;  // 1, 4, 8 (palette of grey levels), 16 (5-5-5), 24, 32
    bool topDown = false;
    bool rle = false;       // RLE8 for 8 bits, RLE4 for 4 bits
    bool coreHeader = false;  // the 12-byte OS/2 header
    bool bitFields = false;   // 16 or 32 bits with explicit masks (blue in bits 0..4 / 0..7)
};
// Palette images use palette entry i = grey (i * 255 / (entries - 1)) and
// the blue component's value as the index.
std::vector<uint8_t> Bmp(int width, int height, const BmpOptions& options, const PixelFn& pixel);

// A palette of 256 grey levels, the blue component as the index.
std::vector<uint8_t> Gif(int width, int height, bool interlaced, const PixelFn& pixel);

// A grey ramp: (row * 31 + column * 7) % 256.
Rgb GreyRamp(int row, int column);

}  // namespace imagefiles
