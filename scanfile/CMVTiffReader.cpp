/*
 * Reads uncompressed TIFF images with 8- or 16-bit samples: checks the header, loads up to two tag
 * directories, turns tags into member values and then delivers pixels row by row. Open comes
 * first, then ReadHeader, which fixes the byte order for all later numbers, then ReadTagTables,
 * which fills the sorted tables that the tag methods search. Some tag methods use what others
 * stored: strips need dimensions, samples and bits, and the resolution needs the software and
 * description texts. File access goes through ReadAt, which checks it against the size taken in
 * Open. Problems are thrown as CMVTIFFException through Fail.
 */
#include "scanfile/CMVTiffReader.h"

#include "scanfile/CMVException.h"
#include "scanfile/SfBytes.h"
#include "scanfile/SfErrors.h"
#include "scanfile/SfuText.h"
#include "scanfile/SfuTime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <span>

namespace {

// Tags the reader looks at.
enum : uint16_t {
    kTagImageWidth = 256,
    kTagImageLength = 257,
    kTagBitsPerSample = 258,
    kTagCompression = 259,
    kTagPhotometric = 262,
    kTagMake = 271,
    kTagModel = 272,
    kTagStripOffsets = 273,
    kTagSamplesPerPixel = 277,
    kTagRowsPerStrip = 278,
    kTagMinSampleValue = 280,
    kTagMaxSampleValue = 281,
    kTagXResolution = 282,
    kTagYResolution = 283,
    kTagGrayResponseUnit = 290,
    kTagGrayResponseCurve = 291,
    kTagResolutionUnit = 296,
    kTagSoftware = 305,
    kTagDateTime = 306,
    // The tags from here on lie in TIFF's private range (32768 and up). The MD ones are looked up
    // in both directories with FindEither, the Melanie one only in the first with Find.
    kTagMDFileTag = 33445,
    kTagMDScalePixel = 33446,
    kTagMDFileUnits = 33452,
    kTagMelanie = 36864,
};

enum : uint16_t {
    kTypeByte = 1,
    kTypeAscii = 2,
    kTypeShort = 3,
    kTypeLong = 4,
    kTypeRational = 5,
};

// A directory entry is tag (2 bytes), type (2), count (4) and a 4-byte field holding the value
// itself or its file offset.
constexpr std::size_t kEntrySize = 12;
constexpr std::size_t kTextKeep = 127;

// Bytes of one value of each field type (TIFF 6.0); 0 for unknown types.
std::size_t TypeSize(uint16_t type)
{
    // Indexed by type number: 3 (short) gives 2, 5 (rational) gives 8. The 0 for an unknown type
    // makes ValueBytes return nothing for such an entry.
    static constexpr std::size_t sizes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type < 13 ? sizes[type] : 0;
}

// 300 dots per inch, in millimetres per pixel: the size assumed when a file
// gives no usable resolution.
constexpr double kMmPerPixelAt300Dpi = 0.084666667;

// Letter-size limits: a resolution tag read as per inch that gives a larger
// image was written per centimetre.
constexpr double kMaxInchWidthMm = 355.6;
constexpr double kMaxInchHeightMm = 431.8;
// 1 / 2.54: turns a size computed with 25.4 mm per inch into the one for 10 mm per centimetre.
constexpr double kCentimetreToInch = 0.39370078740157477;

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    return text.size() >= n && sfu_strnicmp(text.c_str(), prefix, n) == 0;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool Usable(double size)
{
    return std::isfinite(size) && size > 0;
}

}  // namespace

CMVTiffReader::CMVTiffReader() = default;

// The read methods throw without closing the stream, so it is closed here.
CMVTiffReader::~CMVTiffReader()
{
    if (stream_)
        std::fclose(stream_);
}

// Does not return. Callers count on that, for example when they use a tag pointer right after the
// check that fails on null.
void CMVTiffReader::Fail(const std::string& text, int code) const
{
    throw CMVTIFFException(text, code);
}

void CMVTiffReader::ReadAt(uint64_t offset, uint8_t* destination, std::size_t count) const
{
    if (count == 0)
        return;
    if (!stream_)
        Fail(std::string(), CTIFFEnums::kNotReady);
    // Compared by subtraction because offset + count could wrap. In a 100-byte file, 8 bytes at
    // offset 96 fail, since only 4 are left.
    if (offset > fileSize_ || count > fileSize_ - offset)
        Fail("Read error for " + name_ + "\n", CTIFFEnums::kReadError);
    // A seek empties the stream's buffer: rows read in order need none.
    if (offset != streamPos_) {
        // Marked unknown before the seek, and again before the read, so that after a failure in
        // either the next call seeks anew instead of trusting a stale position.
        streamPos_ = UINT64_MAX;
        if (::fseeko(stream_, static_cast<off_t>(offset), SEEK_SET) != 0)
            Fail("Seek error reading " + name_ + "\n", CTIFFEnums::kSeekError);
    }
    streamPos_ = UINT64_MAX;
    if (std::fread(destination, 1, count, stream_) != count)
        Fail("Read error for " + name_ + "\n", CTIFFEnums::kReadError);
    streamPos_ = offset + count;
}

