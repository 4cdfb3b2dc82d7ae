#include "core/image/ImageDecoders.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace {

struct PngSource {
    std::span<const uint8_t> bytes;
    size_t position = 0;
};

void ReadFromSpan(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->bytes.size() - source->position)
        png_error(png, "file ends early");
    std::memcpy(out, source->bytes.data() + source->position, count);
    source->position += count;
}

// libpng prints its messages unless told otherwise; a failed load is
// reported by the result alone.
void SilentError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void SilentWarning(png_structp, png_const_charp) {}

// Copies the blue (or grey) sample of each pixel of one decoded row.
void StoreRow(const uint8_t* row, int width, int channels, int bytesPerSample, uint16_t* out)
{
    const int blue = channels >= 3 ? 2 : 0;
    const size_t step = static_cast<size_t>(channels) * static_cast<size_t>(bytesPerSample);
    const uint8_t* p = row + static_cast<size_t>(blue) * static_cast<size_t>(bytesPerSample);
    for (int j = 0; j < width; ++j, p += step)
        out[j] = bytesPerSample == 2 ? static_cast<uint16_t>((p[0] << 8) | p[1]) : p[0];
}

// All that may longjmp happens here. It holds no object with a destructor:
// the buffers live in the caller, which a longjmp does not skip.
bool ReadPng(png_structp png, png_infop info, PngSource* source, Image16* target, std::vector<uint8_t>* buffer,
             CommonImageRefusal* refusal)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, source, ReadFromSpan);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (!imagedecode::SizeAllowed(width, height, *refusal))
        return false;

    if (colour == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (colour & PNG_COLOR_MASK_ALPHA)
        png_set_strip_alpha(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const int channels = png_get_channels(png, info);
    const int bytesPerSample = png_get_bit_depth(png, info) == 16 ? 2 : 1;
    const size_t rowBytes = png_get_rowbytes(png, info);
    if (rowBytes < static_cast<size_t>(width) * static_cast<size_t>(channels * bytesPerSample))
        return false;
    if (!target->Create(static_cast<int>(height), static_cast<int>(width), static_cast<int>(width)))
        return false;

    // An interlaced image fills its rows over several passes, so it needs all
    // of them at once; otherwise one row at a time will do.
    const size_t bufferRows = passes > 1 ? height : 1;
    buffer->assign(rowBytes * bufferRows, 0);
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 i = 0; i < height; ++i) {
            uint8_t* row = buffer->data() + (passes > 1 ? rowBytes * i : 0);
            png_read_row(png, row, nullptr);
            if (passes == 1)
                StoreRow(row, static_cast<int>(width), channels, bytesPerSample, target->RowAt(static_cast<int>(i)));
        }
    }
    if (passes > 1) {
        for (png_uint_32 i = 0; i < height; ++i)
            StoreRow(buffer->data() + rowBytes * i, static_cast<int>(width), channels, bytesPerSample,
                     target->RowAt(static_cast<int>(i)));
    }
    return true;
}

}  // namespace

namespace imagedecode {

bool DecodePng(std::span<const uint8_t> bytes, Image16& target, CommonImageRefusal& refusal)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source{bytes, 0};
    std::vector<uint8_t> buffer;
    const bool ok = ReadPng(png, info, &source, &target, &buffer, &refusal);
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

}  // namespace imagedecode
