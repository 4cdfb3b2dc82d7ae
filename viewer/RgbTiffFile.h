#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

// The TIFF file that "Save image in file..." writes: little-endian, one
// uncompressed strip of 8-bit RGB pixels, rows from the top down, each row
// width x 3 bytes without padding. The file is the 8-byte header (directory
// at offset 14), the three bits-per-sample values 8, 8, 8 at offset 8, a
// directory of ten entries at offset 14 ending with a 0 link, and the pixels
// at offset 140: 140 + width x height x 3 bytes in all.
//
// Width and height are SHORT values (type 3) up to 65,535; a larger one is
// written as LONG (type 4), because a SHORT would wrap and readers would see
// a different, wrong size. A classic TIFF addresses its bytes with 32-bit
// offsets, so a picture whose file would pass 4 GiB is refused.
inline constexpr std::size_t kRgbTiffPixelOffset = 140;

// The 140 bytes in front of the pixels; nullopt when a size is not positive
// or the file would not fit 32-bit offsets.
std::optional<std::array<uint8_t, kRgbTiffPixelOffset>> EncodeRgbTiffHeader(int width, int height);

// The whole file: header and pixels. `rgb` holds width x height x 3 bytes
// (red, green, blue, rows from the top); empty when the sizes do not match
// or the header is refused.
std::vector<uint8_t> EncodeRgbTiff(int width, int height, std::span<const uint8_t> rgb);

// Why writing a file failed.
enum class RgbTiffWriteResult { Written, BadSize, CannotOpen, CannotWrite };

// Writes header and pixels to `path` byte for byte (replacing the file). A
// file that could be opened but not written completely is removed again.
RgbTiffWriteResult WriteRgbTiffFile(const std::filesystem::path& path, int width, int height,
                                    std::span<const uint8_t> rgb);
