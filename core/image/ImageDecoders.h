#pragma once

// The decoders behind DecodeCommonImage, one file each; only
// CommonImageFile.cpp and the decoders include this header.

#include "core/image/CommonImageFile.h"

#include <cstdint>
#include <span>

namespace imagedecode {

// True when a width x height image may be allocated: both positive, the
// count within kMaxCommonImagePixels.
bool SizeAllowed(uint64_t width, uint64_t height);

// Each leaves target empty and returns false on any failure.
[[nodiscard]] bool DecodePng(std::span<const uint8_t> bytes, Image16& target);
[[nodiscard]] bool DecodeJpeg(std::span<const uint8_t> bytes, Image16& target);
[[nodiscard]] bool DecodeTiff(std::span<const uint8_t> bytes, Image16& target);
[[nodiscard]] bool DecodeBmp(std::span<const uint8_t> bytes, Image16& target);
[[nodiscard]] bool DecodeGif(std::span<const uint8_t> bytes, Image16& target);

// True when the bytes open as a TIFF whose first image is stored compressed.
bool IsCompressedTiff(std::span<const uint8_t> bytes);

}  // namespace imagedecode
