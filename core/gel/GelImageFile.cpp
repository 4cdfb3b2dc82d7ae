/*
 * Writes and reads gel image files: a TIFF header, then records of tag byte, int32 length and
 * payload, the last of which holds the TIFF directory. WriteGelImageFile sends the records through
 * FileWriter into a TemporaryFile beside the target and renames it once it is complete.
 * ReadGelImageFile walks the records with FileReader, loads the thumbnail and notes only where the
 * raw pixels lie. The name helpers build file names from gel name and operation id, find a free
 * one and recognise them later. Offsets are computed before anything is written, so a change of
 * the record layout must change the constants too.
 */
#include "core/gel/GelImageFile.h"

#include "core/base/FileWrites.h"
#include "core/base/LittleEndian.h"
#include "core/base/OutputFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Stamped on new files and also the highest version the reader accepts; lower ones go through the
// same reading code.
constexpr int32_t kFileVersion = 3;
constexpr uint64_t kHeaderBytes = 12;
constexpr uint64_t kRecordHead = 5;        // tag byte and int32 length
constexpr uint64_t kImageRecordHead = 12;  // rows, columns, stride
constexpr uint64_t kDirectoryBytes = 114;  // 2 + 9 x 12 + 4

void PutU16(uint8_t* b, uint16_t v)
{
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
}

