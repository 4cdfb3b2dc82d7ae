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
// the result false; nothing is printed. What the decoder could tell of a
// refusal (too large, with the size the file gives; a TIFF whose strips end
// past the file's end) goes to a CommonImageRefusal when one is given.

enum class CommonImageFormat { Unknown, Png, Jpeg, Tiff, Bmp, Gif };

// 2^28 pixels (a 16384 x 16384 scan, 512 MiB at 16 bits) is far beyond any
// gel scanner; larger sizes come from damaged or hostile headers.
inline constexpr uint64_t kMaxCommonImagePixels = uint64_t{1} << 28;

// Why a decoder refused a file, as far as it can tell.
struct CommonImageRefusal {
    enum class Cause {
        None,      // read, or not refused by a decoder (no such format, an unreadable file)
        TooLarge,  // more pixels than kMaxCommonImagePixels; width and height as the file gives them
        CutShort,  // the file ends before its pixels do
        Damaged,   // anything else the decoder could not read
    };
    Cause cause = Cause::None;
    uint64_t width = 0;
    uint64_t height = 0;
};

// "The image is too large: W x H pixels, at most N." (N = kMaxCommonImagePixels)
std::string TooLargeImageText(uint64_t width, uint64_t height);

// The format announced by the file's first bytes.
CommonImageFormat SniffCommonImageFormat(std::span<const uint8_t> head);

// Decodes a whole file held in memory into target (stride = width).
[[nodiscard]] bool DecodeCommonImage(std::span<const uint8_t> bytes, Image16& target,
                                     CommonImageRefusal* refusal = nullptr);

// Reads and decodes the file at path.
[[nodiscard]] bool LoadCommonImageFile(const std::string& path, Image16& target,
                                       CommonImageRefusal* refusal = nullptr);

// Reads a TIFF file whose image is stored compressed (LZW, Deflate,
// PackBits, ..., with or without a predictor) as DecodeCommonImage would:
// for the scanner TIFF reader, which takes uncompressed files only. False,
// with the target untouched, for any other file and on any failure. The
// refusal's cause stays None for a file that is no compressed TIFF.
[[nodiscard]] bool LoadCompressedTiffFile(const std::string& path, Image16& target,
                                          CommonImageRefusal* refusal = nullptr);
