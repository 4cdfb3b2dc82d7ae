/*
 * Reads and writes the package's records, each a tag byte, a 32-bit little-endian length and the
 * payload. The free functions build and parse records on top of PackageFile, which tracks the
 * position and keeps the first error. Once an error is set, further reads and writes do nothing,
 * so a caller can write many records and learn the outcome from Close. Readers take the tag with
 * ReadTag first and then call the one payload function that suits it.
 */
#include "core/exchange/PackageRecords.h"

#include "core/base/LittleEndian.h"
#include "core/base/OutputFile.h"

#include <bit>
#include <sys/stat.h>

namespace {

// The caller must follow this with exactly length payload bytes, or the next tag is looked for in
// the wrong place.
void WriteHead(uint8_t tag, PackageFile& file, uint32_t length)
{
    uint8_t head[5];
    head[0] = tag;
    StoreU32le(length, head + 1);
    file.WriteBytes(head, sizeof head);
}

}  // namespace

PackageFile::PackageFile() = default;

PackageFile::~PackageFile() = default;

bool PackageFile::OpenForReading(const std::string& path)
{
    out_.reset();
    file_.reset(std::fopen(path.c_str(), "rb"));
    path_ = path;
    error_.clear();
    writing_ = false;
    position_ = 0;
    size_ = 0;
    if (!file_)
        return false;
    // Only a regular file has a size that the length checks can rely on, so a directory or pipe is
    // refused. The check uses the open handle, so it concerns the very file that will be read.
    struct stat st {};
    if (::fstat(::fileno(file_.get()), &st) != 0 || !S_ISREG(st.st_mode)) {
        file_.reset();
        return false;
    }
    size_ = static_cast<uint64_t>(st.st_size);
    return true;
}

bool PackageFile::OpenForWriting(const std::string& path)
{
    // Drops a file still open for reading, so that only one of file_ and out_ is set at a time.
    file_.reset();
    out_ = std::make_unique<OutputFile>(path);
    path_ = path;
    error_.clear();
    writing_ = true;
    position_ = 0;
    size_ = 0;
    if (out_->IsOpen())
        return true;
    out_.reset();
    return false;
}

bool PackageFile::Close()
{
    if (out_) {
        // Taken out of the member first, so the object holds no output afterwards whether or not
        // the commit succeeds, and a second Close just returns the same state.
        std::unique_ptr<OutputFile> out = std::move(out_);
        if (!out->Commit())
            Fail(out->Error());
        return Ok();
    }
    if (file_)
        file_.reset();
    return Ok();
}

bool PackageFile::Fail(const std::string& what)
{
    // The first error stays, since later ones are usually its consequences. The constant false
    // lets callers fail and return in one statement.
    if (error_.empty())
        error_ = what;
    return false;
}

void PackageFile::WriteBytes(const void* data, std::size_t n)
{
    if (!out_ || !Ok() || n == 0)
        return;
    out_->Write(data, n);
    if (!out_->Ok()) {
        Fail(out_->Error());
        return;
    }
    // Advances only after a successful write, so position_ counts the bytes that were accepted.
    position_ += n;
}

bool PackageFile::ReadBytes(void* target, std::size_t n)
{
    if (!file_ || writing_ || !Ok())
        return false;
    // Checked before anything is read, so a request that is too long leaves the position and the
    // target as they were.
    if (n > Remaining())
        return Fail(path_ + ": " + std::to_string(n) + " bytes wanted at byte " + std::to_string(position_) +
                    ", the file ends at byte " + std::to_string(size_));
    if (n > 0 && std::fread(target, 1, n, file_.get()) != n)
        return Fail(path_ + ": cannot read at byte " + std::to_string(position_));
    position_ += n;
    return true;
}

bool PackageFile::SkipBytes(uint64_t n)
{
    if (!file_ || writing_ || !Ok())
        return false;
    if (n > Remaining())
        return Fail(path_ + ": " + std::to_string(n) + " bytes to pass over at byte " + std::to_string(position_) +
                    ", the file ends at byte " + std::to_string(size_));
    // n fits below the file size, which fits in off_t.
    if (n > 0 && ::fseeko(file_.get(), static_cast<off_t>(position_ + n), SEEK_SET) != 0)
        return Fail(path_ + ": cannot seek to byte " + std::to_string(position_ + n));
    position_ += n;
    return true;
}

// ---- Writing records -------------------------------------------------------

void WriteFileMagic(std::string_view text, PackageFile& file)
{
    file.WriteBytes(text.data(), text.size());
}

void WriteLengthAndPayload(PackageFile& file, std::span<const uint8_t> payload)
{
    // Applies the same cap as ReadRecordLength, so no record is written that the reader would
    // reject for its length; it also keeps the size within the 32-bit field.
    if (payload.size() > static_cast<std::size_t>(PackageFile::kMaxRecordLength)) {
        file.Fail("a record of " + std::to_string(payload.size()) + " bytes is too long for a package");
        return;
    }
    uint8_t length[4];
    StoreU32le(static_cast<uint32_t>(payload.size()), length);
    file.WriteBytes(length, sizeof length);
    file.WriteBytes(payload.data(), payload.size());
}