uint16_t GetU16(const uint8_t* b)
{
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

std::string SystemError(int error)
{
    return std::strerror(error);
}

// A file written front to back through a buffer, remembering the first
// failure; the caller checks Failed() once at the end.
class FileWriter {
public:
    explicit FileWriter(int fd) : fd_(fd) { buffer_.reserve(kBufferBytes); }

    // Keeps the byte order: data that does not fit flushes the buffer first, and a block of a full
    // buffer or more is then written directly. After a failure further data is dropped, so a
    // caller can write on without checking each call.
    void Bytes(const uint8_t* data, size_t n)
    {
        if (error_ != 0)
            return;
        if (buffer_.size() + n > kBufferBytes)
            Flush();
        if (n >= kBufferBytes) {
            WriteAll(data, n);
            return;
        }
        buffer_.insert(buffer_.end(), data, data + n);
    }
    void U8(uint8_t v) { Bytes(&v, 1); }
    void U16(uint16_t v)
    {
        uint8_t b[2];
        PutU16(b, v);
        Bytes(b, 2);
    }
    void U32(uint32_t v)
    {
        uint8_t b[4];
        StoreU32le(v, b);
        Bytes(b, 4);
    }
    void RecordHead(uint8_t tag, uint32_t length)
    {
        U8(tag);
        U32(length);
    }
    // Must be called before the final Error(), because nothing flushes on destruction and bytes
    // still in the buffer would be lost without an error.
    void Flush()
    {
        if (error_ == 0 && !buffer_.empty())
            WriteAll(buffer_.data(), buffer_.size());
        buffer_.clear();
    }
    int Error() const { return error_; }

private:
    static constexpr size_t kBufferBytes = size_t{1} << 20;

    void WriteAll(const uint8_t* data, size_t n)
    {
        if (error_ == 0)
            error_ = WriteAllBytes(fd_, data, n);
    }

    int fd_;
    int error_ = 0;
    std::vector<uint8_t> buffer_;
};

// One image record: rows, columns, stride = columns, then the rows without
// their padding, each value little-endian.
void WriteImageRecord(FileWriter& out, uint8_t tag, const Image16& image)
{
    const bool empty = image.pixels == nullptr || image.height <= 0 || image.width <= 0;
    const int32_t rows = empty ? 0 : image.height;
    const int32_t columns = empty ? 0 : image.width;
    const uint64_t pixels = static_cast<uint64_t>(rows) * static_cast<uint64_t>(columns);
    // The length counts the three sizes and the values: 2 rows of 3 columns give 12 + 2 * 6 = 24.
    // An empty image is still a record, of length 12 and with all sizes 0.
    out.RecordHead(tag, static_cast<uint32_t>(kImageRecordHead + 2 * pixels));
    out.U32(static_cast<uint32_t>(rows));
    out.U32(static_cast<uint32_t>(columns));
    out.U32(static_cast<uint32_t>(columns));
    std::vector<uint8_t> row(2 * static_cast<size_t>(columns));
    for (int32_t i = 0; i < rows; ++i) {
        const uint16_t* in = image.RowAt(i);
        for (int32_t j = 0; j < columns; ++j)
            PutU16(row.data() + 2 * static_cast<size_t>(j), in[j]);
        out.Bytes(row.data(), row.size());
    }
}

// The TIFF directory: nine entries, each value field a 4-byte integer (so a
// SHORT sits in its first two bytes). Sizes above 65535 do not fit a SHORT
// and are written as LONG, which TIFF readers take for these tags as well.
void WriteDirectory(FileWriter& out, uint32_t columns, uint32_t rows, uint32_t stripOffset, uint32_t stripBytes)
{
    constexpr uint16_t kShort = 3;
    constexpr uint16_t kLong = 4;
    const auto sizeType = [&](uint32_t v) { return v > 0xFFFF ? kLong : kShort; };
    // TIFF wants the entries in ascending tag order. No entry gives the rows per strip, which by
    // the TIFF default means that the whole image is one strip.
    const struct {
        uint16_t tag, type;
        uint32_t value;
    } entries[] = {
        {256, sizeType(columns), columns}, {257, sizeType(rows), rows}, {258, kShort, 16}, {259, kShort, 1},
        {262, kShort, 0},  // WhiteIsZero: high values dark, as a gel is seen
        {273, kLong, stripOffset},         {277, kShort, 1},            {279, kLong, stripBytes},
        {284, kShort, 1},
    };
    // The entry count, then 12 bytes per entry (tag, type, a count of 1, value) and a zero offset
    // for "no further directory": together kDirectoryBytes, which the offsets in WriteGelImageFile
    // depend on.
    out.U16(9);
    for (const auto& e : entries) {
        out.U16(e.tag);
        out.U16(e.type);
        out.U32(1);
        out.U32(e.value);
    }
    out.U32(0);
}

// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
public:
    TemporaryFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    ~TemporaryFile()
    {
        // Runs on every early return of the writer, so a failed write leaves neither an open
        // descriptor nor a stray file behind.
        if (fd_ >= 0)
            ::close(fd_);
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    // A copy would close the same descriptor and remove the same path a second time.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int Fd() const { return fd_; }
    // Closes the file; the error number of a failed close, else 0.
    int Close()
    {
        const int result = ::close(fd_);
        // Marks the descriptor as closed even when close failed, so that the destructor does not
        // close a number that may by then belong to another file.
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }
    // The file is now in place: nothing to remove.
    void Keep() { path_.clear(); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    int fd_;
};

// Reads a file front to back with every length checked against what is left.
class FileReader {
public:
    explicit FileReader(std::ifstream& in, uint64_t size) : in_(in), size_(size) {}

    uint64_t Position() const { return position_; }
    // Cannot wrap below zero, because Read and Skip advance the position only after checking n
    // against what is left.
    uint64_t Left() const { return size_ - position_; }
    bool Read(uint8_t* out, uint64_t n)
    {
        if (n > Left() || !in_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n)))
            return false;
        position_ += n;
        return true;
    }
    bool Skip(uint64_t n)
    {
        if (n > Left())
            return false;
        position_ += n;
        return static_cast<bool>(in_.seekg(static_cast<std::streamoff>(position_)));
    }

private:
    std::ifstream& in_;
    uint64_t size_;
    uint64_t position_ = 0;
};

int32_t AsInt32(const uint8_t* b)
{
    return static_cast<int32_t>(LoadU32le(b));
}

// An image record's payload. A record whose sizes do not add up to its
// length is passed over (Skipped) like any record of an unexpected length;
// the caller has checked that the length lies within the file. `readPixels`
// copies the values into `image`, otherwise they are passed over and their
// offset noted.
enum class ImageRecord { Read, Skipped, Failed };

