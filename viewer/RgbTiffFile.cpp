/*
 * Builds the 140 bytes that precede the pixels of an RGB TIFF and joins them with the pixel data,
 * either in a vector or in a file on disk. EncodeRgbTiffHeader gets the byte count from PixelBytes
 * and fills the header front to back through a ByteWriter, so the order of its calls is the file
 * layout. EncodeRgbTiff and WriteRgbTiffFile both start from that header and compare the pixel
 * buffer with the same count before they produce output.
 */
#include "viewer/RgbTiffFile.h"

#include <cstdio>
#include <limits>
#include <memory>

namespace {

constexpr uint16_t kShort = 3;
constexpr uint16_t kLong = 4;
constexpr uint32_t kDirectoryOffset = 14;
constexpr uint32_t kBitsPerSampleOffset = 8;
constexpr uint16_t kEntryCount = 10;
// A SHORT holds sizes up to this; above it the size is written as LONG.
constexpr int kLargestShort = 0xFFFF;

// Appends little-endian values without a bounds check, so the span must be large enough for all
// calls. The header fills its array exactly: 8 + 6 + 2 + 10 x 12 + 4 = 140 bytes.
class ByteWriter {
public:
    explicit ByteWriter(std::span<uint8_t> out) : out_(out) {}

    void U16(uint16_t v)
    {
        out_[at_++] = static_cast<uint8_t>(v & 0xFF);
        out_[at_++] = static_cast<uint8_t>(v >> 8);
    }
    void U32(uint32_t v)
    {
        for (int shift = 0; shift < 32; shift += 8)
            out_[at_++] = static_cast<uint8_t>((v >> shift) & 0xFF);
    }
    // One directory entry; a SHORT value sits in the low two bytes of the
    // four-byte value field, the other two stay 0.
    void Entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
    {
        // Twelve bytes per entry. Tag 256 as SHORT with value 640 (0x0280) becomes 00 01, 03 00,
        // 01 00 00 00, 80 02 00 00.
        U16(tag);
        U16(type);
        U32(count);
        U32(value);
    }
    std::size_t Position() const { return at_; }

private:
    std::span<uint8_t> out_;
    std::size_t at_ = 0;
};

uint16_t SizeType(int size) { return size > kLargestShort ? kLong : kShort; }

std::optional<uint64_t> PixelBytes(int width, int height)
{
    if (width <= 0 || height <= 0)
        return std::nullopt;
    // Widened before multiplying, because int would overflow: 40,000 x 40,000 x 3 is
    // 4,800,000,000, which the limit below then refuses.
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3;
    if (bytes > std::numeric_limits<uint32_t>::max() - kRgbTiffPixelOffset)
        return std::nullopt;
    return bytes;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::optional<std::array<uint8_t, kRgbTiffPixelOffset>> EncodeRgbTiffHeader(int width, int height)
{
    const std::optional<uint64_t> pixelBytes = PixelBytes(width, height);
    if (!pixelBytes)
        return std::nullopt;
    std::array<uint8_t, kRgbTiffPixelOffset> header{};
    ByteWriter w(header);
    w.U16(0x4949);  // "II": little-endian
    w.U16(42);
    w.U32(kDirectoryOffset);
    w.U16(8);  // bits per sample: red, green, blue
    w.U16(8);
    w.U16(8);
    w.U16(kEntryCount);
    w.Entry(254, kLong, 1, 0);                                      // NewSubfileType
    w.Entry(256, SizeType(width), 1, static_cast<uint32_t>(width));    // ImageWidth
    w.Entry(257, SizeType(height), 1, static_cast<uint32_t>(height));  // ImageLength
    // Three SHORTs take 6 bytes and do not fit the four-byte value field, so the entry holds their
    // offset instead.
    w.Entry(258, kShort, 3, kBitsPerSampleOffset);                 // BitsPerSample
    w.Entry(259, kShort, 1, 1);                                     // Compression: none
    w.Entry(262, kShort, 1, 2);                                     // PhotometricInterpretation: RGB
    w.Entry(273, kLong, 1, static_cast<uint32_t>(kRgbTiffPixelOffset));  // StripOffsets
    w.Entry(277, kShort, 1, 3);                                     // SamplesPerPixel
    w.Entry(279, kLong, 1, static_cast<uint32_t>(*pixelBytes));     // StripByteCounts
    w.Entry(284, kShort, 1, 1);                                     // PlanarConfiguration: chunky
    w.U32(0);                                                       // no further directory
    return header;
}

std::vector<uint8_t> EncodeRgbTiff(int width, int height, std::span<const uint8_t> rgb)
{
    const auto header = EncodeRgbTiffHeader(width, height);
    // The header test has to come first: a header exists only when PixelBytes has a value, which
    // makes the dereference valid.
    if (!header || rgb.size() != *PixelBytes(width, height))
        return {};
    std::vector<uint8_t> file(header->begin(), header->end());
    file.insert(file.end(), rgb.begin(), rgb.end());
    return file;
}

RgbTiffWriteResult WriteRgbTiffFile(const std::filesystem::path& path, int width, int height,
                                    std::span<const uint8_t> rgb)
{
    const auto header = EncodeRgbTiffHeader(width, height);
    if (!header || rgb.size() != *PixelBytes(width, height))
        return RgbTiffWriteResult::BadSize;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return RgbTiffWriteResult::CannotOpen;
    bool written = std::fwrite(header->data(), 1, header->size(), file.get()) == header->size() &&
                   std::fwrite(rgb.data(), 1, rgb.size(), file.get()) == rgb.size();
    // Closing flushes buffered bytes, so a full disk may show up only here. The handle is released
    // to get at the result of fclose, which stands left of && so that the file is closed even
    // after a short write.
    written = std::fclose(file.release()) == 0 && written;
    if (!written) {
        // Only a file of our own making is removed, never a device or a
        // link that the chosen name happened to be.
        std::error_code ignored;
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored)))
            std::filesystem::remove(path, ignored);
        return RgbTiffWriteResult::CannotWrite;
    }
    return RgbTiffWriteResult::Written;
}
