#include "core/exchange/ProtocolFile.h"

#include "core/base/FileWrites.h"
#include "core/base/OutputFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// Names tried before giving up: each one already taken is a stale file of
// an earlier run (or one planted in its way), never a busy name of ours.
constexpr int kNameAttempts = 16;

constexpr const char* kNotRegular = "not a regular file";

// ".<name>.<16 random hex digits>" beside `path`; hidden, so that a folder
// listing of a run in progress shows only the protocol itself.
std::string TemporaryName(const std::filesystem::path& path)
{
    std::uint64_t random = 0;
    if (::getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        random ^= static_cast<std::uint64_t>(::getpid()) << 20 ^ static_cast<std::uint64_t>(std::rand());
    char suffix[20];
    std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(random));
    return (path.parent_path() / ("." + path.filename().string() + suffix)).string();
}

}  // namespace

ProtocolFile::~ProtocolFile()
{
    static_cast<void>(Close());  // a destructor has no one to tell; the run's own Close() answered
}

bool ProtocolFile::Create(const std::string& path, std::string& error)
{
    static_cast<void>(Close());  // a protocol left open by an earlier Create was not finished anyway
    failed_ = false;
    // A folder, a device or a named pipe under the name is not replaced.
    if (!ReplacementRefusal(path).empty()) {
        error = kNotRegular;
        return false;
    }
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        temporary = TemporaryName(path);
        // O_EXCL: a name that exists in any form, a link included, is not
        // opened.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // The rename replaces the name itself: a link standing there is removed,
    // and the file it pointed to stays as it was. The name is looked at
    // again, as something may have been put there meanwhile.
    const bool refused = !ReplacementRefusal(path).empty();
    if (refused || ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = refused ? kNotRegular : std::strerror(errno);
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    fd_ = fd;
    return true;
}

void ProtocolFile::Write(std::string_view text) noexcept
{
    if (fd_ < 0 || failed_ || text.empty())
        return;
    if (WriteAllBytes(fd_, text.data(), text.size()) != 0)
        failed_ = true;
}

bool ProtocolFile::Close() noexcept
{
    if (fd_ < 0)
        return true;
    // A file system that allocates late reports a full disk only here.
    const bool synced = failed_ || ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0 && synced;
    fd_ = -1;
    return closed && !failed_;
}