// Depends on swap_, so it is right only after ReadHeader has set it: the bytes 01 00 are 1 in an
// "II" file and 256 in an "MM" file.
uint16_t CMVTiffReader::U16(const uint8_t* p) const
{
    return sfbytes::U16(std::span<const uint8_t>(p, 2), 0, swap_ ? sfbytes::kMotorola : sfbytes::kIntel);
}

uint32_t CMVTiffReader::U32(const uint8_t* p) const
{
    return sfbytes::U32(std::span<const uint8_t>(p, 4), 0, swap_ ? sfbytes::kMotorola : sfbytes::kIntel);
}

void CMVTiffReader::Open(const std::string& displayName, const std::string& path)
{
    name_ = displayName;
    path_ = path;
    std::error_code ec;
    // Directories and devices are refused here, because fopen can succeed on a directory and fail
    // only at the first read.
    const bool regular = std::filesystem::is_regular_file(path, ec);
    const auto size = regular ? std::filesystem::file_size(path, ec) : 0;
    if (!regular || ec)
        Fail("Error reading " + name_ + "\n", CTIFFEnums::kReadError);
    // Taken once; the later range checks compare offsets with this value.
    fileSize_ = size;
    // The fixed TIFF header is 8 bytes: byte order (2), version (2) and the offset of the first
    // directory (4).
    if (fileSize_ < 8)
        Fail(name_ + " is too short to be a Tiff file.\n", CTIFFEnums::kTooShort);
    stream_ = std::fopen(path.c_str(), "rb");
    if (!stream_)
        Fail("Error reading " + name_ + "\n", CTIFFEnums::kReadError);
}

// With strict false a file that is not a TIFF gives -1 instead of an exception, so a caller can
// probe it. A failed read of the four bytes throws in both cases.
int CMVTiffReader::ReadHeader(bool strict)
{
    uint8_t header[4];
    ReadAt(0, header, 4);
    if (header[0] != header[1] || (header[0] != 'I' && header[0] != 'M')) {
        if (strict)
            Fail(name_ + " has an incorrect Tiff endian.\n", CTIFFEnums::kBadByteOrder);
        return -1;
    }
    // Must be set before the version is read, since U16 already uses it.
    swap_ = header[0] == 'M';
    if (U16(header + 2) != 42) {
        if (strict)
            Fail(name_ + " has an incorrect Tiff version.\n", CTIFFEnums::kBadContent);
        return -1;
    }
    return 0;
}

// Reads one directory: a 16-bit entry count, the 12-byte entries, then the offset of the next
// directory. The two texts let the caller word the errors for the table it is reading.
std::vector<TiffTagEntry> CMVTiffReader::ReadDirectory(uint64_t offset, const std::string& badTable,
                                                       const std::string& shortRead, uint32_t* next)
{
    uint8_t countBytes[2];
    ReadAt(offset, countBytes, 2);
    const uint64_t n = U16(countBytes);
    // Checked before the entries are allocated. Three entries at offset 8 need 8 + 36 + 2 = 46
    // bytes in the file.
    if (fileSize_ < offset + kEntrySize * n + 2)
        Fail(badTable, CTIFFEnums::kBadContent);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(kEntrySize * n));
    // Replaces ReadAt's general message with the one for this directory.
    try {
        ReadAt(offset + 2, bytes.data(), bytes.size());
    } catch (const CMVTIFFException&) {
        Fail(shortRead, CTIFFEnums::kReadError);
    }
    std::vector<TiffTagEntry> entries(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const uint8_t* p = bytes.data() + i * kEntrySize;
        TiffTagEntry& e = entries[i];
        e.tag = U16(p);
        e.type = U16(p + 2);
        e.count = U32(p + 4);
        // Kept as raw file bytes, because only type and count tell whether they are a value or an
        // offset, and how wide the value is.
        std::memcpy(e.field.data(), p + 8, 4);
        // Such an entry is logged and kept; it does not make the file fail.
        if (e.type >= 13)
            sfu_debug_printf("Unknown tiff tag: ttype %d  dtype %d  count %d\n", e.tag, e.type,
                             static_cast<int>(e.count));
    }
    // Find and FindEither search by bisection and need ascending tags. The stable sort keeps
    // duplicates in file order, so the first one in the file is the one found.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TiffTagEntry& a, const TiffTagEntry& b) { return a.tag < b.tag; });
    // A directory that ends the file without the next-directory word has
    // no successor.
    *next = 0;
    const uint64_t nextAt = offset + 2 + kEntrySize * n;
    if (nextAt + 4 <= fileSize_) {
        uint8_t word[4];
        ReadAt(nextAt, word, 4);
        *next = U32(word);
    }
    return entries;
}

void CMVTiffReader::ReadTagTables()
{
    uint8_t word[4];
    // The first directory's offset is the last word of the 8-byte header.
    ReadAt(4, word, 4);
    const uint64_t first = U32(word);
    if (fileSize_ < first + 2)
        Fail(name_ + " has an invalid Tiff header.\n    The tag table cannot be found.\n", CTIFFEnums::kBadContent);
    uint32_t next = 0;
    mainTags_ = ReadDirectory(first, name_ + " has an invalid tags table.\n",
                              "Error reading Tiff tags for " + name_ + "\n", &next);
    // Only one further directory is followed, and its own successor is ignored, so a chain that
    // loops back cannot keep the reader busy.
    if (next != 0) {
        const std::string invalid = "Invalid MD Tiff tags in " + name_ + "\n";
        if (fileSize_ < uint64_t{next} + 2)
            Fail(invalid, CTIFFEnums::kBadContent);
        uint32_t ignored = 0;
        secondTags_ = ReadDirectory(next, invalid, "Error reading MD Tiff tags in " + name_ + "\n", &ignored);
    }
}

