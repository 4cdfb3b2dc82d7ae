/*
 * Answers questions about files through stat and access, and cuts, joins and normalises path
 * strings. Splitting recognises only '/', whereas joining also turns '\' into '/', so
 * sfu_path_exists, which splits and then joins, checks the normalised form of its path. Errors
 * from the system calls are folded into the return values.
 */
#include "scanfile/SfuPath.h"

#include "scanfile/SfuText.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The run-time error codes of the library's errno table, by index (0: none).
constexpr std::array<int, 15> kErrnoTable = {
    0, ENOENT, 0, ENOMEM, EACCES, EEXIST, EINVAL, ENOSPC, 0, 0, 0, 0, 0, ENFILE, EMFILE,
};

bool IsSeparator(char c)
{
    return c == '/';
}

}  // namespace

int sfu_errno_index()
{
    const int err = errno;
    if (err <= 0)
        return 0;
    // Index 0 is skipped, and the zero entries cannot match because err is positive here. A code
    // outside the table keeps its value under the flag: 1 becomes 0x1001.
    for (std::size_t i = 1; i < kErrnoTable.size(); ++i)
        if (kErrnoTable[i] == err)
            return static_cast<int>(i);
    return err | 0x1000;
}

uint64_t sfu_file_size(const char* path)
{
    struct stat st {};
    if (!path || ::stat(path, &st) != 0)
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

bool sfu_to_native_separators(std::string& path)
{
    bool turned = false;
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
            turned = true;
        }
    }
    return turned;
}

int sfu_set_stream_mode(std::FILE*, int)
{
    return 0;
}

// "/etc" gives "/" and "etc", "a/b/" gives "a/b" and an empty name, and "//host" gives "//host"
// and ".". The directory is written before the name is cut from path, so path must not be the same
// string as directory.
void sfu_split_path(const std::string& path, std::string& directory, std::string& name)
{
    const bool network = path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
    const std::size_t prefix = network ? 2 : 0;
    std::size_t last = std::string::npos;
    for (std::size_t i = prefix; i < path.size(); ++i)
        if (IsSeparator(path[i]))
            last = i;
    if (last == std::string::npos) {
        if (network) {
            directory = path;
            name = ".";
        } else {
            directory = ".";
            name = path;
        }
        return;
    }
    directory = last == 0 ? std::string("/") : path.substr(0, last);
    name = path.substr(last + 1);
}

bool sfu_path_exists(const char* path)
{
    if (!path)
        return false;
    std::string directory, name;
    sfu_split_path(path, directory, name);
    // A trailing separator leaves an empty name, so "a/b/" is checked as "a/b/.", which exists
    // only if "a/b" is a folder.
    if (sfu_is_blank(name.c_str()))
        name = ".";
    const std::string full = sfu_join_path(directory, name);
    struct stat st {};
    return ::stat(full.c_str(), &st) == 0;
}

int sfu_file_access(const char* path)
{
    if (!path || !*path)
        return 0;
    struct stat st {};
    if (::stat(path, &st) != 0 || S_ISDIR(st.st_mode))
        return 6;
    return ::access(path, W_OK) == 0 ? 6 : 4;
}

std::string sfu_join_path(const std::string& directory, const std::string& name)
{
    std::string joined;
    if (sfu_is_blank(directory.c_str()))
        joined = name;
    else if (sfu_is_blank(name.c_str()))
        joined = directory;
    else if (directory.back() == '/' || directory.back() == '\\')
        joined = directory + name;
    else
        joined = directory + "/" + name;
    sfu_to_native_separators(joined);
    return joined;
}

uint64_t sfu_random_id()
{
    // One generator per thread needs no lock. Identifiers made in the same millisecond differ only
    // in the 15 random bits, so they can coincide.
    thread_local std::mt19937 generator{std::random_device{}()};
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    const uint64_t low = generator() & 0x7FFFu;
    return (static_cast<uint64_t>(ms) << 15) | low;
}
