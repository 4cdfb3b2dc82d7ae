/*
 * Decodes a bitmap held in memory and keeps only its blue channel, as values 0 to 255 in a 16-bit
 * image. DecodeBmp first has ReadHeader check the header and collect the palette's blue bytes or
 * the blue mask, then passes the result to the run-length or the uncompressed reader. Both readers
 * rely on what ReadHeader established: an accepted size and a supported pair of depth and
 * compression. The accessors of Bytes do not check bounds, so a Has test must cover each read. The
 * target is created only after the pixel data has passed its checks.
 */
#include "core/image/ImageDecoders.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace {

// Windows and OS/2 bitmaps, read by hand: every offset and size from the
// file is checked against the bytes there before it is used.

constexpr uint32_t kRgb = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;

class Bytes {
public:
    explicit Bytes(std::span<const uint8_t> bytes) : b_(bytes) {}
    size_t Size() const { return b_.size(); }
    // Comparing with the remaining length avoids the sum offset + count, which could wrap; the
    // first test keeps the subtraction from doing so.
    bool Has(uint64_t offset, uint64_t count) const { return offset <= b_.size() && count <= b_.size() - offset; }
    uint8_t U8(size_t offset) const { return b_[offset]; }
    uint16_t U16(size_t offset) const { return static_cast<uint16_t>(b_[offset] | (b_[offset + 1] << 8)); }
    uint32_t U32(size_t offset) const
    {
        return uint32_t{b_[offset]} | (uint32_t{b_[offset + 1]} << 8) | (uint32_t{b_[offset + 2]} << 16) |
               (uint32_t{b_[offset + 3]} << 24);
    }
    const uint8_t* At(size_t offset) const { return b_.data() + offset; }

private:
    std::span<const uint8_t> b_;
};

// One channel of a packed pixel, scaled to 0..255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t top = 0;  // the channel's largest value

    explicit Channel(uint32_t m) : mask(m)
    {
        if (mask == 0)
            return;
        // For the mask 0x07E0 the shift is 5 and top is 63. A zero mask returns early, leaves top
        // at 0 and makes Value give 0 instead of dividing by it.
        shift = std::countr_zero(mask);
        top = mask >> shift;
    }
    uint16_t Value(uint32_t pixel) const
    {
        if (top == 0)
            return 0;
        // A wide mask times 255 would overflow 32 bits, hence the 64-bit product. The division
        // truncates: 16 in a five-bit channel gives 16 * 255 / 31 = 131.
        return static_cast<uint16_t>(static_cast<uint64_t>((pixel & mask) >> shift) * 255 / top);
    }
};

// What ReadHeader hands to the pixel readers. Depths up to 8 take their colour from paletteBlue,
// 16 and 32 bits from blueMask, and 24 bits need neither.
struct Header {
    int64_t width = 0;
    int64_t height = 0;  // rows; the file's sign says top-down
    bool topDown = false;
    int bits = 0;
    uint32_t compression = kRgb;
    uint32_t blueMask = 0;
    std::vector<uint16_t> paletteBlue;
};