ImageRecord ReadImageRecord(FileReader& in, uint64_t length, bool readPixels, Image16& image, int32_t& rows,
                            int32_t& columns, int32_t& stride, uint64_t& pixelOffset)
{
    uint8_t head[kImageRecordHead];
    // Too short to hold the three sizes. The test also keeps length - kImageRecordHead below from
    // wrapping around.
    if (length < kImageRecordHead)
        return in.Skip(length) ? ImageRecord::Skipped : ImageRecord::Failed;
    if (!in.Read(head, kImageRecordHead))
        return ImageRecord::Failed;
    const int32_t r = AsInt32(head);
    const int32_t c = AsInt32(head + 4);
    const int32_t s = AsInt32(head + 8);
    // Computed in 64 bits, where two int32 factors and the 2 cannot overflow. With 2 rows, 3
    // columns and stride 4 it gives 16, so the record must be 28 long.
    const uint64_t bytes = r < 0 || s < 0 ? 0 : 2 * static_cast<uint64_t>(r) * static_cast<uint64_t>(s);
    if (r < 0 || c < 0 || s < c || bytes != length - kImageRecordHead)
        return in.Skip(length - kImageRecordHead) ? ImageRecord::Skipped : ImageRecord::Failed;
    // Set only after the sizes have proved consistent, so a skipped record leaves what an earlier
    // record stored.
    rows = r;
    columns = c;
    stride = s;
    // The sizes have just been read, so the position is the file offset of the first pixel value.
    pixelOffset = in.Position();
    if (!readPixels)
        return in.Skip(bytes) ? ImageRecord::Read : ImageRecord::Failed;
    // Zero columns with a positive stride still carry bytes: 5 rows of stride 4 leave 40 to pass
    // over before the next record.
    if (rows == 0 || columns == 0) {
        static_cast<void>(image.Create(0, 0, 0));  // emptying cannot fail
        return in.Skip(bytes) ? ImageRecord::Read : ImageRecord::Failed;
    }
    if (!image.Create(rows, columns, stride))
        return ImageRecord::Failed;
    std::vector<uint8_t> row(2 * static_cast<size_t>(stride));
    for (int32_t i = 0; i < rows; ++i) {
        if (!in.Read(row.data(), row.size()))
            return ImageRecord::Failed;
        uint16_t* out = image.RowAt(i);
        // Copies the padding up to the stride as well, since the file holds full rows here.
        for (int32_t j = 0; j < stride; ++j)
            out[j] = GetU16(row.data() + 2 * static_cast<size_t>(j));
    }
    return ImageRecord::Read;
}

}  // namespace

// Turns a gel name into a single path component of the same length, so that it cannot lead out of
// its folder. A NUL is replaced too, because it would cut the path short where it is passed as a C
// string.
std::string SafeGelFileName(const std::string& gelName)
{
    std::string safe = gelName;
    for (char& c : safe) {
        if (c == '/' || c == '\\' || c == '\0')
            c = '_';
    }
    // Both dots become underscores, so the search can go on from the same place: "a...b" becomes
    // "a__.b". Single dots stay.
    for (size_t at = safe.find(".."); at != std::string::npos; at = safe.find("..", at))
        safe[at] = safe[at + 1] = '_';
    return safe;
}

// "gel" with operation 12 gives "gel.id12.tif"; with an id of 0 or less it gives "gel.tif".
std::string GelImageFileName(const std::string& gelName, int operationId)
{
    const std::string base = SafeGelFileName(gelName);
    if (operationId > 0)
        return base + ".id" + std::to_string(operationId) + ".tif";
    return base + ".tif";
}

// Recognises the names that GelImageFileName and FreeGelImageFileName build for a positive id. For
// operation 12 both "gel.id12.tif" and "gel.id12_3.tif" match.
bool IsGelImageFileOfOperation(const std::string& fileName, int operationId)
{
    if (operationId < 1)
        return false;
    // The leading dot and "id" belong to the comparison, so operation 2 does not match a name
    // ending in ".id12".
    const std::string id = ".id" + std::to_string(operationId);
    const std::string tif = ".tif";
    if (fileName.size() < id.size() + tif.size() || fileName.compare(fileName.size() - tif.size(), tif.size(), tif) != 0)
        return false;
    const std::string stem = fileName.substr(0, fileName.size() - tif.size());
    if (stem.size() > id.size() && stem.compare(stem.size() - id.size(), id.size(), id) == 0)
        return true;
    // A counted name: ".id<operation>_<n>".
    const std::size_t underscore = stem.rfind('_');
    // After the last underscore there must be digits only, at least one, and before it room for
    // the id. Gel names may hold underscores themselves, hence the search from the end.
    if (underscore == std::string::npos || underscore + 1 == stem.size() || underscore < id.size() ||
        stem.find_first_not_of("0123456789", underscore + 1) != std::string::npos)
        return false;
    return stem.compare(underscore - id.size(), id.size(), id) == 0;
}