// The result points into mainTags_ and is valid until that table is filled again.
const TiffTagEntry* CMVTiffReader::Find(uint16_t tag) const
{
    const auto it = std::lower_bound(mainTags_.begin(), mainTags_.end(), tag,
                                     [](const TiffTagEntry& e, uint16_t t) { return e.tag < t; });
    return it != mainTags_.end() && it->tag == tag ? &*it : nullptr;
}

// An entry in the first directory wins over one with the same tag in the second.
const TiffTagEntry* CMVTiffReader::FindEither(uint16_t tag) const
{
    if (const TiffTagEntry* e = Find(tag))
        return e;
    const auto it = std::lower_bound(secondTags_.begin(), secondTags_.end(), tag,
                                     [](const TiffTagEntry& e, uint16_t t) { return e.tag < t; });
    return it != secondTags_.end() && it->tag == tag ? &*it : nullptr;
}

// Returns the raw bytes of a value, at most limit of them, still in file byte order. With cutAtEnd
// a value that runs past the end of the file is shortened; without it that is a read error.
std::vector<uint8_t> CMVTiffReader::ValueBytes(const TiffTagEntry& e, std::size_t limit, bool cutAtEnd) const
{
    const uint64_t total = uint64_t{e.count} * TypeSize(e.type);
    uint64_t n = std::min<uint64_t>(total, limit);
    // Values of up to 4 bytes sit in the entry itself: two shorts do, three shorts (6 bytes) are
    // stored at an offset.
    if (total <= 4)
        return std::vector<uint8_t>(e.field.begin(), e.field.begin() + static_cast<std::ptrdiff_t>(n));
    const uint64_t offset = U32(e.field.data());
    if (cutAtEnd)
        n = offset >= fileSize_ ? 0 : std::min(n, fileSize_ - offset);
    // Capped at the file size so that a damaged count cannot ask for gigabytes; the check that
    // follows then reports the value that was too long.
    std::vector<uint8_t> bytes(static_cast<std::size_t>(std::min(n, fileSize_)));
    if (n > bytes.size())
        Fail("Read error for " + name_ + "\n", CTIFFEnums::kReadError);
    ReadAt(offset, bytes.data(), bytes.size());
    return bytes;
}

// Gets one element of a byte, short or long array. When it returns false, *value is untouched,
// which lets callers set a default beforehand.
bool CMVTiffReader::IntValue(const TiffTagEntry& e, uint32_t index, uint32_t* value) const
{
    if (index >= e.count || (e.type != kTypeByte && e.type != kTypeShort && e.type != kTypeLong))
        return false;
    const std::size_t size = TypeSize(e.type);
    uint8_t bytes[4] = {};
    // The whole array decides where the element lies, not the element alone. For two shorts, index
    // 1 is field bytes 2 and 3; for three, it is read at the stored offset + 2.
    if (uint64_t{e.count} * size <= 4)
        std::memcpy(bytes, e.field.data() + index * size, size);
    else
        ReadAt(uint64_t{U32(e.field.data())} + uint64_t{index} * size, bytes, size);
    *value = size == 1 ? bytes[0] : size == 2 ? U16(bytes) : U32(bytes);
    return true;
}

bool CMVTiffReader::IntTag(uint16_t tag, uint32_t* value) const
{
    // Searches the first directory only and takes the first value. A tag of type byte counts as
    // missing here, though IntValue itself accepts it.
    const TiffTagEntry* e = Find(tag);
    return e && (e->type == kTypeShort || e->type == kTypeLong) && IntValue(*e, 0, value);
}

bool CMVTiffReader::Rational(const TiffTagEntry& e, uint32_t* numerator, uint32_t* denominator) const
{
    if (e.count < 1)
        return false;
    uint8_t bytes[8];
    // A rational is two longs, 8 bytes, and so does not fit the entry: the field holds its offset.
    ReadAt(U32(e.field.data()), bytes, 8);
    *numerator = U32(bytes);
    *denominator = U32(bytes + 4);
    return true;
}

std::string CMVTiffReader::TextValue(const TiffTagEntry& e, std::size_t readLimit, std::size_t keep) const
{
    const std::vector<uint8_t> bytes = ValueBytes(e, readLimit, true);
    std::string text(bytes.begin(), bytes.end());
    // Without a NUL, find gives npos, the largest size_t, so one of the other two bounds applies.
    text.resize(std::min({text.find('\0'), keep, text.size()}));
    return text;
}

// Has to run before ReadMakeModel, which looks at maker_, and before ReadResolution, which looks
// at optimas_.
void CMVTiffReader::ReadSoftware()
{
    const TiffTagEntry* e = Find(kTagSoftware);
    // Texts of up to 4 bytes, the NUL included, are skipped; hasSoftware_ then keeps its value.
    if (!e || e->type != kTypeAscii || e->count <= 4)
        return;
    software_ = TextValue(*e, 256, kTextKeep);
    hasSoftware_ = true;
    optimas_ = StartsWithNoCase(software_, "OPTIMAS");
    maker_ = StartsWithNoCase(software_, "MARVELLO");
}

