#include "export/GeneratorPictureFolder.h"

#include "core/base/FileWrites.h"
#include "core/base/OutputFile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBlockBytes = std::size_t{64} * 1024;

std::string Reason(const std::string& what, const fs::path& path, int error)
{
    return what + " '" + path.string() + "': " + std::strerror(error);
}

// Reads the open file to its end, handing each block to `put` (false: stop).
// 0 when every byte was read and taken, else the error number of the read
// (EIO when `put` refused).
int ForEachBlock(int fd, const std::function<bool(const char*, std::size_t)>& put)
{
    std::array<char, kBlockBytes> block{};
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        if (!put(block.data(), static_cast<std::size_t>(n)))
            return EIO;
    }
}

// Opens the regular file `name` of the folder (or the path, with AT_FDCWD)
// for reading without following a link and without waiting on a pipe; -1
// with the reason when it is no regular file or cannot be opened.
int OpenRegularFile(int folder, const std::string& name, const fs::path& shown, std::string& error)
{
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = Reason("cannot read", shown, errno);
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        error = "cannot read '" + shown.string() + "': not a regular file";
        return -1;
    }
    return fd;
}

// Makes the file `name` in the open folder whole or not at all: `fill`
// writes the bytes into a new temporary file of ours there (0, or the
// error number), which is then synced and renamed onto the name.
bool WriteIntoFolder(int folder, const std::string& name, const fs::path& shown,
                     const std::function<int(int fd)>& fill, std::string& error)
{
    static std::atomic<unsigned> counter{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = "." + name.substr(0, 200) + "." + std::to_string(::getpid()) + "." + std::to_string(counter++);
        fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = Reason("cannot create a file beside", shown, errno);
        return false;
    }
    int failure = fill(fd);
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && failure == 0 && errno != EINTR)
        failure = errno;
    if (failure == 0 && ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlinkat(folder, temporary.c_str(), 0);
        error = Reason("cannot write", shown, failure);
        return false;
    }
    return true;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Calls `each` with the name of every entry of the open folder but "." and
// "..".
void ForEachEntry(int folder, const std::function<void(const std::string&)>& each)
{
    // The listing gets a descriptor of its own; it shares the position with
    // the folder's, so it starts from the beginning.
    const int listing = ::dup(folder);
    if (listing < 0)
        return;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            each(name);
    }
    ::closedir(dir);
}

}  // namespace

GeneratorPictureFolder::GeneratorPictureFolder(fs::path folder) : path_(std::move(folder))
{
    // mkdir follows no link: a link standing under the name stays as it is
    // and is refused below.
    ::mkdir(path_.c_str(), 0777);
    // O_DIRECTORY refuses a named pipe before its opening could wait for a
    // writer; O_NONBLOCK makes sure of it.
    fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0)
        return;
    const int error = errno;
    struct stat status {};
    std::string what;
    const bool standing = ::lstat(path_.c_str(), &status) == 0;
    if (standing && S_ISLNK(status.st_mode))
        what = "is a symbolic link, not a folder of its own";
    else if (standing && S_ISFIFO(status.st_mode))
        what = "is a named pipe, not a folder";
    else if (standing && S_ISREG(status.st_mode))
        what = "is a file, not a folder";
    else if (error == ENOTDIR)
        what = "is not a folder";
    else
        what = "cannot be opened (" + std::string(std::strerror(error)) + ")";
    problem_ = "the pictures of the report generator: its folder '" + path_.string() + "' " + what +
               "; nothing was copied from it or into it";
}

GeneratorPictureFolder::~GeneratorPictureFolder()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::set<std::string> GeneratorPictureFolder::LowerCaseNames() const
{
    std::set<std::string> names;
    if (fd_ >= 0)
        ForEachEntry(fd_, [&names](const std::string& name) { names.insert(Lower(name)); });
    return names;
}

bool GeneratorPictureFolder::Has(const std::string& name) const
{
    struct stat status {};
    return fd_ >= 0 && ::fstatat(fd_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

bool GeneratorPictureFolder::WriteFile(const std::string& name, std::string_view bytes, std::string& error) const
{
    if (fd_ < 0) {
        error = problem_;
        return false;
    }
    return WriteIntoFolder(
        fd_, name, path_ / name, [bytes](int fd) { return WriteAllBytes(fd, bytes.data(), bytes.size()); }, error);
}

bool GeneratorPictureFolder::CopyFileIn(const std::string& source, const std::string& name, std::string& error) const
{
    if (fd_ < 0) {
        error = problem_;
        return false;
    }
    const int from = OpenRegularFile(AT_FDCWD, source, source, error);
    if (from < 0)
        return false;
    int written = 0;
    const bool copied = WriteIntoFolder(
        fd_, name, path_ / name,
        [&](int to) {
            const int read = ForEachBlock(from, [&](const char* data, std::size_t n) {
                written = WriteAllBytes(to, data, n);
                return written == 0;
            });
            return written != 0 ? written : read;
        },
        error);
    ::close(from);
    return copied;
}

bool GeneratorPictureFolder::CopyRegularFilesTo(const fs::path& target, std::vector<std::string>& errors) const
{
    if (fd_ < 0)
        return true;  // nothing to copy: the problem is told where the folder was opened
    std::vector<std::string> names;
    ForEachEntry(fd_, [&names](const std::string& name) { names.push_back(name); });
    std::sort(names.begin(), names.end());
    bool copied = true;
    for (const std::string& name : names) {
        struct stat status {};
        // Links, folders, pipes and devices are passed over.
        if (::fstatat(fd_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
            continue;
        std::string error;
        const int from = OpenRegularFile(fd_, name, path_ / name, error);
        if (from >= 0) {
            OutputFile out((target / name).string());
            const int read = ForEachBlock(from, [&out](const char* data, std::size_t n) {
                out.Write(data, n);
                return out.Ok();
            });
            ::close(from);
            // A failed read leaves the copy unfinished: `out` removes it.
            if (read != 0 && out.Ok())
                error = Reason("cannot read", path_ / name, read);
            else if (out.Commit(error))
                continue;
        }
        errors.push_back(error);
        copied = false;
    }
    return copied;
}