// The plain name counts as number 1 and the next is "_2". With 1 to 5 taken, the probes 2 and 4
// are taken and 8 is free; then 6 is free and 5 taken, so number 6 is returned.
std::string FreeGelImageFileName(const std::string& folder, const std::string& gelName, int operationId)
{
    const std::string counted =
        SafeGelFileName(gelName) + ".id" + (operationId > 0 ? std::to_string(operationId) : std::string()) + "_";
    const auto nameOf = [&](uint64_t n) {
        return n <= 1 ? GelImageFileName(gelName, operationId) : counted + std::to_string(n) + ".tif";
    };
    const auto taken = [&](uint64_t n) {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::path(folder) / nameOf(n), ec);
    };
    if (!taken(1))
        return nameOf(1);
    // The counters of one name are handed out in order, so the taken ones
    // run from 1 without a gap: its end is found by doubling, then halving,
    // in a few probes however many gels share the name. A gap (a file
    // removed) only means that a free name is found sooner; every name
    // returned was probed free.
    uint64_t low = 1;  // taken
    uint64_t high = 2;
    while (taken(high)) {
        low = high;
        high *= 2;
    }
    // Throughout, low was found taken and high was found free; when they are neighbours, high is
    // the answer.
    while (high - low > 1) {
        const uint64_t middle = low + (high - low) / 2;
        if (taken(middle))
            low = middle;
        else
            high = middle;
    }
    return nameOf(high);
}

// Judges by the last four characters alone, in any ASCII case, and wants at least one character
// before them. That is why "tiff" stands without its dot. ".tif" is not in the list, as gel image
// files carry it themselves.
bool IsForeignImagePath(const std::string& path)
{
    if (path.size() < 5)
        return false;
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    static constexpr std::array<const char*, 8> kForeign = {"tiff", ".png", ".jpg", ".gif",
                                                            ".bmp", ".pcb", ".inf", ".tsr"};
    return std::any_of(kForeign.begin(), kForeign.end(), [&](const char* e) { return tail == e; });
}

