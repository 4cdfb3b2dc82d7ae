/*
 * Encodes small pictures as PNG, JPEG, TIFF, BMP and GIF bytes, asking a callback for the colour
 * at a row and column. PNG and GIF collect their bytes through a write callback that appends to a
 * vector, JPEG copies a buffer that libjpeg allocates, TIFF goes through a temporary file, and BMP
 * is put together by hand. Where a format holds one grey sample or a palette index per pixel, the
 * blue component supplies it. Samples of 8 bits keep the low byte of a component, so callers must
 * give values that fit the chosen depth.
 */
#include "tests/core/image/ImageFileWriters.h"

#include "tests/support/TestEnv.h"

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <jpeglib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace imagefiles {

// The two factors differ, so a picture decoded with rows and columns exchanged does not match:
// (10, 5) gives 345 % 256 = 89, (5, 10) gives 225.
Rgb GreyRamp(int row, int column)
{
    const auto v = static_cast<uint16_t>((row * 31 + column * 7) % 256);
    return {v, v, v};
}

namespace {

// libpng calls this with successive pieces of the file; the io pointer is the vector that Png
// hands to png_set_write_fn.
void Append(png_structp png, png_bytep data, png_size_t n)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// Writes at `at` and moves it on by two, so successive calls fill a row that must already be long
// enough. 0x1234 becomes 12 34 big-endian, the order PNG wants, and 34 12 otherwise.
void Put16(std::vector<uint8_t>& row, size_t& at, uint16_t v, bool bigEndian)
{
    row[at++] = static_cast<uint8_t>(bigEndian ? v >> 8 : v);
    row[at++] = static_cast<uint8_t>(bigEndian ? v : v >> 8);
}

}  // namespace

std::vector<uint8_t> Png(int width, int height, const PngOptions& o, const PixelFn& pixel)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error callback given, libpng reports an error by jumping back to this point, where
    // setjmp then returns non-zero.
    if (setjmp(png_jmpbuf(png)))
        throw std::runtime_error("png write failed");
    png_set_write_fn(png, &out, Append, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), o.depth, o.colourType,
                 o.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (o.colourType == PNG_COLOR_TYPE_PALETTE) {
        // Entry i has blue i and red 255 - i, so blue is told apart.
        std::vector<png_color> palette(256);
        for (int i = 0; i < 256; ++i)
            palette[static_cast<size_t>(i)] = {static_cast<png_byte>(255 - i), 0, static_cast<png_byte>(i)};
        // PNG allows no more entries than the depth can index: depth 2 stores the first 4 of the
        // 256. The palette must be set before png_write_info, which writes it out.
        png_set_PLTE(png, info, palette.data(), 1 << std::min(o.depth, 8));
    }
    png_write_info(png, info);
    const int channels = o.colourType == 0 || o.colourType == 3 ? 1 : o.colourType == 2 ? 3 : o.colourType == 4 ? 2 : 4;
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height));
    for (int i = 0; i < height; ++i) {
        std::vector<uint8_t>& row = rows[static_cast<size_t>(i)];
        // Two bytes per sample is the most a depth needs. The zero fill matters below 8 bits,
        // where samples are ORed into their byte.
        row.assign(static_cast<size_t>(width * channels * 2 + 8), 0);
        size_t at = 0;
        for (int j = 0; j < width; ++j) {
            const Rgb c = pixel(i, j);
            if (o.depth < 8) {
                // Packed samples, most significant first.
                const int perByte = 8 / o.depth;
                const size_t byte = static_cast<size_t>(j / perByte);
                // At depth 2, column 5 falls in byte 1 as its second sample, and the shift is 8 -
                // 2 * 2 = 4.
                const int shift = 8 - o.depth * (j % perByte + 1);
                row[byte] = static_cast<uint8_t>(row[byte] | ((c.b & ((1 << o.depth) - 1)) << shift));
                continue;
            }
            const uint16_t samples[4] = {c.r, c.g, c.b, 0xFFFF};
            // Used for one or two channels: blue as the grey or index, then opaque alpha. The cast
            // at depth 8 turns 0xFFFF into 255.
            const uint16_t grey[2] = {c.b, 0xFFFF};
            for (int k = 0; k < channels; ++k) {
                const uint16_t v = channels <= 2 ? grey[k] : samples[k];
                if (o.depth == 16)
                    Put16(row, at, v, true);
                else
                    row[at++] = static_cast<uint8_t>(v);
            }
        }
    }
    // png_write_image takes the whole picture because it makes the Adam7 passes itself, going over
    // the rows repeatedly. The rows must therefore stay in memory until it returns.
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> Jpeg(int width, int height, bool grey, const PixelFn& pixel)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The handler has to be in place before jpeg_create_compress, which may already report an
    // error. The standard one ends the process on a fatal error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer, libjpeg allocates the memory and grows it as needed; pointer
    // and size are final only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. RGB input is stored as YCbCr
    // with reduced chroma resolution, so decoded colours come only near the given ones even at
    // quality 100.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width * 3));
    for (int i = 0; i < height; ++i) {
        for (int j = 0; j < width; ++j) {
            const Rgb c = pixel(i, j);
            if (grey) {
                row[static_cast<size_t>(j)] = static_cast<uint8_t>(c.b);
            } else {
                row[static_cast<size_t>(3 * j)] = static_cast<uint8_t>(c.r);
                row[static_cast<size_t>(3 * j + 1)] = static_cast<uint8_t>(c.g);
                row[static_cast<size_t>(3 * j + 2)] = static_cast<uint8_t>(c.b);
            }
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    // jpeg_destroy_compress leaves the memory destination's buffer to the caller, hence the copy
    // above and the free here.
    std::free(buffer);
    return out;
}

std::vector<uint8_t> Tiff(int width, int height, const TiffOptions& o, const PixelFn& pixel)
{
    // TIFFOpen works on a named file, so the picture is written to disk and read back.
    testenv::TempDir dir;
    const std::string path = (dir / "w.tif").string();
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(o.samples));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(o.bits));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // With three samples minIsWhite has no effect. With one it changes just the tag: the stored
    // values stay as `pixel` gave them.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 o.samples == 3 ? PHOTOMETRIC_RGB : o.minIsWhite ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
    const size_t sampleBytes = static_cast<size_t>(o.bits / 8);
    const size_t pixelBytes = sampleBytes * static_cast<size_t>(o.samples);
    // Stores one pixel at `at`, samples side by side as PLANARCONFIG_CONTIG demands; shared by the
    // tiled and the strip branch.
    const auto fill = [&](uint8_t* at, int i, int j) {
        const Rgb c = pixel(i, j);
        const uint16_t samples[3] = {c.r, c.g, c.b};
        for (int k = 0; k < o.samples; ++k) {
            const uint16_t v = o.samples == 1 ? c.b : samples[k];
            if (sampleBytes == 2)
                std::memcpy(at + 2 * k, &v, 2);  // libtiff takes native order
            else
                at[k] = static_cast<uint8_t>(v);
        }
    };
    if (o.tiled) {
        // TIFF requires tile sides that are multiples of 16, so this is the smallest tile.
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16u);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16u);
        std::vector<uint8_t> tile(16 * 16 * pixelBytes);
        for (int ty = 0; ty < height; ty += 16)
            for (int tx = 0; tx < width; tx += 16) {
                // Tiles at the right and bottom edge reach past the picture. At width 20 the
                // second tile has 4 real columns, and without the clearing the other 12 would keep
                // pixels of the tile before.
                std::fill(tile.begin(), tile.end(), 0);
                for (int i = ty; i < std::min(height, ty + 16); ++i)
                    for (int j = tx; j < std::min(width, tx + 16); ++j)
                        fill(tile.data() + (static_cast<size_t>(i - ty) * 16 + static_cast<size_t>(j - tx)) * pixelBytes,
                             i, j);
                TIFFWriteTile(tif, tile.data(), static_cast<uint32_t>(tx), static_cast<uint32_t>(ty), 0, 0);
            }
    } else {
        // Four rows per strip give a picture of more than four rows several strips.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4u);
        std::vector<uint8_t> row(static_cast<size_t>(width) * pixelBytes);
        for (int i = 0; i < height; ++i) {
            for (int j = 0; j < width; ++j)
                fill(row.data() + static_cast<size_t>(j) * pixelBytes, i, j);
            TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(i), 0);
        }
    }
    // Closing writes out the remaining data and the directory, so it must come before the file is
    // read.
    TIFFClose(tif);
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