// Returns false for a header it does not support. The refusal is passed only to SizeAllowed, so
// the other failures leave it as the caller set it.
bool ReadHeader(const Bytes& b, Header& h, uint32_t& pixelOffset, CommonImageRefusal& refusal)
{
    if (!b.Has(0, 18) || b.U8(0) != 'B' || b.U8(1) != 'M')
        return false;
    pixelOffset = b.U32(10);
    const uint32_t headerSize = b.U32(14);
    // With the whole header present, the fixed field reads below stay inside the data; only masks
    // that follow a 40-byte header need a test of their own.
    if (!b.Has(14, headerSize))
        return false;
    size_t paletteOffset = 14 + static_cast<size_t>(headerSize);
    int entryBytes = 4;
    uint32_t colours = 0;
    // The short header has unsigned 16-bit sizes, palette entries of three bytes and no
    // compression field, so compression stays kRgb and the rows run bottom-up.
    if (headerSize == 12) {
        h.width = b.U16(18);
        h.height = b.U16(20);
        h.bits = b.U16(24);
        entryBytes = 3;
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 || headerSize == 108 ||
               headerSize == 124) {
        h.width = static_cast<int32_t>(b.U32(18));
        const auto height = static_cast<int32_t>(b.U32(22));
        h.topDown = height < 0;
        // Widened before the sign is changed, because -2147483648 has no positive counterpart in
        // 32 bits.
        h.height = height < 0 ? -int64_t{height} : int64_t{height};
        h.bits = b.U16(28);
        h.compression = b.U32(30);
        colours = b.U32(46);
        // OS/2's 64-byte header gives compressions 3 and 4 other meanings.
        if (headerSize == 64 && h.compression > kRle4)
            return false;
        if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
            // The masks start at byte 54 in the order red, green, blue, which puts blue 8 bytes
            // further. After a 40-byte header they are extra data and push the palette back by 12
            // or 16 bytes; the longer headers contain them.
            size_t masks = 14 + 40;
            if (headerSize == 40) {
                const size_t extra = h.compression == kBitFields ? 12 : 16;
                if (!b.Has(masks, extra))
                    return false;
                paletteOffset += extra;
            }
            h.blueMask = b.U32(masks + 8);
        }
    } else {
        return false;
    }
    if (h.width <= 0 ||
        !imagedecode::SizeAllowed(static_cast<uint64_t>(h.width), static_cast<uint64_t>(h.height), refusal))
        return false;

    switch (h.bits) {
    case 1:
    case 4:
    case 8:
        if (h.compression != kRgb && !(h.compression == kRle8 && h.bits == 8) &&
            !(h.compression == kRle4 && h.bits == 4))
            return false;
        break;
    case 16:
    case 32:
        // Without masks in the file, blue is the lowest five bits of a 16-bit pixel or the lowest
        // byte of a 32-bit one.
        if (h.compression == kRgb)
            h.blueMask = h.bits == 16 ? 0x001Fu : 0x000000FFu;
        else if (h.compression != kBitFields && h.compression != kAlphaBitFields)
            return false;
        break;
    case 24:
        if (h.compression != kRgb)
            return false;
        break;
    default:
        return false;
    }
    // Run-length data runs bottom-up only.
    if (h.topDown && (h.compression == kRle8 || h.compression == kRle4))
        return false;

    if (h.bits <= 8) {
        const uint32_t full = 1u << h.bits;
        // Zero stands for a full palette, and a larger count is cut to it: at 8 bits, 0 and 300
        // both give 256, while 16 stays 16.
        const uint32_t count = colours == 0 || colours > full ? full : colours;
        if (!b.Has(paletteOffset, uint64_t{count} * static_cast<uint64_t>(entryBytes)))
            return false;
        h.paletteBlue.resize(count);
        // Blue is the first byte of an entry in both the three-byte and the four-byte form.
        for (uint32_t i = 0; i < count; ++i)
            h.paletteBlue[i] = b.U8(paletteOffset + static_cast<size_t>(i) * static_cast<size_t>(entryBytes));
    }
    return true;
}

// A palette may be shorter than the pixel depth can index; in the normal build an index past its
// end gives 0.
uint16_t PaletteBlue(const Header& h, uint32_t index)
{
#ifdef TQ_FUZZ_SELF_TEST_BROKEN_BMP_PALETTE
    // Only for showing that the fuzz replay catches a missing bounds check:
    // a build with this switch reads past the palette.
    return h.paletteBlue.data()[index];
#else
    return index < h.paletteBlue.size() ? h.paletteBlue[index] : 0;
#endif
}

// Row i of the image (counted from the top) is row r of the file.
int FileRow(const Header& h, int i)
{
    return h.topDown ? i : static_cast<int>(h.height) - 1 - i;
}

bool ReadUncompressed(const Bytes& b, uint32_t offset, const Header& h, Image16& target)
{
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) /
    // 32 = 4 words, so 16 bytes.
    const uint64_t stride = (static_cast<uint64_t>(h.bits) * static_cast<uint64_t>(h.width) + 31) / 32 * 4;
    if (!b.Has(offset, stride * static_cast<uint64_t>(h.height)))
        return false;
    const int width = static_cast<int>(h.width);
    const int height = static_cast<int>(h.height);
    if (!target.Create(height, width, width))
        return false;
    const Channel blue(h.blueMask);
    for (int i = 0; i < height; ++i) {
        const uint8_t* row = b.At(offset + static_cast<size_t>(stride) * static_cast<size_t>(FileRow(h, i)));
        uint16_t* out = target.RowAt(i);
        for (int j = 0; j < width; ++j) {
            const auto x = static_cast<size_t>(j);
            switch (h.bits) {
            case 1:
                // The leftmost pixel is in the highest bit: x = 10 reads byte 1 shifted right by
                // 5.
                out[j] = PaletteBlue(h, (row[x / 8] >> (7 - x % 8)) & 1u);
                break;
            case 4:
                out[j] = PaletteBlue(h, (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xFu);
                break;
            case 8:
                out[j] = PaletteBlue(h, row[x]);
                break;
            case 16:
                out[j] = blue.Value(uint32_t{row[2 * x]} | (uint32_t{row[2 * x + 1]} << 8));
                break;
            case 24:
                // The three bytes of a pixel are stored as blue, green, red.
                out[j] = row[3 * x];
                break;
            default:
                out[j] = blue.Value(uint32_t{row[4 * x]} | (uint32_t{row[4 * x + 1]} << 8) |
                                    (uint32_t{row[4 * x + 2]} << 16) | (uint32_t{row[4 * x + 3]} << 24));
                break;
            }
        }
    }
    return true;
}

