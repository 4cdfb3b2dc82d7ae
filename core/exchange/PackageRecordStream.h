#pragma once

#include "core/base/RecordStream.h"

#include <cstdint>
#include <vector>

class PackageFile;

// PackageRecordStream: the record stream of a spot's data record inside an
// experiment package. The owner sets the file and the direction before a
// spot is streamed.
//
// Writing: BeginRecord empties the buffer, each Transfer appends (the buffer
// grows, so a spot with any number of outline points fits), and EndRecord
// writes the int32 length and the bytes after the tag the caller wrote.
// Reading: BeginRecord reads the int32 length (checked against the cap and
// the bytes left in the file) and the payload into the buffer and returns
// the length; each Transfer copies the next n bytes when n remain, else
// leaves the target untouched, and the position moves on in any case, so
// EndRecord (every byte used, none missing) reports a short or long record.
class PackageRecordStream : public RecordStream {
public:
    void SetFile(PackageFile* file) { file_ = file; }
    void SetWriting(bool writing) { writing_ = writing; }

    int BeginRecord() override;
    [[nodiscard]] bool EndRecord() override;
    void Transfer(void* address, std::size_t n) override;
    void Skip(std::size_t n) override;
    bool IsWriting() const override { return writing_; }
    std::size_t Remaining() const override { return position_ < buffer_.size() ? buffer_.size() - position_ : 0; }

private:
    PackageFile* file_ = nullptr;
    bool writing_ = false;
    bool damaged_ = false;
    std::vector<uint8_t> buffer_;
    std::size_t position_ = 0;
};
