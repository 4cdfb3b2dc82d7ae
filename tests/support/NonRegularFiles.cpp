#include "tests/support/NonRegularFiles.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace testenv {

const std::vector<NonRegularFile>& AllNonRegularFiles()
{
    static const std::vector<NonRegularFile> kinds{NonRegularFile::NamedPipe, NonRegularFile::CharacterDevice,
                                                NonRegularFile::Socket, NonRegularFile::Folder};
    return kinds;
}

const char* NonRegularFileName(NonRegularFile kind)
{
    switch (kind) {
    case NonRegularFile::NamedPipe:
        return "a named pipe";
    case NonRegularFile::CharacterDevice:
        return "a character device";
    case NonRegularFile::Socket:
        return "a socket";
    case NonRegularFile::Folder:
        return "a folder";
    }
    return "?";
}

std::string PlantNonRegularFile(NonRegularFile kind, const std::filesystem::path& path)
{
    const auto failed = [&path](const char* what) {
        return std::string(what) + " '" + path.string() + "': " + std::strerror(errno);
    };
    switch (kind) {
    case NonRegularFile::NamedPipe:
        return ::mkfifo(path.c_str(), 0600) == 0 ? std::string() : failed("mkfifo");
    case NonRegularFile::CharacterDevice:
        // 1:3 is /dev/null: a write that went through would change nothing.
        return ::mknod(path.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0 ? std::string() : failed("mknod");
    case NonRegularFile::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.string().size() >= sizeof address.sun_path)
            return "the path '" + path.string() + "' is too long for a socket";
        std::strcpy(address.sun_path, path.c_str());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            return failed("socket");
        // The socket's file stays when the socket is closed.
        const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        const std::string error = bound == 0 ? std::string() : failed("bind");
        ::close(fd);
        return error;
    }
    case NonRegularFile::Folder:
        return ::mkdir(path.c_str(), 0700) == 0 ? std::string() : failed("mkdir");
    }
    return "unknown kind";
}

bool IsStillNonRegularFile(NonRegularFile kind, const std::filesystem::path& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return false;
    switch (kind) {
    case NonRegularFile::NamedPipe:
        return S_ISFIFO(status.st_mode);
    case NonRegularFile::CharacterDevice:
        return S_ISCHR(status.st_mode) && status.st_rdev == ::makedev(1, 3);
    case NonRegularFile::Socket:
        return S_ISSOCK(status.st_mode);
    case NonRegularFile::Folder:
        return S_ISDIR(status.st_mode);
    }
    return false;
}

}  // namespace testenv
