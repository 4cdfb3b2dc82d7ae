/*
 * Gives tests a folder whose disk runs full after a chosen number of bytes. FullDisk picks the
 * means: a mounted tmpfs, where the kernel refuses the write, or a DiskSpaceLimit, which replaces
 * the program's write seam and counts bytes itself. ForEachFullDisk builds one disk per row, runs
 * the test body on it and tears it down before the next row.
 */
#include "tests/support/FullDisk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sys/mount.h>
#include <unistd.h>

namespace testenv {

// The folder is resolved because OnThisDisk compares it with kernel paths, which contain no
// symbolic links. SetFileWrites hands back the writer it replaces, which the destructor restores,
// so nested limits must end in reverse order.
DiskSpaceLimit::DiskSpaceLimit(uint64_t freeBytes, std::filesystem::path folder)
    : folder_(folder.empty() ? folder : std::filesystem::weakly_canonical(folder)),
      previous_(SetFileWrites(this)),
      left_(freeBytes)
{
}

bool DiskSpaceLimit::OnThisDisk(int fd) const
{
    if (folder_.empty())
        return true;
    // The file's path as the kernel knows it; a file below the folder is
    // on this disk.
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    // A descriptor whose path cannot be read counts as on this disk.
    if (n <= 0)
        return true;
    // readlink adds no terminating NUL, so the length comes from n.
    const std::string path(target, static_cast<std::size_t>(n));
    // The slash keeps a sibling out: "/tmp/a/" is no prefix of "/tmp/ab/x".
    const std::string folder = folder_.string() + "/";
    return path.compare(0, folder.size(), folder) == 0;
}

DiskSpaceLimit::~DiskSpaceLimit()
{
    SetFileWrites(previous_);
}

ssize_t DiskSpaceLimit::Write(int fd, const void* data, std::size_t n)
{
    if (!OnThisDisk(fd))
        return ::write(fd, data, n);
    // Writers on several threads (the report's pictures) share the disk.
    const std::lock_guard<std::mutex> lock(mutex_);
    if (left_ == 0) {
        filled_ = true;
        errno = ENOSPC;
        return -1;
    }
    // With 10 bytes left, a write of 16 stores 10 and returns 10; the caller's next try for the
    // other 6 gets ENOSPC. Only that refusal sets filled_, not the short write.
    const std::size_t fits = static_cast<std::size_t>(std::min<uint64_t>(n, left_));
    const ssize_t written = ::write(fd, data, fits);
    // Only bytes that reached the file are charged; a failed write leaves the count and errno
    // alone.
    if (written > 0) {
        left_ -= static_cast<uint64_t>(written);
        written_ += static_cast<uint64_t>(written);
    }
    return written;
}

SmallTmpfs::SmallTmpfs(uint64_t bytes)
{
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", folder_.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
        mounted_ = true;
    else
        reason_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
}

SmallTmpfs::~SmallTmpfs()
{
    // Lazily: a mapped gel image may still hold a file open.
    if (mounted_)
        ::umount2(folder_.Path().c_str(), MNT_DETACH);
}

FullDisk::FullDisk(FullDiskKind kind, uint64_t freeBytes) : kind_(kind), freeBytes_(freeBytes)
{
    if (kind_ == FullDiskKind::WriteSeam) {
        plain_ = std::make_unique<TempDir>();
        folder_ = plain_->Path();
        limit_ = std::make_unique<DiskSpaceLimit>(freeBytes, folder_);
        // limit_ is declared after plain_ and so destroyed first: the seam is restored before the
        // folder object goes.
        return;
    }
    // A size of 0 would mean no limit to tmpfs: one page more, taken by
    // the filler.
    constexpr uint64_t kPage = 4096;
    // Rounds up: 5000 bytes need 2 pages, so the mount gets 3 and the filler leaves 8192 bytes.
    // For 0 bytes the single page goes to the filler.
    const uint64_t pages = (freeBytes + kPage - 1) / kPage;
    tmpfs_ = std::make_unique<SmallTmpfs>((pages + 1) * kPage);
    // Folder() stays empty in this case, so check Available() or CanRun() before using it.
    if (!tmpfs_->Mounted())
        return;
    {
        std::ofstream filler(tmpfs_->Path() / "filler", std::ios::binary);
        const std::string page(kPage, 'f');
        filler.write(page.data(), static_cast<std::streamsize>(page.size()));
    }
    folder_ = tmpfs_->Path() / "disk";
    std::filesystem::create_directory(folder_);
}

bool FullDisk::Available() const
{
    return tmpfs_ == nullptr || tmpfs_->Mounted();
}

bool FullDisk::CanRun() const
{
    if (Available())
        return true;
    std::cout << "[ SKIPPED ROW ] " << Describe() << ": " << Reason() << std::endl;
    return false;
}

const std::filesystem::path& FullDisk::Folder() const
{
    return folder_;
}

std::string FullDisk::Describe() const
{
    return kind_ == FullDiskKind::Tmpfs ? "tmpfs with " + std::to_string(freeBytes_) + " bytes free"
                                        : "write seam at byte " + std::to_string(freeBytes_);
}

const std::string& FullDisk::Reason() const
{
    // The returned reference needs an object that outlives the call.
    static const std::string none;
    return tmpfs_ != nullptr ? tmpfs_->Reason() : none;
}

void ForEachFullDisk(const std::vector<FullDiskRow>& rows,
                     const std::function<void(const FullDisk& disk, int row)>& body)
{
    int number = 0;
    for (const FullDiskRow& row : rows) {
        // Skipped rows are counted too, so a number always means the same row.
        ++number;
        const FullDisk disk(row.kind, row.freeBytes);
        SCOPED_TRACE(disk.Describe());
        if (disk.CanRun())
            body(disk, number);
    }
}

}  // namespace testenv
