#include "core/base/FileWrites.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <unistd.h>

namespace {

// The report's worker thread may write files too: the pointer is atomic,
// and the installed object outlives every write (the installer's promise).
std::atomic<FileWrites*> g_installed{nullptr};

}  // namespace

FileWrites* SetFileWrites(FileWrites* writes)
{
    return g_installed.exchange(writes);
}

int WriteAllBytes(int fd, const void* data, std::size_t n)
{
    FileWrites* writes = g_installed.load();
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (n > 0) {
        const ssize_t written = writes != nullptr ? writes->Write(fd, bytes, n) : ::write(fd, bytes, n);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno != 0 ? errno : EIO;
        }
        if (written == 0)
            return EIO;
        bytes += written;
        n -= static_cast<std::size_t>(written);
    }
    return 0;
}