// Little-endian, as BMP fields are; bits above the low 16 are dropped.
void U16(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}

void U32(std::vector<uint8_t>& v, uint32_t x)
{
    U16(v, x & 0xFFFF);
    U16(v, x >> 16);
}

}  // namespace

std::vector<uint8_t> Bmp(int width, int height, const BmpOptions& o, const PixelFn& pixel)
{
    // Zero above 8 bits, so the palette adds nothing to the offset and its loop, which divides by
    // entries - 1, does not run.
    const int entries = o.bits <= 8 ? 1 << o.bits : 0;
    const uint32_t headerSize = o.coreHeader ? 12 : 40;
    const uint32_t masks = o.bitFields ? 12 : 0;
    const uint32_t entryBytes = o.coreHeader ? 3 : 4;
    // Where the pixels start: an 8-bit file with the 40-byte header has 14 + 40 + 256 * 4 = 1078,
    // with the core header 14 + 12 + 256 * 3 = 794.
    const uint32_t offset = 14 + headerSize + masks + static_cast<uint32_t>(entries) * entryBytes;

    // Rows in file order (bottom-up unless top-down).
    std::vector<uint8_t> data;
    // BMP rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 * 4 =
    // 16 bytes, one of them padding.
    const uint32_t stride = (static_cast<uint32_t>(o.bits * width) + 31) / 32 * 4;
    for (int r = 0; r < height; ++r) {
        const int i = o.topDown ? r : height - 1 - r;
        if (o.rle) {
            // One run per pixel (count 1), then end of line; end of bitmap last.
            for (int j = 0; j < width; ++j) {
                const auto index = static_cast<uint8_t>(pixel(i, j).b & (entries - 1));
                data.push_back(1);
                // An RLE4 byte holds two indices with the first in the high half, so a run of one
                // pixel uses that half.
                data.push_back(o.bits == 4 ? static_cast<uint8_t>(index << 4) : index);
            }
            data.push_back(0);
            // After the escape byte 0, a 0 ends the line and a 1 ends the bitmap; the last row
            // goes straight to the latter.
            data.push_back(r + 1 == height ? 1 : 0);
            continue;
        }
        std::vector<uint8_t> row(stride, 0);
        for (int j = 0; j < width; ++j) {
            const Rgb c = pixel(i, j);
            const auto x = static_cast<size_t>(j);
            switch (o.bits) {
            case 1:
                row[x / 8] = static_cast<uint8_t>(row[x / 8] | ((c.b & 1) << (7 - x % 8)));
                break;
            case 4:
                row[x / 2] = static_cast<uint8_t>(row[x / 2] | ((c.b & 15) << (x % 2 == 0 ? 4 : 0)));
                break;
            case 8:
                row[x] = static_cast<uint8_t>(c.b);
                break;
            case 16: {
                // Each component drops its low three bits: (255, 128, 8) gives 31, 16 and 1,
                // packed as 0x7E01.
                const uint32_t v = ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3);
                row[2 * x] = static_cast<uint8_t>(v);
                row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
                break;
            }
            case 24:
                row[3 * x] = static_cast<uint8_t>(c.b);
                row[3 * x + 1] = static_cast<uint8_t>(c.g);
                row[3 * x + 2] = static_cast<uint8_t>(c.r);
                break;
            default:
                row[4 * x] = static_cast<uint8_t>(c.b);
                row[4 * x + 1] = static_cast<uint8_t>(c.g);
                row[4 * x + 2] = static_cast<uint8_t>(c.r);
                break;
            }
        }
        data.insert(data.end(), row.begin(), row.end());
    }

    std::vector<uint8_t> out{'B', 'M'};
    U32(out, offset + static_cast<uint32_t>(data.size()));
    U32(out, 0);
    U32(out, offset);
    U32(out, headerSize);
    if (o.coreHeader) {
        U16(out, static_cast<uint32_t>(width));
        U16(out, static_cast<uint32_t>(height));
        U16(out, 1);
        U16(out, static_cast<uint32_t>(o.bits));
    } else {
        U32(out, static_cast<uint32_t>(width));
        // A negative height is how this header marks rows stored from the top.
        U32(out, static_cast<uint32_t>(o.topDown ? -height : height));
        U16(out, 1);
        U16(out, static_cast<uint32_t>(o.bits));
        // The compression codes of the format: 1 is RLE8, 2 is RLE4, 3 is explicit masks and 0 is
        // plain pixels.
        U32(out, o.rle ? (o.bits == 8 ? 1u : 2u) : o.bitFields ? 3u : 0u);
        U32(out, static_cast<uint32_t>(data.size()));
        U32(out, 2835);
        U32(out, 2835);
        U32(out, 0);
        U32(out, 0);
        if (o.bitFields) {
            const bool wide = o.bits == 32;
            // The masks must match how the row loop packed the pixels: 0x7C00 covers bits 10 to
            // 14, where 16-bit rows keep red.
            U32(out, wide ? 0x00FF0000u : 0x7C00u);
            U32(out, wide ? 0x0000FF00u : 0x03E0u);
            U32(out, wide ? 0x000000FFu : 0x001Fu);
        }
    }
    for (int i = 0; i < entries; ++i) {
        const auto grey = static_cast<uint8_t>(i * 255 / (entries - 1));
        out.push_back(grey);
        out.push_back(grey);
        out.push_back(grey);
        if (!o.coreHeader)
            out.push_back(0);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

namespace {

// giflib takes a return value other than n as a failed write, so the full count is reported.
int AppendGif(GifFileType* gif, const GifByteType* data, int n)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

}  // namespace

std::vector<uint8_t> Gif(int width, int height, bool interlaced, const PixelFn& pixel)
{
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendGif, &error);
    std::vector<GifColorType> colours(256);
    // Entry 10 is (245, 0, 10), so a decoder that swaps red and blue gives itself away.
    for (int i = 0; i < 256; ++i)
        colours[static_cast<size_t>(i)] = {static_cast<GifByteType>(255 - i), 0, static_cast<GifByteType>(i)};
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    EGifPutScreenDesc(gif, width, height, 8, 0, map);
    // No colour map of its own, so the image uses the one in the screen descriptor.
    EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr);
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    const auto putRow = [&](int i) {
        for (int j = 0; j < width; ++j)
            line[static_cast<size_t>(j)] = static_cast<GifPixelType>(pixel(i, j).b);
        EGifPutLine(gif, line.data(), width);
    };
    // giflib stores lines in the order they arrive, so the four passes are made here. Height 10
    // gives rows 0 8, then 4, then 2 6, then 1 3 5 7 9.
    if (interlaced) {
        const int start[] = {0, 4, 2, 1};
        const int step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int i = start[pass]; i < height; i += step[pass])
                putRow(i);
    } else {
        for (int i = 0; i < height; ++i)
            putRow(i);
    }
    // Closing writes the trailer through AppendGif and releases gif, so `out` is complete only
    // from here on. The map is freed separately because the screen descriptor took a copy.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

}  // namespace imagefiles
