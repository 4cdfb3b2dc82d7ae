/*
 * Creates file system entries that are not regular files and later tells whether they are still in
 * place. AllSpecialFiles gives the kinds to loop over, SpecialFileName the wording for messages,
 * PlantSpecialFile makes one entry at a path and IsStillSpecialFile checks that path afterwards. A
 * new kind needs a case in each of the three switches and a place in the list.
 */
#include "tests/support/SpecialFiles.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace testenv {

const std::vector<SpecialFile>& AllSpecialFiles()
{
    static const std::vector<SpecialFile> kinds{SpecialFile::NamedPipe, SpecialFile::CharacterDevice,
                                                SpecialFile::Socket, SpecialFile::Folder};
    return kinds;
}

const char* SpecialFileName(SpecialFile kind)
{
    switch (kind) {
    case SpecialFile::NamedPipe:
        return "a named pipe";
    case SpecialFile::CharacterDevice:
        return "a character device";
    case SpecialFile::Socket:
        return "a socket";
    case SpecialFile::Folder:
        return "a folder";
    }
    return "?";
}

// Returns an empty string on success, otherwise a message with the system's reason. An entry
// already at the path makes the call fail; it is not replaced.
std::string PlantSpecialFile(SpecialFile kind, const std::filesystem::path& path)
{
    const auto failed = [&path](const char* what) {
        return std::string(what) + " '" + path.string() + "': " + std::strerror(errno);
    };
    switch (kind) {
    case SpecialFile::NamedPipe:
        return ::mkfifo(path.c_str(), 0600) == 0 ? std::string() : failed("mkfifo");
    case SpecialFile::CharacterDevice:
        // 1:3 is /dev/null: a write that went through would change nothing.
        return ::mknod(path.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0 ? std::string() : failed("mknod");
    case SpecialFile::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path must also hold the NUL that strcpy writes, so a path of exactly its size is
        // refused: 108 bytes take at most 107 characters.
        if (path.string().size() >= sizeof address.sun_path)
            return "the path '" + path.string() + "' is too long for a socket";
        std::strcpy(address.sun_path, path.c_str());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            return failed("socket");
        // The socket's file stays when the socket is closed.
        const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        // The message is built before close, which could overwrite the errno left by bind.
        const std::string error = bound == 0 ? std::string() : failed("bind");
        ::close(fd);
        return error;
    }
    case SpecialFile::Folder:
        return ::mkdir(path.c_str(), 0700) == 0 ? std::string() : failed("mkdir");
    }
    return "unknown kind";
}

bool IsStillSpecialFile(SpecialFile kind, const std::filesystem::path& path)
{
    struct stat status {};
    // lstat does not follow a symbolic link, so a link put in the entry's place counts as a change
    // whatever it points to.
    if (::lstat(path.c_str(), &status) != 0)
        return false;
    switch (kind) {
    case SpecialFile::NamedPipe:
        return S_ISFIFO(status.st_mode);
    case SpecialFile::CharacterDevice:
        return S_ISCHR(status.st_mode) && status.st_rdev == ::makedev(1, 3);
    case SpecialFile::Socket:
        return S_ISSOCK(status.st_mode);
    case SpecialFile::Folder:
        return S_ISDIR(status.st_mode);
    }
    return false;
}

}  // namespace testenv