// RLE8 and RLE4: pairs (count, value) for runs, (0, code) for the end of a
// line (0), of the bitmap (1), a move (2, then dx, dy) or a literal run of
// `code` pixels padded to a 16-bit boundary. Pixels no code reaches keep
// palette index 0.
bool ReadRunLength(const Bytes& b, uint32_t offset, const Header& h, Image16& target)
{
    const int64_t width = h.width;
    const int64_t height = h.height;
    std::vector<uint8_t> indices(static_cast<size_t>(width * height), 0);
    const bool four = h.compression == kRle4;
    int64_t x = 0, y = 0;  // y counts rows from the bottom
    // x also advances past the right edge, where pixels are dropped rather than wrapped; only an
    // end-of-line or move code changes the row.
    const auto put = [&](uint32_t index) {
        if (x < width && y < height)
            indices[static_cast<size_t>((height - 1 - y) * width + x)] = static_cast<uint8_t>(index);
        ++x;
    };
    size_t pos = offset;
    bool ended = false;
    // Leaving the loop with y at height counts as complete, so a file whose last line is closed
    // but which has no end-of-bitmap code is accepted.
    while (!ended && y < height && b.Has(pos, 2)) {
        const uint32_t count = b.U8(pos);
        const uint32_t code = b.U8(pos + 1);
        pos += 2;
        if (count > 0) {
            // A four-bit run alternates between the two halves of the code byte: count 5 with 0x12
            // gives 1, 2, 1, 2, 1.
            for (uint32_t i = 0; i < count; ++i)
                put(four ? (i % 2 == 0 ? code >> 4 : code & 0xFu) : code);
        } else if (code == 0) {
            x = 0;
            ++y;
        } else if (code == 1) {
            ended = true;
        } else if (code == 2) {
            if (!b.Has(pos, 2))
                return false;
            x += b.U8(pos);
            y += b.U8(pos + 1);
            pos += 2;
        } else {
            // Five literal pixels of four bits take 3 bytes and are padded to 4; the padding has
            // to be skipped or the next pair would be read from the wrong place.
            const size_t bytes = four ? (code + 1) / 2 : code;
            const size_t padded = (bytes + 1) & ~size_t{1};
            if (!b.Has(pos, padded))
                return false;
            for (uint32_t i = 0; i < code; ++i) {
                const uint8_t v = b.U8(pos + (four ? i / 2 : i));
                put(four ? (i % 2 == 0 ? v >> 4 : v & 0xFu) : v);
            }
            pos += padded;
        }
    }
    // Data that stops before the end of the bitmap is a damaged file.
    if (!ended && y < height)
        return false;
    if (!target.Create(static_cast<int>(height), static_cast<int>(width), static_cast<int>(width)))
        return false;
    // The indices are already in top-down order without row padding, so one pass maps them through
    // the palette.
    for (size_t i = 0; i < indices.size(); ++i)
        target.pixels[i] = PaletteBlue(h, indices[i]);
    return true;
}

}  // namespace

namespace imagedecode {

bool DecodeBmp(std::span<const uint8_t> bytes, Image16& target, CommonImageRefusal& refusal)
{
    const Bytes b(bytes);
    Header header;
    uint32_t offset = 0;
    if (!ReadHeader(b, header, offset, refusal))
        return false;
    if (header.compression == kRle8 || header.compression == kRle4)
        return ReadRunLength(b, offset, header, target);
    return ReadUncompressed(b, offset, header, target);
}

}  // namespace imagedecode
