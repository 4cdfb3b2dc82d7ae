#pragma once

#include "core/base/RecordStream.h"

#include <cstdint>
#include <vector>

// DatabaseRecordBuffer: the bytes of one record on their way into or out of
// a BLOB column, reused for every record (its storage only grows).
//
// Writing: BeginRecord empties the buffer and each Transfer appends.
// Reading: the buffer holds the column's bytes; BeginRecord moves to byte 0
// and each Transfer copies the next n bytes when at least n remain. The read
// position advances by n in any case, so a short record leaves the target
// untouched and EndRecord (position == size) reports it.
class DatabaseRecordBuffer : public RecordStream {
public:
    int BeginRecord() override;
    [[nodiscard]] bool EndRecord() override;
    void Transfer(void* address, std::size_t n) override;
    void Skip(std::size_t n) override;
    bool IsWriting() const override { return writing_; }
    std::size_t Remaining() const override
    {
        return readPosition_ < bytes_.size() ? bytes_.size() - readPosition_ : 0;
    }

    bool Writing() const { return writing_; }
    void SetWriting(bool writing) { writing_ = writing; }

    // The record's bytes: what was written, or what a column read put there.
    std::vector<std::uint8_t>& Bytes() { return bytes_; }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    std::size_t ReadPosition() const { return readPosition_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t readPosition_ = 0;
    bool writing_ = false;
};
