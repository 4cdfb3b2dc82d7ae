/*
 * Opens a regular file, then maps it read-only from its start up to the end of the chosen range.
 * Callers run Open, SetRange and Map in that order, since Map checks the range against the size
 * Open recorded. The descriptor and the view have separate lifetimes: Close ends one, Unmap the
 * other, and the destructor both.
 */
#include "core/base/MappedFile.h"

#include "core/base/Log.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Stands in for the view of an empty range: mmap refuses length 0, and callers
// take a null view as failure.
alignas(8) const uint8_t kEmptyView[8] = {};

std::atomic<int> failMapsWith{0};

}  // namespace

int MappedFile::FailMapsWith(int error)
{
    return failMapsWith.exchange(error);
}

void MappedFile::Fail(std::string text)
{
    LogWarning(text);
    lastError_ = std::move(text);
}

MappedFile::~MappedFile()
{
    // kEmptyView is a static array, not a mapping, so it must never reach munmap.
    if (view_ && view_ != kEmptyView)
        ::munmap(view_, viewLength_);
    view_ = nullptr;
    Close();
}

bool MappedFile::Open(const std::string& path)
{
    path_ = path;
    lastError_.clear();
    Close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Fail("Cannot create file for '" + path + "'");
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISREG(st.st_mode) ? errno : EINVAL;
        ::close(fd);
        Fail("Cannot create file mapping for '" + path + "', error " + std::to_string(err));
        return false;
    }
    fd_ = fd;
    fileSize_ = static_cast<uint64_t>(st.st_size);
    return true;
}

void MappedFile::SetRange(uint64_t offset, uint64_t size)
{
    offset_ = offset;
    size_ = size;
}

const uint8_t* MappedFile::Map()
{
    // Subtracting after the offset check cannot wrap, whereas a sum could: offset 10 plus size
    // 2^64 - 1 would come out as 9 and seem to fit.
    const bool rangeFits = offset_ <= fileSize_ && size_ <= fileSize_ - offset_;
    if (view_) {
        LogWarning("Map file already exists (path='" + path_ + "')!");
        // The existing view sets the limit here, not the file: with 100 bytes mapped, offset 80
        // and size 30 give null.
        if (offset_ > viewLength_ || size_ > viewLength_ - offset_)
            return nullptr;
        return static_cast<const uint8_t*>(view_) + offset_;
    }
    if (fd_ < 0 || !rangeFits) {
        Fail("Cannot create map file view for '" + path_ + "', error " + std::to_string(fd_ < 0 ? EBADF : EINVAL));
        return nullptr;
    }
    // mmap wants a page-aligned file offset; starting at byte 0 allows any offset_. Offset 100
    // with size 50 maps 150 bytes.
    const uint64_t length = offset_ + size_;
    if (length == 0) {
        view_ = const_cast<uint8_t*>(kEmptyView);
        viewLength_ = 0;
        return kEmptyView;
    }
    const int injected = failMapsWith.load();
    void* p = injected != 0 ? MAP_FAILED
                            : ::mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_PRIVATE, fd_, 0);
    if (p == MAP_FAILED) {
        // Taken before Fail, because building and logging the text may change errno.
        const int error = injected != 0 ? injected : errno;
        Fail("Cannot create map file view for '" + path_ + "', error " + std::to_string(error));
        return nullptr;
    }
    lastError_.clear();
    view_ = p;
    viewLength_ = length;
    return static_cast<const uint8_t*>(view_) + offset_;
}

void MappedFile::Unmap()
{
    if (!view_) {
        LogWarning("Cannot unmap a previously unmapped file again (path='" + path_ + "').");
        return;
    }
    if (view_ != kEmptyView)
        ::munmap(view_, viewLength_);
    view_ = nullptr;
    viewLength_ = 0;
}

void MappedFile::Close()
{
    // A mapping keeps its own reference to the file, so closing the descriptor leaves the view
    // usable.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}
