#include "core/image/ImageDecoders.h"

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A read-only TIFF "file" over bytes in memory, for TIFFClientOpen.
struct TiffSource {
    std::span<const uint8_t> bytes;
    uint64_t position = 0;
};

tmsize_t ReadBytes(thandle_t handle, void* out, tmsize_t count)
{
    auto* source = static_cast<TiffSource*>(handle);
    if (count <= 0)
        return 0;
    const uint64_t left = source->bytes.size() - std::min<uint64_t>(source->position, source->bytes.size());
    const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(count), left);
    if (n > 0)
        std::memcpy(out, source->bytes.data() + source->position, static_cast<size_t>(n));
    source->position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t WriteNothing(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t SeekTo(thandle_t handle, toff_t offset, int whence)
{
    auto* source = static_cast<TiffSource*>(handle);
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = source->position;
    else if (whence == SEEK_END)
        base = source->bytes.size();
    source->position = base + offset;
    return source->position;
}

int CloseNothing(thandle_t)
{
    return 0;
}

// The bytes are in memory already, so libtiff may read them in place (its
// reads of uncompressed tiles also go wrong in 4.5 without a mapping).
int MapBytes(thandle_t handle, void** base, toff_t* size)
{
    auto* source = static_cast<TiffSource*>(handle);
    *base = const_cast<uint8_t*>(source->bytes.data());
    *size = source->bytes.size();
    return 1;
}

void UnmapNothing(thandle_t, void*, toff_t) {}

toff_t SizeOf(thandle_t handle)
{
    return static_cast<TiffSource*>(handle)->bytes.size();
}

int SilentHandler(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;  // handled: libtiff prints nothing
}

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
struct OptionsFreer {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Opens the bytes with libtiff printing nothing; null when they are no TIFF.
TiffHandle OpenQuietly(TiffSource& source)
{
    std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(TIFFOpenOptionsAlloc());
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), SilentHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), SilentHandler, nullptr);
    // Bounds libtiff's own buffers (strips, tag arrays) from damaged headers.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t{1} << 30);
    // The handle keeps its own copy of the options.
    return TiffHandle(TIFFClientOpenExt("memory", "r", &source, ReadBytes, WriteNothing, SeekTo, CloseNothing,
                                        SizeOf, MapBytes, UnmapNothing, options.get()));
}

// A grey image of 8 or 16 bits per sample that libtiff can hand over row by
// row, keeping its full depth.
bool ReadGreyRows(TIFF* tif, int width, int height, int bits, bool whiteIsZero, Image16& target)
{
    const tmsize_t rowBytes = TIFFScanlineSize(tif);
    if (rowBytes < static_cast<tmsize_t>(width) * (bits / 8))
        return false;
    if (!target.Create(height, width, width))
        return false;
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    const uint16_t top = bits == 16 ? 65535 : 255;
    for (int i = 0; i < height; ++i) {
        if (TIFFReadScanline(tif, row.data(), static_cast<uint32_t>(i), 0) < 0)
            return false;
        uint16_t* out = target.RowAt(i);
        for (int j = 0; j < width; ++j) {
            uint16_t v = row[static_cast<size_t>(j)];
            if (bits == 16)  // libtiff hands samples over in the machine's order
                std::memcpy(&v, row.data() + 2 * static_cast<size_t>(j), 2);
            out[j] = whiteIsZero ? static_cast<uint16_t>(top - v) : v;
        }
    }
    return true;
}

// An 8-bit palette image row by row (libtiff undoes the compression and
// its predictor), each index replaced by the blue level of its colour map
// entry, the value every common image file gives. Maps written with 8-bit entries are taken as they are, proper
// 16-bit maps by their high byte, as libtiff's own rendering does.
bool ReadPaletteRows(TIFF* tif, int width, int height, Image16& target)
{
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
        return false;
    const bool eightBitMap = std::all_of(red, red + 256, [](uint16_t v) { return v < 256; }) &&
                             std::all_of(green, green + 256, [](uint16_t v) { return v < 256; }) &&
                             std::all_of(blue, blue + 256, [](uint16_t v) { return v < 256; });
    std::array<uint16_t, 256> grey{};
    for (size_t i = 0; i < grey.size(); ++i) {
        const auto level = [&](const uint16_t* plane) { return eightBitMap ? plane[i] : plane[i] >> 8; };
        grey[i] = static_cast<uint16_t>(level(blue));
    }
    const tmsize_t rowBytes = TIFFScanlineSize(tif);
    if (rowBytes < static_cast<tmsize_t>(width))
        return false;
    if (!target.Create(height, width, width))
        return false;
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    for (int i = 0; i < height; ++i) {
        if (TIFFReadScanline(tif, row.data(), static_cast<uint32_t>(i), 0) < 0)
            return false;
        uint16_t* out = target.RowAt(i);
        for (int j = 0; j < width; ++j)
            out[j] = grey[row[static_cast<size_t>(j)]];
    }
    return true;
}

