/*
 * Holds one record at a time in a buffer between the package file and a spot's transfers. Reading
 * fills the buffer in BeginRecord and uses it up in Transfer and Skip; writing collects bytes
 * there until EndRecord, which alone knows the length that must precede them. Without a file,
 * EndRecord reports success.
 */
#include "core/exchange/PackageRecordStream.h"

#include "core/exchange/PackageRecords.h"

#include <cstring>
#include <limits>

int PackageRecordStream::BeginRecord()
{
    position_ = 0;
    damaged_ = false;
    buffer_.clear();
    if (file_ == nullptr || writing_)
        return 0;
    int32_t length = 0;
    if (!ReadRecordLength(*file_, length)) {
        damaged_ = true;
        return 0;
    }
    // The length was checked against the bytes left in the file.
    buffer_.resize(static_cast<std::size_t>(length));
    if (!file_->ReadBytes(buffer_.data(), buffer_.size())) {
        damaged_ = true;
        buffer_.clear();
    }
    return static_cast<int>(buffer_.size());
}

bool PackageRecordStream::EndRecord()
{
    if (file_ == nullptr)
        return true;
    if (writing_) {
        WriteLengthAndPayload(*file_, buffer_);
        return file_->Ok();
    }
    // Taking 16 bytes from a 12-byte record leaves the position at 16, which differs from 12 and
    // fails just as leftover bytes do.
    return !damaged_ && position_ == buffer_.size();
}

void PackageRecordStream::Transfer(void* address, std::size_t n)
{
    if (file_ == nullptr)
        return;
    if (writing_) {
        const auto* p = static_cast<const uint8_t*>(address);
        buffer_.insert(buffer_.end(), p, p + n);
        position_ = buffer_.size();
        return;
    }
    if (n > 0 && n <= Remaining())
        std::memcpy(address, buffer_.data() + position_, n);
    Skip(n);
}

void PackageRecordStream::Skip(std::size_t n)
{
    // Saturates, so that a damaged count never brings the position back.
    const std::size_t max = std::numeric_limits<std::size_t>::max();
    position_ = n > max - position_ ? max : position_ + n;
}
