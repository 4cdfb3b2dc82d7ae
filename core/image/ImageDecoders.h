#pragma once

// The decoders behind DecodeCommonImage, one file each; only
// CommonImageFile.cpp and the decoders include this header.

#include "core/image/CommonImageFile.h"

#include <cstdint>
#include <span>

namespace imagedecode {

// True when a width x height image may be allocated: both positive, the
// count within kMaxCommonImagePixels. A positive size beyond that is told
// to `refusal` as too large.
bool SizeAllowed(uint64_t width, uint64_t height, CommonImageRefusal& refusal);

// Each leaves target empty and returns false on any failure, telling
// `refusal` what it can of why.
[[nodiscard]] bool DecodePng(std::span<const uint8_t> bytes, Image16& target, CommonImageRefusal& refusal);
[[nodiscard]] bool DecodeJpeg(std::span<const uint8_t> bytes, Image16& target, CommonImageRefusal& refusal);
[[nodiscard]] bool DecodeTiff(std::span<const uint8_t> bytes, Image16& target, CommonImageRefusal& refusal);
[[nodiscard]] bool DecodeBmp(std::span<const uint8_t> bytes, Image16& target, CommonImageRefusal& refusal);
[[nodiscard]] bool DecodeGif(std::span<const uint8_t> bytes, Image16& target, CommonImageRefusal& refusal);

// True when the bytes open as a TIFF whose first image is stored compressed.
bool IsCompressedTiff(std::span<const uint8_t> bytes);

}  // namespace imagedecode