// Anything else: libtiff's RGBA rendering, 8 bits per channel, as displayed;
// libtiff also undoes the compression and its predictor. Each pixel is the
// blue channel, as for every common image file (the grey of a grey image; a
// grey ramp colour map gives back its indices).
bool ReadRgba(TIFF* tif, int width, int height, Image16& target)
{
    std::vector<uint32_t> raster(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (!TIFFReadRGBAImageOriented(tif, static_cast<uint32_t>(width), static_cast<uint32_t>(height), raster.data(),
                                   ORIENTATION_TOPLEFT, 0))
        return false;
    if (!target.Create(height, width, width))
        return false;
    for (int i = 0; i < height; ++i) {
        const uint32_t* in = raster.data() + static_cast<size_t>(i) * static_cast<size_t>(width);
        uint16_t* out = target.RowAt(i);
        for (int j = 0; j < width; ++j)
            out[j] = static_cast<uint16_t>(TIFFGetB(in[j]));
    }
    return true;
}

// Whether a strip or tile of the image runs past the end of the bytes: a
// file cut short, whose pixels libtiff could not read to the end.
bool EndsBeforeItsPixels(TIFF* tif, uint64_t size)
{
    const uint32_t count = TIFFNumberOfStrips(tif);
    for (uint32_t i = 0; i < count; ++i) {
        int error = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &error);
        if (error != 0)
            return false;
        const uint64_t length = TIFFGetStrileByteCountWithErr(tif, i, &error);
        if (error != 0)
            return false;
        if (offset > size || length > size - offset)
            return true;
    }
    return false;
}

}  // namespace

namespace imagedecode {

bool DecodeTiff(std::span<const uint8_t> bytes, Image16& target, CommonImageRefusal& refusal)
{
    TiffSource source{bytes, 0};
    TiffHandle tif = OpenQuietly(source);
    if (!tif)
        return false;
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height))
        return false;
    if (!SizeAllowed(width, height, refusal))
        return false;
    uint16_t samples = 1, bits = 1, photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    // Colour, alpha and a few extra channels at most: thousands of samples
    // per pixel come from a damaged header, and libtiff's colour rendering
    // would work through every one of them in every row (half a minute and
    // half a gigabyte for a 212-byte file).
    constexpr uint16_t kMaxSamplesPerPixel = 16;
    if (samples == 0 || samples > kMaxSamplesPerPixel)
        return false;
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const bool rows = samples == 1 && format == SAMPLEFORMAT_UINT && !TIFFIsTiled(tif.get());
    const bool ok = photometric == PHOTOMETRIC_PALETTE && bits == 8 && rows
                        ? ReadPaletteRows(tif.get(), static_cast<int>(width), static_cast<int>(height), target)
                    : grey && rows && (bits == 8 || bits == 16)
                        ? ReadGreyRows(tif.get(), static_cast<int>(width), static_cast<int>(height), bits,
                                       photometric == PHOTOMETRIC_MINISWHITE, target)
                        : ReadRgba(tif.get(), static_cast<int>(width), static_cast<int>(height), target);
    if (!ok && EndsBeforeItsPixels(tif.get(), bytes.size()))
        refusal.cause = CommonImageRefusal::Cause::CutShort;
    return ok;
}

bool IsCompressedTiff(std::span<const uint8_t> bytes)
{
    TiffSource source{bytes, 0};
    TiffHandle tif = OpenQuietly(source);
    if (!tif)
        return false;
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
    return compression != COMPRESSION_NONE;
}

}  // namespace imagedecode
