#include "core/base/OutputFile.h"

#include "core/base/FileWrites.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <streambuf>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// 64 KiB blocks: a table of a million cells goes out in a few hundred writes.
constexpr std::size_t kBlockBytes = std::size_t{64} * 1024;
// The temporary name adds "." and ".XXXXXX" to the file name; a name near
// the file system's limit of 255 bytes is shortened there first.
constexpr std::size_t kLongestNamePart = 200;

mode_t CreationMode()
{
    // What open(2) would have given the file: mkstemp makes it private.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

// The stream's buffer: full blocks go to the file, and a failed write ends
// the stream (every later write fails at once).
class OutputFile::Buffer : public std::streambuf {
public:
    explicit Buffer(OutputFile& owner) : owner_(owner), area_(kBlockBytes)
    {
        setp(area_.data(), area_.data() + area_.size());
    }

    // Hands the buffered bytes to the file; false after a failure.
    bool Drain()
    {
        const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
        setp(area_.data(), area_.data() + area_.size());
        if (n == 0)
            return owner_.Ok();
        return owner_.WriteThrough(area_.data(), n);
    }

protected:
    int_type overflow(int_type c) override
    {
        if (!Drain())
            return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }
    int sync() override { return Drain() ? 0 : -1; }

private:
    OutputFile& owner_;
    std::vector<char> area_;
};

std::string ReplacementRefusal(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISLNK(status.st_mode))
        return {};
    return "cannot write '" + path + "': not a regular file";
}

OutputFile::OutputFile(std::string path)
    : path_(std::move(path)), buffer_(std::make_unique<Buffer>(*this)), stream_(buffer_.get())
{
    // Refused before anything is written: the caller tells why at once.
    if (std::string refusal = ReplacementRefusal(path_); !refusal.empty()) {
        error_ = std::move(refusal);
        stream_.setstate(std::ios::badbit);
        return;
    }
    const std::filesystem::path target(path_);
    std::string name = target.filename().string();
    if (name.size() > kLongestNamePart)
        name.resize(kLongestNamePart);
    std::string pattern = (target.parent_path() / ("." + name + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error_ = "cannot create a file beside '" + path_ + "': " + std::strerror(errno);
        stream_.setstate(std::ios::badbit);
        return;
    }
    fd_ = fd;
    temporary_ = pattern;
    ::fchmod(fd_, CreationMode());
}

OutputFile::~OutputFile()
{
    Discard();
}

bool OutputFile::Fail(int error, const char* what)
{
    if (error_.empty())
        error_ = std::string(what) + " '" + path_ + "': " + std::strerror(error);
    stream_.setstate(std::ios::badbit);
    return false;
}

bool OutputFile::WriteThrough(const void* data, std::size_t n)
{
    if (fd_ < 0 || !Ok())
        return false;
    if (const int error = WriteAllBytes(fd_, data, n); error != 0)
        return Fail(error, "cannot write");
    return true;
}

void OutputFile::Write(const void* data, std::size_t n)
{
    if (n == 0 || !Ok())
        return;
    stream_.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
}

bool OutputFile::Finish()
{
    if (fd_ < 0)
        return Ok() && !temporary_.empty();
    stream_.flush();
    buffer_->Drain();
    if (Ok() && ::fsync(fd_) != 0)
        Fail(errno, "cannot write");
    const int closed = ::close(fd_);
    const int closeError = errno;
    fd_ = -1;
    if (closed != 0 && closeError != EINTR)
        Fail(closeError, "cannot close");
    if (Ok())
        return true;
    Discard();
    return false;
}

bool OutputFile::Commit()
{
    if (!Finish())
        return false;
    // Looked at again: something else may have been put under the name
    // while the file was written.
    if (std::string refusal = ReplacementRefusal(path_); !refusal.empty()) {
        error_ = std::move(refusal);
        Discard();
        return false;
    }
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        Fail(errno, "cannot write");
        Discard();
        return false;
    }
    temporary_.clear();
    return true;
}

bool OutputFile::Commit(std::string& error)
{
    if (Commit())
        return true;
    error = error_;
    return false;
}

void OutputFile::Discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    stream_.setstate(std::ios::badbit);
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error)
{
    OutputFile file(path);
    file.Write(bytes.data(), bytes.size());
    return file.Commit(error);
}

bool CopyRegularFile(const std::string& from, const std::string& to, std::string& error)
{
    // O_NONBLOCK: a pipe planted under the name does not hold the open.
    const int fd = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read '" + from + "': " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        error = "cannot read '" + from + "': not a regular file";
        return false;
    }
    OutputFile file(to);
    std::array<char, 65536> block{};
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = "cannot read '" + from + "': " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        file.Write(block.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    return file.Commit(error);
}