void CMVTiffReader::ReadDateTime()
{
    const TiffTagEntry* e = Find(kTagDateTime);
    if (!e || e->type != kTypeAscii || e->count <= 4)
        return;
    const std::string text = TextValue(*e, 128, 128);
    // "YYYY:MM:DD HH:MM:SS"; a part that is missing, and every part after
    // it, is 0.
    int parts[6] = {0, 0, 0, 0, 0, 0};
    static constexpr char separators[5] = {':', ':', ' ', ':', ':'};
    std::size_t pos = 0;
    for (int i = 0; i < 6; ++i) {
        const std::size_t start = pos;
        long value = 0;
        // Nine digits at most, so a part stays below 1000000000 and fits an int.
        while (pos < text.size() && pos - start < 9 && text[pos] >= '0' && text[pos] <= '9')
            value = value * 10 + (text[pos++] - '0');
        if (pos == start)
            break;
        parts[i] = static_cast<int>(value);
        if (i < 5) {
            // The number just read is kept even when its separator is wrong. "2003:07:15" stops
            // here after the day and gives 2003, 7, 15, 0, 0, 0.
            if (pos >= text.size() || text[pos] != separators[i])
                break;
            ++pos;
        }
    }
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0.
    tm.tm_year = parts[0] - 1900;
    tm.tm_mon = parts[1] - 1;
    tm.tm_mday = parts[2];
    tm.tm_hour = parts[3];
    tm.tm_min = parts[4];
    tm.tm_sec = parts[5];
    // Lets mktime work out whether daylight saving applied; the text is taken as local time.
    tm.tm_isdst = -1;
    // Dates before 1970 cannot be told from "no date" by the library's
    // time texts; they show as "unknown".
    const std::time_t seconds = parts[0] >= 1970 ? std::mktime(&tm) : 0;
    // mktime's failure value -1 becomes 0 as well, so an unusable date still sets a text and
    // hasDateTime_.
    dateTime_ = sfu_format_time(seconds > 0 ? static_cast<int64_t>(seconds) : 0, 514);
    hasDateTime_ = true;
}

void CMVTiffReader::ReadMakeModel()
{
    if (const TiffTagEntry* e = Find(kTagMake); e && e->type == kTypeAscii && e->count > 4) {
        const std::string make = TextValue(*e, kTextKeep, kTextKeep);
        if (StartsWithNoCase(make, "MARVELLO"))
            maker_ = true;
        // With maker_ set, here or by ReadSoftware, the make is left out and the description is
        // the model alone.
        if (!maker_) {
            if (StartsWithNoCase(make, "Molecular Dynamics"))
                md_ = true;
            description_ = make;
        }
    }
    if (const TiffTagEntry* e = Find(kTagModel); e && e->type == kTypeAscii && e->count > 4) {
        const std::string model = TextValue(*e, kTextKeep, kTextKeep);
        // "Acme" and "S100" become "Acme  S100", with two spaces; without a make the model stands
        // alone.
        description_ = description_.empty() ? model : description_ + "  " + model;
    }
    if (description_.size() > kTextKeep)
        description_.resize(kTextKeep);
    // ReadResolution treats the size of an image without a description as estimated.
    hasDescription_ = !description_.empty();
}

void CMVTiffReader::ReadDimensions()
{
    // IntTag fails for a wrong type as well as for an absent tag, so both are reported as a
    // missing dimension.
    if (!IntTag(kTagImageWidth, &width_))
        Fail("The X dimension is missing in " + name_ + "\n", CTIFFEnums::kBadContent);
    if (!IntTag(kTagImageLength, &rows_))
        Fail("The Y dimension is missing in " + name_ + "\n", CTIFFEnums::kBadContent);
    // A scan holds at most 65535 x 65535 pixels; anything else (an empty
    // image too) comes from a damaged header.
    if (width_ == 0 || rows_ == 0 || width_ > 65535 || rows_ > 65535)
        Fail(name_ + " has an invalid image size (" + std::to_string(width_) + " x " + std::to_string(rows_) +
                 ").\n",
             CTIFFEnums::kBadContent);
    // Pixels, not bytes; ReadStrips uses it for its first test of a single strip's offset.
    pixelCount_ = uint64_t{width_} * rows_;
}

// Must run before ReadBitsPerSample, which checks the sample count of colour images through rgb_.
// An absent tag is handled like value 1.
void CMVTiffReader::ReadPhotometric()
{
    uint32_t value = 0;
    if (!IntTag(kTagPhotometric, &value)) {
        blackIsZero_ = true;
        return;
    }
    switch (value) {
    // In TIFF, 0 means that white is zero; no flag is set for it.
    case 0:
        break;
    case 1:
        blackIsZero_ = true;
        break;
    case 2:
        rgb_ = invert_ = true;
        break;
    case 3:
        palette_ = invert_ = true;
        break;
    default:
        Fail("Unsupported Photometric Interpretation. (" + std::to_string(value) + ")\n", CTIFFEnums::kUnsupported);
    }
}

void CMVTiffReader::ReadSamplesPerPixel()
{
    uint32_t value = 1;
    // An absent tag means one sample per pixel, the TIFF default.
    if (!IntTag(kTagSamplesPerPixel, &value))
        value = 1;
    if (value > 3)
        Fail(name_ + " has too many samples/pixel (" + std::to_string(value) + ").\n   Up to 3 are supported.\n",
             CTIFFEnums::kUnsupported);
    if (value == 0)
        Fail(name_ + " has no samples/pixel.\n", CTIFFEnums::kBadContent);
    samples_ = static_cast<int>(value);
}

