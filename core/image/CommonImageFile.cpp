/*
 * Recognises an image by its leading bytes, passes the whole file to the matching decoder and
 * settles what the caller sees afterwards. Loading by path reads the file into memory and then
 * takes the same route as decoding from memory, where a failure empties the target. The compressed
 * TIFF loader works apart from that route and replaces the target only on success.
 */
#include "core/image/CommonImageFile.h"

#include "core/image/ImageDecoders.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool StartsWith(std::span<const uint8_t> bytes, const char* magic, size_t n)
{
    // The length test comes first so that memcmp stays within a short span. The length is passed
    // in because the TIFF marks contain a zero byte, where strlen would stop.
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

}  // namespace

namespace imagedecode {

bool SizeAllowed(uint64_t width, uint64_t height, CommonImageRefusal& refusal)
{
    // The refusal is left as it is here; DecodeCommonImage later turns a cause of None into
    // Damaged.
    if (width == 0 || height == 0)
        return false;
    // Bounding each side first keeps the product within 2^56. Without that, 2^32 x 2^32 would wrap
    // to 0 and pass.
    if (width <= kMaxCommonImagePixels && height <= kMaxCommonImagePixels && width * height <= kMaxCommonImagePixels)
        return true;
    refusal = {CommonImageRefusal::Cause::TooLarge, width, height};
    return false;
}

}  // namespace imagedecode

std::string TooLargeImageText(uint64_t width, uint64_t height)
{
    return "The image is too large: " + std::to_string(width) + " x " + std::to_string(height) + " pixels, at most " +
           std::to_string(kMaxCommonImagePixels) + ".";
}

CommonImageFormat SniffCommonImageFormat(std::span<const uint8_t> head)
{
    if (StartsWith(head, "\x89PNG\r\n\x1a\n", 8))
        return CommonImageFormat::Png;
    if (StartsWith(head, "\xFF\xD8\xFF", 3))
        return CommonImageFormat::Jpeg;
    if (StartsWith(head, "II*\0", 4) || StartsWith(head, "MM\0*", 4))
        return CommonImageFormat::Tiff;
    if (StartsWith(head, "BM", 2))
        return CommonImageFormat::Bmp;
    if (StartsWith(head, "GIF87a", 6) || StartsWith(head, "GIF89a", 6))
        return CommonImageFormat::Gif;
    return CommonImageFormat::Unknown;
}

bool DecodeCommonImage(std::span<const uint8_t> bytes, Image16& target, CommonImageRefusal* refusal)
{
    bool ok = false;
    // Separates an unrecognised format, whose cause stays None, from a recognised file that its
    // decoder rejected.
    bool known = true;
    CommonImageRefusal why;
    switch (SniffCommonImageFormat(bytes)) {
    case CommonImageFormat::Png:
        ok = imagedecode::DecodePng(bytes, target, why);
        break;
    case CommonImageFormat::Jpeg:
        ok = imagedecode::DecodeJpeg(bytes, target, why);
        break;
    case CommonImageFormat::Tiff:
        ok = imagedecode::DecodeTiff(bytes, target, why);
        break;
    case CommonImageFormat::Bmp:
        ok = imagedecode::DecodeBmp(bytes, target, why);
        break;
    case CommonImageFormat::Gif:
        ok = imagedecode::DecodeGif(bytes, target, why);
        break;
    case CommonImageFormat::Unknown:
        known = false;
        break;
    }
    // A decoder can fail after creating the target and filling some rows, as DecodeGif does when
    // the data ends early, so the partial image is dropped here.
    if (!ok) {
        static_cast<void>(target.Create(0, 0, 0));  // emptying cannot fail
        if (known && why.cause == CommonImageRefusal::Cause::None)
            why.cause = CommonImageRefusal::Cause::Damaged;
    }
    if (refusal != nullptr)
        *refusal = ok ? CommonImageRefusal{} : why;
    return ok;
}

namespace {

// The whole file, or nothing when it cannot be read or is empty or too large.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    // The stream was opened at its end, so this is the file size. A failed tellg gives -1, which
    // the next test refuses along with an empty file.
    const std::streamoff size = in.tellg();
    // A compressed image of the largest allowed size stays far below this.
    constexpr std::streamoff kMaxFileBytes = std::streamoff{1} << 31;
    if (size <= 0 || size > kMaxFileBytes)
        return false;
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    // A short read puts the stream in a failed state, so a file that shrank after being measured
    // gives false.
    return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), size));
}

}  // namespace

bool LoadCommonImageFile(const std::string& path, Image16& target, CommonImageRefusal* refusal)
{
    // Cleared first because an unreadable file returns before DecodeCommonImage can set it, and a
    // cause from an earlier call would otherwise remain.
    if (refusal != nullptr)
        *refusal = {};
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        static_cast<void>(target.Create(0, 0, 0));  // emptying cannot fail
        return false;
    }
    return DecodeCommonImage(bytes, target, refusal);
}

bool LoadCompressedTiffFile(const std::string& path, Image16& target, CommonImageRefusal* refusal)
{
    if (refusal != nullptr)
        *refusal = {};
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes) || SniffCommonImageFormat(bytes) != CommonImageFormat::Tiff ||
        !imagedecode::IsCompressedTiff(bytes))
        return false;
    // Decoding goes to a separate image so that a failure halfway leaves the caller's target
    // intact.
    Image16 decoded;
    CommonImageRefusal why;
    if (!imagedecode::DecodeTiff(bytes, decoded, why)) {
        if (why.cause == CommonImageRefusal::Cause::None)
            why.cause = CommonImageRefusal::Cause::Damaged;
        if (refusal != nullptr)
            *refusal = why;
        return false;
    }
    target = std::move(decoded);
    return true;
}
