#pragma once

// Disks that fill up under a writer, for the tests of what the program does
// when a write fails: a small tmpfs where the test may mount one (root with
// the right to mount), and otherwise the program's own write seam, which
// fails as a full disk does.
#include "core/base/FileWrites.h"
#include "tests/support/TestEnv.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testenv {

// The program's writes see a disk with `freeBytes` bytes free, counted over
// every file they write while the object lives: a write that would cross the
// limit writes what still fits, and every later one fails with ENOSPC.
// With a folder, only files below it are on that disk; the others are
// written as usual. Installed while it lives; writes from several threads
// count in turn.
class DiskSpaceLimit : public FileWrites {
public:
    explicit DiskSpaceLimit(uint64_t freeBytes, std::filesystem::path folder = {});
    ~DiskSpaceLimit() override;
    DiskSpaceLimit(const DiskSpaceLimit&) = delete;
    DiskSpaceLimit& operator=(const DiskSpaceLimit&) = delete;

    ssize_t Write(int fd, const void* data, std::size_t n) override;

    uint64_t Written() const { return written_; }
    // Whether a write was refused.
    bool Filled() const { return filled_; }

private:
    bool OnThisDisk(int fd) const;

    std::filesystem::path folder_;  // set before the seam is installed
    FileWrites* previous_;
    std::mutex mutex_;
    uint64_t left_;
    uint64_t written_ = 0;
    bool filled_ = false;
};

// A tmpfs of `bytes` (whole pages) mounted on a fresh folder while the
// object lives; Mounted() is false where the test may not mount one.
class SmallTmpfs {
public:
    explicit SmallTmpfs(uint64_t bytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool Mounted() const { return mounted_; }
    const std::filesystem::path& Path() const { return folder_.Path(); }
    // Why it is not mounted.
    const std::string& Reason() const { return reason_; }

private:
    TempDir folder_;
    bool mounted_ = false;
    std::string reason_;
};

// How a row of a full-disk test fills the disk.
enum class FullDiskKind { Tmpfs, WriteSeam };

// A folder on a disk that has `freeBytes` bytes free: on a small tmpfs
// (which counts whole pages of 4 KiB: the free space is `freeBytes` rounded
// up to pages, made exact by a filler file beside the folder), or a plain
// folder whose writes go through a DiskSpaceLimit (writes elsewhere, a
// protocol beside a batch file, are not on that disk). A tmpfs that cannot be
// mounted leaves the disk Unavailable() (the seam's row covers the case
// then).
class FullDisk {
public:
    FullDisk(FullDiskKind kind, uint64_t freeBytes);

    bool Available() const;
    // Available(); a row that cannot run says so on the test's output.
    bool CanRun() const;
    const std::filesystem::path& Folder() const;
    // "tmpfs with N bytes free" or "write seam at byte N".
    std::string Describe() const;
    const std::string& Reason() const;

private:
    FullDiskKind kind_;
    uint64_t freeBytes_;
    std::unique_ptr<SmallTmpfs> tmpfs_;
    std::unique_ptr<TempDir> plain_;
    std::unique_ptr<DiskSpaceLimit> limit_;
    std::filesystem::path folder_;
};

// One row of a full-disk test: how the disk fills, and the bytes it has free.
struct FullDiskRow {
    FullDiskKind kind;
    uint64_t freeBytes;
};

// Runs `body` on the disk of each row that can run here, under the row's
// trace, with the row's number (from 1) for names that must differ.
void ForEachFullDisk(const std::vector<FullDiskRow>& rows,
                     const std::function<void(const FullDisk& disk, int row)>& body);

}  // namespace testenv