// Sets the sample width that ReadStrips, ReadRow and ReadGrayResponseCurve build on, and the
// dataRange_ from which ReadCompression takes the default maximum.
void CMVTiffReader::ReadBitsPerSample()
{
    const TiffTagEntry* e = Find(kTagBitsPerSample);
    if (!e)
        Fail("The BitsPerSample tag is missing in " + name_ + "\n", CTIFFEnums::kBadContent);
    if (e->type != kTypeShort)
        Fail("The BitsPerSample tag is not a short in " + name_ + "\n", CTIFFEnums::kBadContent);
    if (e->count == 0)
        Fail("The BitsPerSample count (0) is invalid in " + name_ + "\n", CTIFFEnums::kBadContent);
    const std::string rgbOnly = "Only 24-bit rgb color is supported in " + name_ + "\n";
    uint32_t bits = 0;
    IntValue(*e, 0, &bits);
    firstBits_ = static_cast<int>(bits);
    if (e->count == 1) {
        if (bits == 8) {
            sampleBits_ = pixelBits_ = 8;
            dataRange_ = 256;
        } else if (bits == 16) {
            sampleBits_ = pixelBits_ = 16;
            dataRange_ = 65536;
        } else {
            Fail(name_ + " is a " + std::to_string(bits) + " bit image.\n  Only 8 and 16 bit images may be loaded.\n",
                 CTIFFEnums::kBadContent);
        }
    } else {
        // Read without cutting at the file's end, so an incomplete table is an error instead of a
        // shorter list that passes. The values 8, 8, 8 give 24 bits per pixel and a range of 256.
        const std::vector<uint8_t> values = ValueBytes(*e, std::size_t{e->count} * 2, false);
        for (std::size_t i = 0; i + 1 < values.size(); i += 2)
            if (U16(values.data() + i) != 8)
                Fail(rgbOnly, CTIFFEnums::kBadContent);
        sampleBits_ = 8;
        pixelBits_ = 24;
        dataRange_ = 256;
    }
    // Colour needs its three samples: fewer would be read past each pixel.
    if (rgb_ && samples_ < 3)
        Fail(rgbOnly, CTIFFEnums::kBadContent);
}

void CMVTiffReader::ReadCompression()
{
    uint32_t value = 1;
    // 1 is TIFF's code for uncompressed data; a file without the tag is taken as uncompressed too.
    if (IntTag(kTagCompression, &value) && value != 1)
        Fail(name_ + " is compressed.\n  Only uncompressed images may be loaded.\n", CTIFFEnums::kUnsupported);
    if (!IntTag(kTagMinSampleValue, &minSample_))
        minSample_ = 0;
    // A maximum of 0 counts as absent. The default is 255 for 8-bit and 65535 for 16-bit samples,
    // so ReadBitsPerSample must have run.
    if (!IntTag(kTagMaxSampleValue, &maxSample_) || maxSample_ == 0)
        maxSample_ = dataRange_ - 1;
}

// Works out the image size in millimetres and whether it comes from the tags or is an estimate.
// Needs ReadDimensions, and ReadSoftware for the OPTIMAS case.
void CMVTiffReader::ReadResolution()
{
    uint32_t unit = 2;
    const bool hasUnit = IntTag(kTagResolutionUnit, &unit);
    const bool relative = hasUnit && unit == 1;
    // Millimetres per resolution unit: 25.4 for inches, also when the tag is absent, else 10 for
    // centimetres. 1000 pixels at 300/1 per inch give 25.4 * 1000 * 1 / 300 = 84.67 mm.
    const double factor = !hasUnit || unit == 2 ? 25.4 : 10.0;

    uint32_t xNum = 0, xDen = 0, yNum = 0, yDen = 0;
    const TiffTagEntry* x = Find(kTagXResolution);
    const bool hasX = x && Rational(*x, &xNum, &xDen);
    const TiffTagEntry* y = Find(kTagYResolution);
    bool hasY = y && Rational(*y, &yNum, &yDen);
    if (optimas_ && hasX) {
        // OPTIMAS writes a y resolution that does not describe its pixels.
        yNum = xNum;
        yDen = xDen;
        hasY = true;
    }

    double width = 0, height = 0;
    // Unit 1 gives only the shape of a pixel, so the width is set to 100 mm and the height follows
    // from it.
    if (hasX)
        width = relative ? 100.0 : factor * width_ * xDen / xNum;
    bool estimated = false;
    if (hasY) {
        if (!relative) {
            height = factor * rows_ * yDen / yNum;
        } else {
            estimated = true;
            const double xRes = xDen ? static_cast<double>(xNum) / xDen : 0;
            const double yRes = yDen ? static_cast<double>(yNum) / yDen : 0;
            // 1000 x 500 pixels with resolutions 1 and 2 give 100 * 500 * 1 / (1000 * 2) = 25 mm.
            // Where a factor is 0, the -1 fails Usable and leads to the 300 dpi size below.
            if (xRes != 0 && yRes != 0 && rows_ != 0 && width_ != 0)
                height = 100.0 * rows_ * xRes / (width_ * yRes);
            else
                width = height = -1;
        }
    }
    // Division by a zero numerator gives infinity or NaN: like a missing
    // tag, the size is then estimated.
    if (!Usable(width) || !Usable(height)) {
        width = width_ * kMmPerPixelAt300Dpi;
        height = rows_ * kMmPerPixelAt300Dpi;
        estimated = true;
    }
    // Only the mode changes here; the computed size stays. The description may come from
    // ReadMakeModel, ReadMDTags or ReadMelanieTags, so running one of them earlier or later can
    // change the result.
    if (!hasDescription_ || StartsWith(description_, "Vistrel") || StartsWith(description_, "Quorix-S"))
        estimated = true;
    // 2000 pixels at 100 without a unit come out as 508 mm, more than 355.6; read per centimetre
    // they are 200 mm.
    if (!hasUnit && (width > kMaxInchWidthMm || height > kMaxInchHeightMm)) {
        width *= kCentimetreToInch;
        height *= kCentimetreToInch;
        estimated = true;
    }
    physicalWidth_ = static_cast<float>(width);
    physicalHeight_ = static_cast<float>(height);
    // 2 marks an estimated size, 1 one taken from the tags.
    sizeMode_ = estimated ? 2 : 1;
}