void WriteRawRecord(uint8_t tag, PackageFile& file, std::span<const uint8_t> payload)
{
    file.WriteBytes(&tag, 1);
    WriteLengthAndPayload(file, payload);
}

void WriteTextRecord(uint8_t tag, PackageFile& file, std::string_view text)
{
    WriteRawRecord(tag, file, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

void WriteIntRecord(uint8_t tag, PackageFile& file, int32_t value)
{
    uint8_t b[4];
    StoreU32le(static_cast<uint32_t>(value), b);
    WriteHead(tag, file, 4);
    file.WriteBytes(b, sizeof b);
}

void WriteByteRecord(uint8_t tag, PackageFile& file, uint8_t value)
{
    WriteHead(tag, file, 1);
    file.WriteBytes(&value, 1);
}

void WriteDoubleRecord(uint8_t tag, PackageFile& file, double value)
{
    // The bit pattern goes out low word first: 1.0 is 0x3FF0000000000000 and becomes six zero
    // bytes, then F0 3F.
    const auto bits = std::bit_cast<uint64_t>(value);
    uint8_t b[8];
    StoreU32le(static_cast<uint32_t>(bits), b);
    StoreU32le(static_cast<uint32_t>(bits >> 32), b + 4);
    WriteHead(tag, file, 8);
    file.WriteBytes(b, sizeof b);
}

// ---- Reading records ---------------------------------------------------------

bool CheckFileMagic(std::string_view text, PackageFile& file)
{
    std::string read(text.size(), '\0');
    // A file shorter than the magic records an error, while a different text only returns false
    // and leaves Ok() true. The bytes read are used up either way.
    return file.ReadBytes(read.data(), read.size()) && read == text;
}

bool ReadTag(PackageFile& file, uint8_t& tag)
{
    // False also at a regular end of the file, where no error is set; the caller tells the two
    // apart with Ok().
    return file.Ok() && !file.AtEnd() && file.ReadBytes(&tag, 1);
}

bool ReadRecordLength(PackageFile& file, int32_t& length)
{
    // Taken before the read, so that messages name the byte where the length field starts.
    const uint64_t at = file.Position();
    uint8_t b[4];
    if (!file.ReadBytes(b, sizeof b))
        return false;
    length = static_cast<int32_t>(LoadU32le(b));
    // A stored length of 0x80000000 or more turns negative in the cast and is caught here, before
    // callers size a buffer by it.
    if (length < 0 || length > PackageFile::kMaxRecordLength)
        return file.Fail("record length " + std::to_string(length) + " at byte " + std::to_string(at) +
                         " is out of range");
    if (static_cast<uint64_t>(length) > file.Remaining())
        return file.Fail("record at byte " + std::to_string(at) + " claims " + std::to_string(length) +
                         " bytes, " + std::to_string(file.Remaining()) + " remain");
    return true;
}

bool ReadFixedPayload(PackageFile& file, void* target, int32_t expected)
{
    int32_t length = 0;
    if (!ReadRecordLength(file, length))
        return false;
    // A payload of another size is passed over whole, so the file stands at the next tag. If 4
    // bytes are expected and the length says 8, all 8 are skipped and the result is false with no
    // error set, which lets a caller carry on.
    if (length != expected) {
        // Failing already; a file too short keeps its error.
        static_cast<void>(file.SkipBytes(static_cast<uint64_t>(length)));
        return false;
    }
    return file.ReadBytes(target, static_cast<std::size_t>(length));
}

bool ReadIntPayload(PackageFile& file, int32_t& value)
{
    uint8_t b[4];
    if (!ReadFixedPayload(file, b, 4))
        return false;
    value = static_cast<int32_t>(LoadU32le(b));
    return true;
}

bool ReadBytePayload(PackageFile& file, uint8_t& value)
{
    return ReadFixedPayload(file, &value, 1);
}

bool ReadDoublePayload(PackageFile& file, double& value)
{
    uint8_t b[8];
    if (!ReadFixedPayload(file, b, 8))
        return false;
    // Each half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
    const uint64_t bits = uint64_t{LoadU32le(b)} | (uint64_t{LoadU32le(b + 4)} << 32);
    value = std::bit_cast<double>(bits);
    return true;
}

bool ReadTextPayload(std::string& text, PackageFile& file)
{
    // Cleared first, so a bad length leaves an empty text rather than the previous record's.
    text.clear();
    int32_t length = 0;
    if (!ReadRecordLength(file, length))
        return false;
    // The length was checked against the bytes that remain.
    text.resize(static_cast<std::size_t>(length));
    return file.ReadBytes(text.data(), text.size());
}

bool SkipRecordPayload(PackageFile& file)
{
    int32_t length = 0;
    // The length is still checked against the cap and the bytes left, so damage is noticed even in
    // a record nobody wants.
    return ReadRecordLength(file, length) && file.SkipBytes(static_cast<uint64_t>(length));
}
