#pragma once

#include "core/base/Image16.h"

#include <cstdint>
#include <optional>
#include <string>

// The image file of one gel in its experiment's folder: a little-endian TIFF
// that any TIFF reader opens as one 16-bit grey image (WhiteIsZero), with the
// program's own tagged records between the TIFF header and the directory.
//
//   0   "II", uint16 42, uint32 offset of the TIFF directory, "GELE"
//   12  records: tag byte, int32 payload length, payload
//         '!' version 3   '>' modification time   '.' prepared-image byte
//         ',' minimum     '-' maximum             '?' / 0x40 physical size (um)
//         'D' reserved    '*' thumbnail           '+' full image (the TIFF strip)
//         'Z' one byte 0, then the 114-byte TIFF directory
//
// An image record holds int32 rows, columns and stride, then rows x stride
// uint16 values. The writer keeps stride = columns. Older files may start
// with "GELE" directly and carry records of a version below 3 (spot records
// among them), which the reader passes over.

// What a gel image file says about its gel besides the pixels.
struct GelImageAttributes {
    int32_t modificationTime = 0;  // seconds since 1970
    uint8_t preparedImage = 0;
    uint16_t imageMinimum = 0;
    uint16_t imageMaximum = 0;
    uint32_t physicalWidth = 0;  // micrometres, 0 when not known
    uint32_t physicalHeight = 0;
};

// What the reader found. The full image is not read: its shape and where its
// pixels lie in the file are given, so that the caller maps them.
struct GelImageFileContents {
    int32_t version = 0;
    GelImageAttributes attributes;
    std::optional<uint8_t> averageGel;      // '/' of older files
    std::optional<std::string> annotation;  // '(' of older files
    std::optional<std::string> techNotes;   // 'K' of older files
    Image16 thumbnail;                      // owned copy; empty when the file has none
    int32_t rows = 0;
    int32_t columns = 0;
    int32_t stride = 0;
    uint64_t pixelOffset = 0;  // file offset of the full image's first value
    uint64_t pixelBytes = 0;   // rows x stride x 2
};

enum class GelImageReadResult {
    Read,        // the records were read
    OtherFormat, // a file the image loaders read by its format
    Refused,     // this format, but of a later version or damaged
    CannotOpen,
};

// The file name of a gel's image: the gel name made safe as a file name, then
// ".id<operation>.tif" for an operation above 0, else ".tif".
std::string GelImageFileName(const std::string& gelName, int operationId);

// The gel's image file name in `folder` that no file there takes yet: the
// name of GelImageFileName, or, when a file has it (another gel of the same
// name written by the same operation: "a.tif", "a.gel.tif", "a.TIF" and
// "a.id9.tif" all name their gel "a"), the same name with a counter after
// the operation id ("a.id9_2.tif", "a.id9_3.tif"; "a.id_2.tif" without an
// id). GelNameFromPath gives the gel's name for each of them, and no
// operation's own name has a counter, so the file of another operation is
// never taken and files are found as before. A few existence probes find
// the next counter however many gels share the name.
std::string FreeGelImageFileName(const std::string& folder, const std::string& gelName, int operationId);

// Whether a file name is one that GelImageFileName or FreeGelImageFileName
// gives for that operation (above 0): "<name>.id<operation>.tif" or
// "<name>.id<operation>_<n>.tif".
bool IsGelImageFileOfOperation(const std::string& fileName, int operationId);

// A gel name as a file name in the gels folder: separators ('/', '\') and
// NUL become '_', and so does each '.' of a "..", so the name can never
// leave its folder.
std::string SafeGelFileName(const std::string& gelName);

// True when the path's ending marks a file of another format that the image
// loaders read by themselves ("tiff", ".png", ".jpg", ".gif", ".bmp", ".pcb",
// ".inf", ".tsr", compared without case; paths of at least 5 characters).
bool IsForeignImagePath(const std::string& path);

// Writes the file at `path` under a temporary name in the same folder, checks
// every write and the close, then renames it into place; on any failure the
// temporary file is removed, anything at `path` is left as it was, and the
// cause is returned ("cannot write ..." with the system's error text). The
// raw image must have pixels; an empty thumbnail is written as 0 x 0. On
// success `pixelOffset` and `pixelBytes` tell where the full image lies.
[[nodiscard]]
std::optional<std::string> WriteGelImageFile(const std::string& path, const GelImageAttributes& attributes,
                                             const Image16& thumbnail, const Image16& raw, uint64_t& pixelOffset,
                                             uint64_t& pixelBytes);

// Reads the records of a gel image file. Every record length is checked
// against the bytes that remain; a '+' or '*' record that claims more bytes
// than the file holds, a negative length, a version above 3 or a file without
// a full image is Refused. Records of an unexpected length are passed over.
[[nodiscard]] GelImageReadResult ReadGelImageFile(const std::string& path, GelImageFileContents& contents);