void CMVTiffReader::ReadMDTags()
{
    uint32_t value = 0;
    // The file tag alone marks the image as md_, in whichever directory it stands. A description
    // already found is kept.
    if (const TiffTagEntry* e = FindEither(kTagMDFileTag); e && IntValue(*e, 0, &value)) {
        mdFileTag_ = static_cast<int>(value);
        md_ = true;
        if (description_.empty()) {
            description_ = "Molecular Dynamics (Imported)";
            hasDescription_ = true;
        }
    }
    if (const TiffTagEntry* e = FindEither(kTagMDScalePixel); e && e->type == kTypeRational) {
        Rational(*e, &mdNumerator_, &mdDenominator_);
        // A zero denominator counts as no scale: the coding's default is
        // used instead.
        mdScale_ = mdDenominator_ ? static_cast<double>(mdNumerator_) / mdDenominator_ : 0.0;
    }
    if (const TiffTagEntry* e = FindEither(kTagMDFileUnits)) {
        const std::vector<uint8_t> bytes = ValueBytes(*e, 32, true);
        mdUnits_.assign(bytes.begin(), bytes.end());
        // Units without a NUL keep all the bytes read, at most 32.
        mdUnits_.resize(std::min(mdUnits_.find('\0'), mdUnits_.size()));
    }
}

// Returns 0 when a table of Melanie entries was loaded and -1 when there is none. melanie_ is set
// as soon as the tag exists, so it can be true along with -1.
int CMVTiffReader::ReadMelanieTags()
{
    const TiffTagEntry* e = Find(kTagMelanie);
    if (!e)
        return -1;
    melanie_ = true;
    if (e->count == 1)
        return -1;
    const std::string invalid = name_ + " has an invalid Melanie tags table.\n";
    // The table is count bytes: a 16-bit entry count m and m tag entries.
    const uint64_t offset = e->count <= 4 ? 0 : U32(e->field.data());
    std::vector<uint8_t> bytes;
    // Up to 4 bytes lie in the entry itself. They can hold only a table with m = 0, since one
    // entry already needs 2 + 12 = 14 bytes.
    if (e->count <= 4) {
        bytes.assign(e->field.begin(), e->field.begin() + e->count);
    } else {
        if (offset > fileSize_ || e->count > fileSize_ - offset)
            Fail(invalid, CTIFFEnums::kBadContent);
        bytes.resize(e->count);
        ReadAt(offset, bytes.data(), bytes.size());
    }
    if (bytes.size() < 2)
        Fail(invalid, CTIFFEnums::kBadContent);
    const uint64_t m = U16(bytes.data());
    // The second test keeps the loop below inside bytes: m comes from the file and need not agree
    // with the tag's count.
    if (fileSize_ < kEntrySize * m + offset + 2 || bytes.size() < kEntrySize * m + 2)
        Fail(invalid, CTIFFEnums::kBadContent);
    melanieTags_.resize(static_cast<std::size_t>(m));
    for (std::size_t i = 0; i < melanieTags_.size(); ++i) {
        const uint8_t* p = bytes.data() + 2 + i * kEntrySize;
        TiffTagEntry& t = melanieTags_[i];
        t.tag = U16(p);
        t.type = U16(p + 2);
        t.count = U32(p + 4);
        std::memcpy(t.field.data(), p + 8, 4);
    }
    std::stable_sort(melanieTags_.begin(), melanieTags_.end(),
                     [](const TiffTagEntry& a, const TiffTagEntry& b) { return a.tag < b.tag; });
    // Replaces a description that ReadMakeModel or ReadMDTags has set.
    description_ = "Melanie File (Imported)";
    hasDescription_ = true;
    return 0;
}