// Returns nothing on success, else the message for the user. The two output values are set only
// when the file is in place, so after a failure the caller still has its old ones.
std::optional<std::string> WriteGelImageFile(const std::string& path, const GelImageAttributes& attributes,
                                             const Image16& thumbnail, const Image16& raw, uint64_t& pixelOffset,
                                             uint64_t& pixelBytes)
{
    if (raw.pixels == nullptr || raw.height <= 0 || raw.width <= 0)
        return "no image to write, gel path='" + path + "'";
    const bool thumbnailEmpty = thumbnail.pixels == nullptr || thumbnail.height <= 0 || thumbnail.width <= 0;
    const uint64_t rawPixels = static_cast<uint64_t>(raw.height) * static_cast<uint64_t>(raw.width);
    const uint64_t thumbPixels =
        thumbnailEmpty ? 0 : static_cast<uint64_t>(thumbnail.height) * static_cast<uint64_t>(thumbnail.width);
    // The 114 is made up of header 12, small records 62, two image heads of 17 each, and 6 for the
    // head and first byte of the 'Z' record. A 100 x 100 thumbnail and a 1000 x 1000 image give
    // 114 + 2 * 1010000 = 2020114. That it equals kDirectoryBytes is chance.
    const uint64_t directoryOffset = 114 + 2 * (rawPixels + thumbPixels);
    // The TIFF header and directory hold 32-bit offsets, as do the records
    // their lengths.
    if (directoryOffset + kDirectoryBytes > 0xFFFFFFFFull)
        return "image too large for a gel image file, gel path='" + path + "'";
    // A named pipe, a device or a folder under the name is not replaced.
    if (std::string refusal = ReplacementRefusal(path); !refusal.empty())
        return refusal;

    // The temporary file lies in the target's own folder because rename works only within one file
    // system, where it replaces the old file in a single step.
    const std::filesystem::path target(path);
    std::string pattern =
        (target.parent_path() / std::string(".").append(target.filename().string()).append(".XXXXXX")).string();
    // mkstemp writes the chosen name over the X characters, so it needs a writable, NUL-terminated
    // copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return "cannot create a file beside '" + path + "': " + SystemError(errno);
    TemporaryFile temporary(name.data(), fd);
    ::fchmod(fd, 0644);  // mkstemp makes the file private; gel images are not

    FileWriter out(fd);
    const uint8_t magic[4] = {'I', 'I', 42, 0};
    out.Bytes(magic, 4);
    out.U32(static_cast<uint32_t>(directoryOffset));
    // The mark by which ReadGelImageFile knows the format, at byte 8 behind the TIFF header.
    out.Bytes(reinterpret_cast<const uint8_t*>("GELE"), 4);
    out.RecordHead('!', 4);
    out.U32(static_cast<uint32_t>(kFileVersion));
    out.RecordHead('>', 4);
    out.U32(static_cast<uint32_t>(attributes.modificationTime));
    out.RecordHead('.', 1);
    out.U8(attributes.preparedImage);
    out.RecordHead(',', 2);
    out.U16(attributes.imageMinimum);
    out.RecordHead('-', 2);
    out.U16(attributes.imageMaximum);
    out.RecordHead('?', 4);
    out.U32(attributes.physicalWidth);
    out.RecordHead(0x40, 4);
    out.U32(attributes.physicalHeight);
    out.RecordHead('D', 1);
    out.U8(0);
    WriteImageRecord(out, '*', thumbnail);
    // The 62 is the sum of the eight records written above, heads included: 9 + 9 + 6 + 7 + 7 + 9
    // + 9 + 6. A record added or resized there must change it and the 114 in directoryOffset. With
    // a 100 x 100 thumbnail the strip starts at 108 + 20000 = 20108.
    const uint64_t stripOffset = kHeaderBytes + 62 + kRecordHead + kImageRecordHead + 2 * thumbPixels +
                                 kRecordHead + kImageRecordHead;
    WriteImageRecord(out, '+', raw);
    // Wrapping the directory in a record lets the record walk end exactly at the end of the file.
    // The zero byte before it brings the directory to an even offset, as TIFF requires.
    out.RecordHead('Z', 1 + kDirectoryBytes);
    out.U8(0);
    WriteDirectory(out, static_cast<uint32_t>(raw.width), static_cast<uint32_t>(raw.height),
                   static_cast<uint32_t>(stripOffset), static_cast<uint32_t>(2 * rawPixels));
    out.Flush();

    int error = out.Error();
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on an incomplete file.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // Closed in either case, and its error counts only when nothing failed before, so the message
    // names the first cause.
    const int closeError = temporary.Close();
    if (error == 0)
        error = closeError;
    if (error != 0)
        return "cannot write '" + path + "': " + SystemError(error);
    // Asked again just before the rename, since something else may have appeared under the name
    // while the data was being written.
    if (std::string refusal = ReplacementRefusal(path); !refusal.empty())
        return refusal;
    if (::rename(temporary.Path().c_str(), path.c_str()) != 0)
        return "cannot write '" + path + "': " + SystemError(errno);
    // From here on the temporary name no longer exists, and the destructor must not try to remove
    // it.
    temporary.Keep();
    pixelOffset = stripOffset;
    pixelBytes = 2 * rawPixels;
    return std::nullopt;
}

