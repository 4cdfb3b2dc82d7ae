#pragma once

#include "core/base/Image16.h"

#include <cstdint>
#include <span>
#include <string>

// Common image files (PNG, JPEG, TIFF, BMP, GIF) as gel images.
//
// The format is taken from the file's first bytes, never from its name, so a
// renamed file still loads. Each pixel becomes the blue component of the
// decoded colour (the grey value of a grey image): 0..255 for files of up to
// 8 bits per sample (for a palette, the blue level of its colour map entries,
// which for a grey ramp map are the indices themselves). Grey PNG and TIFF
// files of 16 bits per sample keep all 16 bits. A palette index beyond the
// palette gives 0; an image whose grey means white at 0 (TIFF MinIsWhite) is
// read as displayed.
//
// Every size from a file is checked before anything is allocated: an image of
// more than kMaxCommonImagePixels pixels is refused, as is a file that ends
// before its pixels do. A refused or damaged file leaves the target empty and
// the result false; nothing is printed.

enum class CommonImageFormat { Unknown, Png, Jpeg, Tiff, Bmp, Gif };

// 2^28 pixels (a 16384 x 16384 scan, 512 MiB at 16 bits) is far beyond any
// gel scanner; larger sizes come from damaged or hostile headers.
inline constexpr uint64_t kMaxCommonImagePixels = uint64_t{1} << 28;

// The format announced by the file's first bytes.
CommonImageFormat SniffCommonImageFormat(std::span<const uint8_t> head);

// Decodes a whole file held in memory into target (stride = width).
[[nodiscard]] bool DecodeCommonImage(std::span<const uint8_t> bytes, Image16& target);

// Reads and decodes the file at path.
[[nodiscard]] bool LoadCommonImageFile(const std::string& path, Image16& target);

// Reads a TIFF file whose image is stored compressed (LZW, Deflate,
// PackBits, ..., with or without a predictor) as DecodeCommonImage would:
// for the scanner TIFF reader, which takes uncompressed files only. False,
// with the target untouched, for any other file and on any failure.
[[nodiscard]] bool LoadCompressedTiffFile(const std::string& path, Image16& target);