// Finds where the pixel rows lie and proves that all of them are in the file, so that ReadRow can
// work without checks of its own. Sizes the row buffers last, which is what CheckReady tests.
void CMVTiffReader::ReadStrips()
{
    const TiffTagEntry* e = Find(kTagStripOffsets);
    if (!e)
        Fail("No image data in " + name_ + "\n", CTIFFEnums::kBadContent);
    const std::string invalid = "Image format error in " + name_ + "\n   Invalid strip offset.\n";
    stripOffsets_.clear();
    if (e->type == kTypeLong && e->count == 1) {
        uint64_t offset = U32(e->field.data());
        // A first test by pixel count, to detect an offset that cannot be the strip's own. The
        // exact test in bytes follows at the end for all layouts.
        if (offset + pixelCount_ > fileSize_) {
            // Some writers store the offset of a word that holds the strip's
            // offset. When that does not fit either, a strip that starts
            // inside the file was cut short (below).
            const uint64_t stored = offset;
            if (offset + 4 <= fileSize_) {
                uint8_t word[4];
                ReadAt(offset, word, 4);
                offset = U32(word);
            }
            if (offset + pixelCount_ > fileSize_) {
                if (stored > fileSize_)
                    Fail(invalid, CTIFFEnums::kBadContent);
                offset = stored;
            }
        }
        stripOffsets_.push_back(static_cast<uint32_t>(offset));
    } else if (e->type == kTypeLong && e->count > 1) {
        const uint64_t at = U32(e->field.data());
        // The first test also ensures that at is below fileSize_, so the subtraction in the second
        // cannot wrap.
        if (fileSize_ < at + 6 || uint64_t{e->count} * 4 > fileSize_ - at)
            Fail(invalid, CTIFFEnums::kBadContent);
        std::vector<uint8_t> bytes(std::size_t{e->count} * 4);
        ReadAt(at, bytes.data(), bytes.size());
        stripOffsets_.resize(e->count);
        for (std::size_t i = 0; i < stripOffsets_.size(); ++i)
            stripOffsets_[i] = U32(bytes.data() + 4 * i);
    } else if (e->type == kTypeShort) {
        // A 16-bit offset is accepted only for an image in a single strip.
        if (e->count != 1)
            Fail(invalid, CTIFFEnums::kBadContent);
        uint32_t value = 0;
        IntValue(*e, 0, &value);
        stripOffsets_.push_back(value);
    } else {
        Fail(invalid, CTIFFEnums::kBadContent);
    }

    // Without the tag the whole image is one strip.
    if (!IntTag(kTagRowsPerStrip, &rowsPerStrip_))
        rowsPerStrip_ = rows_;
    if (rowsPerStrip_ == 0)
        Fail("Image format error in " + name_ + "\n   Invalid rows per strip.\n", CTIFFEnums::kBadContent);
    // Writers may give a huge number for "all in one strip"; limiting it to the image's rows keeps
    // the strip arithmetic small.
    rowsPerStrip_ = std::min(rowsPerStrip_, rows_);

    // Every strip that holds rows must lie inside the file with all of them.
    const uint64_t rowBytes = uint64_t(samples_) * width_ * (sampleBits_ > 8 ? 2 : 1);
    // Rounded up: 100 rows at 30 per strip need (100 + 29) / 30 = 4 strips. Offsets beyond those
    // are not looked at.
    const uint64_t needed = (uint64_t{rows_} + rowsPerStrip_ - 1) / rowsPerStrip_;
    if (stripOffsets_.size() < needed)
        Fail("Image format error in " + name_ + "\n   Too few strips.\n", CTIFFEnums::kBadContent);
    // A strip that starts inside the file and runs past its end, the first
    // strip that does so, is where a copy broken off (or a full disk) cut
    // the pixels short: that is a read of the file's end, not a damaged
    // table. An offset beyond the end is damage.
    for (uint64_t s = 0; s < needed; ++s) {
        // The last strip may be shorter: in that example strip 3 holds 100 - 90 = 10 rows.
        const uint64_t stripRows = std::min<uint64_t>(rowsPerStrip_, rows_ - s * rowsPerStrip_);
        if (uint64_t{stripOffsets_[s]} + stripRows * rowBytes > fileSize_)
            Fail(stripOffsets_[s] <= fileSize_ ? "The image data of " + name_ + " ends early.\n" : invalid,
                 stripOffsets_[s] <= fileSize_ ? CTIFFEnums::kReadError : CTIFFEnums::kBadContent);
    }
    rowBuffer_.assign(static_cast<std::size_t>(rowBytes), 0);
    // Stays empty for 8-bit samples; ReadRow and ScanMinMax take that as the sign to use
    // rowBuffer_ directly.
    rowValues_.assign(sampleBits_ > 8 ? static_cast<std::size_t>(rowBytes / 2) : 0, 0);
}

void CMVTiffReader::CheckReady() const
{
    // The two buffers are empty until ReadStrips has succeeded, so this catches pixel access
    // before the tags were read.
    if (stripOffsets_.empty() || rowBuffer_.empty() || !stream_)
        Fail(std::string(), CTIFFEnums::kNotReady);
}

// Loads one row into rowBuffer_ and, for 16-bit samples, in host order into rowValues_; the next
// call overwrites both. The row must be below rows_, which is not tested here.
void CMVTiffReader::ReadRow(uint32_t row)
{
    // At 30 rows per strip, row 65 is row 5 of strip 2.
    const uint32_t strip = row / rowsPerStrip_;
    const uint64_t offset = uint64_t{stripOffsets_[strip]} + uint64_t{row % rowsPerStrip_} * rowBuffer_.size();
    ReadAt(offset, rowBuffer_.data(), rowBuffer_.size());
    if (rowValues_.empty())
        return;
    const uint8_t* p = rowBuffer_.data();
    uint16_t* v = rowValues_.data();
    const std::size_t n = rowValues_.size();
    // Built from single bytes, so the values come out right whatever the host's byte order is.
    if (swap_)
        for (std::size_t i = 0; i < n; ++i)
            v[i] = static_cast<uint16_t>((p[2 * i] << 8) | p[2 * i + 1]);
    else
        for (std::size_t i = 0; i < n; ++i)
            v[i] = static_cast<uint16_t>(p[2 * i] | (p[2 * i + 1] << 8));
}

