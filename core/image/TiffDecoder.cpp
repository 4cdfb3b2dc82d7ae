#include "core/image/ImageDecoders.h"

#include <tiffio.h>

#include <algorithm>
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

// Anything else: libtiff's RGBA rendering, 8 bits per channel, as displayed.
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

}  // namespace

namespace imagedecode {

bool DecodeTiff(std::span<const uint8_t> bytes, Image16& target)
{
    std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(TIFFOpenOptionsAlloc());
    if (!options)
        return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), SilentHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), SilentHandler, nullptr);
    // Bounds libtiff's own buffers (strips, tag arrays) from damaged headers.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t{1} << 30);

    TiffSource source{bytes, 0};
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("memory", "r", &source, ReadBytes, WriteNothing,
                                                            SeekTo, CloseNothing, SizeOf, MapBytes,
                                                            UnmapNothing, options.get()));
    if (!tif)
        return false;
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height))
        return false;
    if (!SizeAllowed(width, height))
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
    const bool ok = grey && samples == 1 && (bits == 8 || bits == 16) && format == SAMPLEFORMAT_UINT &&
                            !TIFFIsTiled(tif.get())
                        ? ReadGreyRows(tif.get(), static_cast<int>(width), static_cast<int>(height), bits,
                                       photometric == PHOTOMETRIC_MINISWHITE, target)
                        : ReadRgba(tif.get(), static_cast<int>(width), static_cast<int>(height), target);
    return ok;
}

}  // namespace imagedecode
