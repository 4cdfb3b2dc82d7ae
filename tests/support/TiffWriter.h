#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testscan {

// Writes TIFF files for tests from the TIFF 6.0 layout, sharing no code with
// the library's reader: any tag of any type, little-endian ("II") or
// big-endian ("MM"), a second directory, strips, colour maps, gray response
// curves and Melanie tag tables.
//
// Layout: the 8-byte header, the strips in order, the first directory with
// the values that do not fit into their entries, the second directory with
// its values, then (for StripOffsetPointer) the word that holds the first
// strip's offset. Entries are written in the order they were first set, so
// that tests can give them unsorted.
class TiffWriter {
public:
    explicit TiffWriter(bool bigEndian = false) : big_(bigEndian) {}

    // Field types.
    static constexpr uint16_t kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7;

    // Values of a tag in directory ifd (0 or 1); setting a tag again
    // replaces its values in place.
    TiffWriter& Short(uint16_t tag, const std::vector<uint32_t>& values, int ifd = 0);
    TiffWriter& Long(uint16_t tag, const std::vector<uint32_t>& values, int ifd = 0);
    TiffWriter& Rational(uint16_t tag, uint32_t numerator, uint32_t denominator, int ifd = 0);
    // The text and its NUL.
    TiffWriter& Ascii(uint16_t tag, const std::string& text, int ifd = 0);
    // Bytes as the file holds them, with any type and count.
    TiffWriter& Raw(uint16_t tag, uint16_t type, uint32_t count, const std::string& bytes, int ifd = 0);
    TiffWriter& Remove(uint16_t tag, int ifd = 0);

    // Pixels: rows x width x samples values (row-major, samples of a pixel
    // together), 8 or 16 bits each, cut into strips of rowsPerStrip rows (0:
    // one strip). Sets the tags 256, 257, 258, 277, 273, 278 and 279.
    TiffWriter& Image(uint32_t width, uint32_t rows, int bits, int samples, const std::vector<uint32_t>& values,
                      uint32_t rowsPerStrip = 0);
    // Tag 273 as one LONG holding the offset of a word at the end of the
    // file, which holds the strip's offset (single-strip images).
    TiffWriter& StripOffsetPointer(bool on) { pointer_ = on; return *this; }
    // Tag 273 as one SHORT (single-strip images).
    TiffWriter& StripOffsetShort(bool on) { shortStrips_ = on; return *this; }
    // The four header bytes as given (byte order mark and version).
    TiffWriter& Header(const std::string& fourBytes) { header_ = fourBytes; return *this; }
    // The directories (with their values) right after the header and the
    // strips after them, as many writers lay a file out: a copy broken off
    // in the pixels then keeps its whole directory.
    TiffWriter& DirectoryFirst(bool on) { directoryFirst_ = on; return *this; }

    // A 256-entry gray response curve and the like: 16-bit values in the
    // file's order.
    std::string Words(const std::vector<uint32_t>& values) const;
    // A Melanie tag table: a 16-bit count and 12-byte entries of tag, type,
    // count and a 32-bit value, in the file's order.
    struct Entry {
        uint16_t tag;
        uint16_t type;
        uint32_t count;
        uint32_t value;
    };
    std::string MelanieTable(const std::vector<Entry>& entries) const;

    std::string Bytes() const;
    // Offset of the first strip and of each directory in Bytes().
    uint32_t FirstStripOffset() const;
    uint32_t DirectoryOffset(int ifd) const;

private:
    struct Tag {
        uint16_t tag;
        uint16_t type;
        uint32_t count;
        std::string data;  // in the file's byte order
    };
    std::string U16(uint32_t v) const;
    std::string U32(uint32_t v) const;
    Tag* FindTag(uint16_t tag, int ifd);
    void Set(int ifd, Tag tag);
    // Serializes with the given strip-pointer word position; with the
    // directories first, the strips start at `stripsAt`.
    std::string Layout(uint32_t pointerAt, std::vector<uint32_t>* directoryOffsets, uint32_t stripsAt = 0) const;
    // Bytes() before the strip-pointer word is placed.
    std::string LayoutWithStrips(uint32_t pointerAt, std::vector<uint32_t>* directoryOffsets) const;

    bool big_;
    bool pointer_ = false;
    bool shortStrips_ = false;
    bool directoryFirst_ = false;
    std::string header_;
    std::vector<Tag> ifds_[2];
    std::vector<std::string> strips_;
    bool autoStrips_ = false;
};

}  // namespace testscan
