#include "core/database/DatabaseRecordBuffer.h"

#include <cstring>
#include <limits>

namespace {

// Positions saturate instead of wrapping, so a damaged length can never
// bring the read position back into the buffer.
std::size_t Advance(std::size_t position, std::size_t n)
{
    const std::size_t max = std::numeric_limits<std::size_t>::max();
    return n > max - position ? max : position + n;
}

}  // namespace

int DatabaseRecordBuffer::BeginRecord()
{
    if (writing_)
        bytes_.clear();
    else
        readPosition_ = 0;
    return 0;
}

bool DatabaseRecordBuffer::EndRecord()
{
    return writing_ || readPosition_ == bytes_.size();
}

void DatabaseRecordBuffer::Transfer(void* address, std::size_t n)
{
    if (writing_) {
        const auto* p = static_cast<const std::uint8_t*>(address);
        bytes_.insert(bytes_.end(), p, p + n);
        return;
    }
    // Compared as "n fits in what remains", never as position + n, which
    // could wrap.
    if (readPosition_ <= bytes_.size() && n <= bytes_.size() - readPosition_ && n > 0)
        std::memcpy(address, bytes_.data() + readPosition_, n);
    readPosition_ = Advance(readPosition_, n);
}

void DatabaseRecordBuffer::Skip(std::size_t n)
{
    readPosition_ = Advance(readPosition_, n);
}