void CMVTiffReader::ScanMinMax()
{
    CheckReady();
    // Starts the wrong way round, so the first sample replaces both.
    uint32_t smallest = 65535, largest = 0;
    // Generic because rows are uint8_t or uint16_t. The samples of a colour pixel are all compared
    // together, not per channel.
    auto track = [&](const auto* values, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            smallest = std::min<uint32_t>(smallest, values[i]);
            largest = std::max<uint32_t>(largest, values[i]);
        }
    };
    for (uint32_t r = 0; r < rows_; ++r) {
        ReadRow(r);
        if (rowValues_.empty())
            track(rowBuffer_.data(), rowBuffer_.size());
        else
            track(rowValues_.data(), rowValues_.size());
    }
    smallestPixel_ = smallest;
    largestPixel_ = largest;
    // An image with a single value throughout has no contrast and counts as blank. The two members
    // are set before the exception.
    if (largest < 1 || largest == smallest)
        Fail(name_ + " is blank.\n", CTIFFEnums::kBadContent);
}

void CMVTiffReader::ReadGrayResponseUnit()
{
    uint32_t n = 0;
    // The tag is a negative power of ten: 3 gives 0.001. The default 0.01 matches TIFF's default
    // value 2.
    grayFactor_ = IntTag(kTagGrayResponseUnit, &n) ? std::pow(10.0, -static_cast<double>(n)) : 0.01;
}

// An absent curve is fine and leaves grayCurve_ alone. ReadBitsPerSample must come first, as the
// allowed length depends on the sample width.
void CMVTiffReader::ReadGrayResponseCurve()
{
    const TiffTagEntry* e = Find(kTagGrayResponseCurve);
    if (!e)
        return;
    const std::string tooShort = "The gray response curve is too short in " + name_ + "\n";
    const uint64_t count = e->count;
    // With at least 256 values of 2 bytes the curve cannot lie in the entry, so the field is used
    // as an offset.
    if (count < 256)
        Fail(tooShort, CTIFFEnums::kBadContent);
    // The curve must be all there before it is allocated.
    const uint64_t offset = U32(e->field.data());
    if (offset > fileSize_ || count * 2 > fileSize_ - offset)
        Fail(tooShort, CTIFFEnums::kBadContent);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(count * 2));
    ReadAt(offset, bytes.data(), bytes.size());
    grayCurve_.resize(static_cast<std::size_t>(count));
    bool allZero = true;
    for (std::size_t i = 0; i < grayCurve_.size(); ++i) {
        grayCurve_[i] = U16(bytes.data() + 2 * i);
        allZero = allZero && grayCurve_[i] == 0;
    }
    if (allZero)
        Fail("Gray response curve is null in " + name_ + "\n", CTIFFEnums::kBadContent);
    // Overrides the range from the bit depth: a 4096-value curve on a 16-bit image gives 4096.
    // ReadCompression, if run later, would derive its default maximum from this.
    dataRange_ = static_cast<uint32_t>(count);
    const bool listed = count == 256 || count == 1024 || count == 4096 || count == 65536;
    // 8-bit images take exactly 256 values, 16-bit ones 1024, 4096 or 65536.
    const bool fits = sampleBits_ <= 8 ? count == 256 : listed && count != 256;
    if (!fits) {
        const std::string head =
            "Gray Response Curve size(" + std::to_string(count) + ") in " + name_ + " is unsupported.\n";
        if (listed)
            Fail(head + "  an 8-bit file must have a 256 element GRC.\n", CTIFFEnums::kUnsupported);
        Fail(head + "  only sizes 256, 1024, 4096, and 65536 are supported.\n", CTIFFEnums::kUnsupported);
    }
}

// When it returns false, the buffer has not been written to, so the caller must not read it. The
// two getters below work the same way.
bool CMVTiffReader::GetSoftware(char* buffer, std::size_t size) const
{
    if (hasSoftware_)
        sfu_copy_ellipsis(buffer, software_.c_str(), size, false);
    return hasSoftware_;
}

bool CMVTiffReader::GetDateTime(char* buffer, std::size_t size) const
{
    if (hasDateTime_)
        sfu_copy_ellipsis(buffer, dateTime_.c_str(), size, false);
    return hasDateTime_;
}

bool CMVTiffReader::GetDescription(char* buffer, std::size_t size) const
{
    if (hasDescription_)
        sfu_copy_ellipsis(buffer, description_.c_str(), size, false);
    return hasDescription_;
}

// Rounds the largest sample value up to a full power-of-two range, from 255 to 65535: a maxSample_
// of 1000 doubles 256 to 1024 and gives 1023. Uses the value set by ReadCompression.
int CMVTiffReader::ScannerRange() const
{
    uint32_t p = 256;
    while (p < 65536 && p < maxSample_)
        p *= 2;
    return static_cast<int>(p - 1);
}
