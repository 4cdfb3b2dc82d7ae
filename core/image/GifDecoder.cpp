/*
 * Decodes the first image of a GIF held in memory by means of giflib. The library pulls its bytes
 * through a callback, while the main loop walks the records, skips extensions and returns once an
 * image has been read or has failed. Reading is strictly sequential, so each record must be
 * consumed in full before the next type is asked for. Later images of an animation are not
 * reached.
 */
#include "core/image/ImageDecoders.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <cstring>
#include <vector>

namespace {

// The read cursor giflib hands back as user data. The position never passes the end of the bytes,
// which keeps the subtraction in ReadBytes from wrapping.
struct GifSource {
    std::span<const uint8_t> bytes;
    size_t position = 0;
};

int ReadBytes(GifFileType* gif, GifByteType* out, int count)
{
    auto* source = static_cast<GifSource*>(gif->UserData);
    // A request past the end is cut to what remains: with 10 bytes left, asking for 16 returns 10.
    const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), source->bytes.size() - source->position);
    std::memcpy(out, source->bytes.data() + source->position, n);
    source->position += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

bool SkipExtension(GifFileType* gif)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
        return false;
    // A null block marks the end of the extension. Stopping sooner would leave sub-blocks to be
    // read as the next record type.
    while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
    }
    return true;
}

// The first image of the file, its rows de-interlaced, each pixel the blue
// of its colour-table entry.
bool ReadFirstImage(GifFileType* gif, Image16& target, CommonImageRefusal& refusal)
{
    if (DGifGetImageDesc(gif) == GIF_ERROR)
        return false;
    const int width = gif->Image.Width;
    const int height = gif->Image.Height;
    // The signs are tested before the casts, since a negative int would become a huge unsigned
    // size.
    if (width <= 0 || height <= 0 ||
        !imagedecode::SizeAllowed(static_cast<uint64_t>(width), static_cast<uint64_t>(height), refusal))
        return false;
    // The image's own colour table takes precedence over the file's global one. With neither, the
    // indices have no colours.
    const ColorMapObject* map = gif->Image.ColorMap != nullptr ? gif->Image.ColorMap : gif->SColorMap;
    if (map == nullptr || map->Colors == nullptr)
        return false;
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    if (!target.Create(height, width, width))
        return false;
    const auto storeLine = [&](int row) {
        uint16_t* out = target.RowAt(row);
        for (int j = 0; j < width; ++j) {
            const int index = line[static_cast<size_t>(j)];
            out[j] = index < map->ColorCount ? map->Colors[index].Blue : 0;
        }
    };
    if (gif->Image.Interlace) {
        // Interlaced rows arrive in four passes that together cover each row once. For a height of
        // 10 the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
        static constexpr int kStart[] = {0, 4, 2, 1};
        static constexpr int kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int row = kStart[pass]; row < height; row += kStep[pass]) {
                if (DGifGetLine(gif, line.data(), width) == GIF_ERROR)
                    return false;
                storeLine(row);
            }
    } else {
        for (int row = 0; row < height; ++row) {
            if (DGifGetLine(gif, line.data(), width) == GIF_ERROR)
                return false;
            storeLine(row);
        }
    }
    return true;
}

}  // namespace

namespace imagedecode {

bool DecodeGif(std::span<const uint8_t> bytes, Image16& target, CommonImageRefusal& refusal)
{
    GifSource source{bytes, 0};
    int error = 0;
    // Declared after source, so the handle is closed while the cursor it points to still exists.
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, ReadBytes, &error));
    if (!gif)
        return false;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
            return false;
        switch (type) {
        case IMAGE_DESC_RECORD_TYPE:
            return ReadFirstImage(gif.get(), target, refusal);
        case EXTENSION_RECORD_TYPE:
            if (!SkipExtension(gif.get()))
                return false;
            break;
        default:  // the end, or no image at all
            return false;
        }
    }
}

}  // namespace imagedecode
