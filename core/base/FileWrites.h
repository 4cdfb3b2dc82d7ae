#pragma once

#include <cstddef>
#include <sys/types.h>

// FileWrites: the one door through which the program's file writers put
// bytes into an open file (gel image files, packages, tables, pick lists).
// The process starts with the system's write(2); a test installs its own to
// make the disk fill up at a chosen byte, as a real full disk does, and
// checks that the writer reports the failure and leaves nothing that looks
// complete.
class FileWrites {
public:
    virtual ~FileWrites() = default;
    // As write(2): the number of bytes written (possibly fewer than n), or
    // -1 with errno set.
    virtual ssize_t Write(int fd, const void* data, std::size_t n) = 0;
};

// Installs `writes` (null: the system's write) and returns the one that was
// installed before, null for the system's. The caller keeps it alive.
FileWrites* SetFileWrites(FileWrites* writes);

// Writes all n bytes through the installed FileWrites, going on after a
// partial write or EINTR. 0 when every byte was written, else the error
// number of the failure (ENOSPC on a full disk); a write that makes no
// progress counts as EIO.
int WriteAllBytes(int fd, const void* data, std::size_t n);
