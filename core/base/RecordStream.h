#pragma once

#include <cstddef>
#include <limits>

// RecordStream: the byte stream through which a spot's data record is
// written or read, whether it lives in a database BLOB or in a block of an
// experiment package. A stream is either writing or reading; its owner fixes
// the direction before a record is streamed.
class RecordStream {
public:
    virtual ~RecordStream() = default;

    // Starts a record. Reading a length-prefixed record returns its length;
    // otherwise (and always when writing) 0.
    virtual int BeginRecord() = 0;
    // Ends a record; whether it ended cleanly (reading: every byte was used).
    [[nodiscard]] virtual bool EndRecord() = 0;
    // Writing: appends n bytes from `address`. Reading: copies the next n
    // bytes to `address`.
    virtual void Transfer(void* address, std::size_t n) = 0;
    // Reading: passes over n bytes.
    virtual void Skip(std::size_t n) = 0;
    // The direction the owner fixed.
    virtual bool IsWriting() const = 0;
    // Reading: the bytes that remain in the record, so that a count read
    // from it can be checked before anything is allocated; the largest size
    // when the stream cannot tell.
    virtual std::size_t Remaining() const { return std::numeric_limits<std::size_t>::max(); }
};