// CannotOpen and OtherFormat leave the contents as they were; after Refused they may be partly
// filled. When a record occurs twice, the later valid one wins.
GelImageReadResult ReadGelImageFile(const std::string& path, GelImageFileContents& contents)
{
    std::ifstream file(path, std::ios::binary);
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(path, ec);
    if (!file || ec)
        return GelImageReadResult::CannotOpen;
    // Tested after opening, so a missing file is reported as CannotOpen whatever its ending.
    if (IsForeignImagePath(path))
        return GelImageReadResult::OtherFormat;

    FileReader in(file, size);
    uint8_t head[12] = {};
    if (!in.Read(head, 4))
        return GelImageReadResult::OtherFormat;
    // The mark may stand at the very start, with records from byte 4, or behind an 8-byte header,
    // with records from byte 12. Those 8 bytes are not examined.
    if (std::memcmp(head, "GELE", 4) != 0) {
        if (!in.Read(head + 4, 8) || std::memcmp(head + 8, "GELE", 4) != 0)
            return GelImageReadResult::OtherFormat;
    }

    contents = GelImageFileContents{};
    bool haveImage = false;
    while (in.Left() > 0) {
        uint8_t record[kRecordHead];
        if (!in.Read(record, kRecordHead))
            return GelImageReadResult::Refused;
        const uint8_t tag = record[0];
        const int32_t signedLength = AsInt32(record + 1);
        // A length of 2^31 or more shows up as negative. Refusing what exceeds the rest of the
        // file also bounds the memory taken for the texts below.
        if (signedLength < 0 || static_cast<uint64_t>(signedLength) > in.Left())
            return GelImageReadResult::Refused;
        const auto length = static_cast<uint64_t>(signedLength);

        // The payload of a record of fixed length, or nothing when the stored
        // length differs (such a record is passed over).
        uint8_t value[4] = {};
        const auto fixed = [&](uint64_t expected) {
            if (length == expected)
                return in.Read(value, expected);
            in.Skip(length);  // within the file: checked above
            return false;
        };
        bool ok = true;
        switch (tag) {
        case '!':
            if (fixed(4)) {
                contents.version = AsInt32(value);
                if (contents.version > kFileVersion)
                    return GelImageReadResult::Refused;
            }
            break;
        case '>':
            if (fixed(4))
                contents.attributes.modificationTime = AsInt32(value);
            break;
        case '.':
            if (fixed(1))
                contents.attributes.preparedImage = value[0];
            break;
        case '/':
            if (fixed(1))
                contents.averageGel = value[0];
            break;
        case ',':
            if (fixed(2))
                contents.attributes.imageMinimum = GetU16(value);
            break;
        case '-':
            if (fixed(2))
                contents.attributes.imageMaximum = GetU16(value);
            break;
        case '?':
            // Unlike the records above, a width or height record of the wrong length resets the
            // value to 0 instead of keeping the earlier one.
            contents.attributes.physicalWidth = fixed(4) ? LoadU32le(value) : 0;
            break;
        case 0x40:
            contents.attributes.physicalHeight = fixed(4) ? LoadU32le(value) : 0;
            break;
        case '*': {
            int32_t rows = 0, columns = 0, stride = 0;
            uint64_t offset = 0;
            // A thumbnail with inconsistent sizes is merely passed over; only a failed read or
            // allocation refuses the file.
            ok = ReadImageRecord(in, length, true, contents.thumbnail, rows, columns, stride, offset) !=
                 ImageRecord::Failed;
            break;
        }
        case '+': {
            // Stays empty: the raw pixels are not loaded, only their sizes and offset noted for a
            // later read.
            Image16 none;
            const ImageRecord read = ReadImageRecord(in, length, false, none, contents.rows, contents.columns,
                                                     contents.stride, contents.pixelOffset);
            ok = read != ImageRecord::Failed;
            if (read == ImageRecord::Read) {
                // Uses the stride, so the padding of the rows is included.
                contents.pixelBytes = 2 * static_cast<uint64_t>(contents.rows) * static_cast<uint64_t>(contents.stride);
                haveImage = contents.rows > 0 && contents.columns > 0;
            }
            break;
        }
        case '(':
        case 'K': {
            std::string text(static_cast<size_t>(length), '\0');
            ok = in.Read(reinterpret_cast<uint8_t*>(text.data()), length);
            (tag == '(' ? contents.annotation : contents.techNotes) = std::move(text);
            break;
        }
        default:  // 'D', 'Z', the package records of older files, unknown tags
            ok = in.Skip(length);
            break;
        }
        if (!ok)
            return GelImageReadResult::Refused;
    }
    // A file whose records are all in order is still refused when it has no raw image with at
    // least one row and one column.
    return haveImage ? GelImageReadResult::Read : GelImageReadResult::Refused;
}
