#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

class OutputFile;

// PackageFile: an experiment package file open for reading or for writing,
// with the checks the record layer needs.
//
// A package is the 10 bytes "EXPERIMENT", then records: one tag byte, an
// int32 little-endian payload length L and L payload bytes (int32, byte,
// IEEE double, a text without terminator, or a raw block).
//
// Reading knows the file's size, so every length is compared with the bytes
// that remain before anything is read or allocated. The first damage (a
// negative length, one above kMaxRecordLength, one that runs past the end of
// the file, a read that fails) is remembered with its byte offset and makes
// every later read fail: the reader checks Ok() and stops. Writing goes to a
// temporary file beside the target (OutputFile) and checks every write; the
// first failure is remembered the same way and Close() reports it, so a
// package is never taken as written when a byte was lost, and the file
// appears under its name only when it was written whole.
class PackageFile {
public:
    // No record of a package comes near this; larger lengths are damage.
    static constexpr int32_t kMaxRecordLength = 256 * 1024 * 1024;

    PackageFile();
    ~PackageFile();
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;

    [[nodiscard]] bool OpenForReading(const std::string& path);
    [[nodiscard]] bool OpenForWriting(const std::string& path);
    // Closes; a file written is flushed, synced and put under its name.
    // False when any write, the sync, the close or the rename failed (nothing
    // is left under the name then). Closing a closed file is true when
    // nothing failed.
    [[nodiscard]] bool Close();

    bool IsOpen() const { return file_ != nullptr || out_ != nullptr; }
    bool IsWriting() const { return writing_; }
    // No damage and no failed write so far.
    bool Ok() const { return error_.empty(); }
    // What failed first, with its byte offset; empty while Ok().
    const std::string& Error() const { return error_; }
    // Remembers a failure (the first one wins) and returns false.
    bool Fail(const std::string& what);

    // ---- Writing ------------------------------------------------------------
    void WriteBytes(const void* data, std::size_t n);

    // ---- Reading ------------------------------------------------------------
    uint64_t Position() const { return position_; }
    uint64_t Size() const { return size_; }
    uint64_t Remaining() const { return position_ < size_ ? size_ - position_ : 0; }
    bool AtEnd() const { return position_ >= size_; }
    // Exactly n bytes, or false (damage remembered) when fewer remain.
    [[nodiscard]] bool ReadBytes(void* target, std::size_t n);
    // Passes n bytes over; false when fewer remain.
    [[nodiscard]] bool SkipBytes(uint64_t n);

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;  // reading
    std::unique_ptr<OutputFile> out_;          // writing
    std::string path_;
    std::string error_;
    uint64_t size_ = 0;
    uint64_t position_ = 0;
    bool writing_ = false;
};

// ---- Writing records (failures are remembered by the file) ---------------

void WriteFileMagic(std::string_view text, PackageFile& file);
void WriteTextRecord(uint8_t tag, PackageFile& file, std::string_view text);
void WriteIntRecord(uint8_t tag, PackageFile& file, int32_t value);
void WriteByteRecord(uint8_t tag, PackageFile& file, uint8_t value);
void WriteDoubleRecord(uint8_t tag, PackageFile& file, double value);
void WriteRawRecord(uint8_t tag, PackageFile& file, std::span<const uint8_t> payload);
// The int32 length and the payload, without a tag (the tag came before).
void WriteLengthAndPayload(PackageFile& file, std::span<const uint8_t> payload);

// ---- Reading records -------------------------------------------------------

// Reads as many bytes as the text has and compares them with it.
[[nodiscard]] bool CheckFileMagic(std::string_view text, PackageFile& file);
// The next tag byte; false at the end of the file or after damage.
[[nodiscard]] bool ReadTag(PackageFile& file, uint8_t& tag);
// The int32 length of the record that follows its tag: false (damage
// remembered) for a negative length, one above the cap, or one that runs
// past the end of the file.
[[nodiscard]] bool ReadRecordLength(PackageFile& file, int32_t& length);
// Reads the length; when it equals `expected` the payload goes into the
// target and the result is true; otherwise the payload is passed over and
// the result is false (the file stays Ok unless the length was damage).
[[nodiscard]] bool ReadFixedPayload(PackageFile& file, void* target, int32_t expected);
[[nodiscard]] bool ReadIntPayload(PackageFile& file, int32_t& value);
[[nodiscard]] bool ReadBytePayload(PackageFile& file, uint8_t& value);
[[nodiscard]] bool ReadDoublePayload(PackageFile& file, double& value);
// Reads the length and that many bytes as the text (empty for 0); false
// after damage.
[[nodiscard]] bool ReadTextPayload(std::string& text, PackageFile& file);
// Reads the length and passes the payload over.
[[nodiscard]] bool SkipRecordPayload(PackageFile& file);
