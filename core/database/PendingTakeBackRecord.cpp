#include "core/database/PendingTakeBackRecord.h"

#include "core/base/OutputFile.h"
#include "core/helpers/Crc32.h"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex folderLock;
std::filesystem::path recordFolder;

// A journal id or experiment id as written: decimal digits, no sign for
// operations, at most nine of them.
bool ParseId(const std::string& text, bool mayBeZero, int& value)
{
    if (text.empty() || text.size() > 9)
        return false;
    int n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    if (n == 0 && !mayBeZero)
        return false;
    value = n;
    return true;
}

// The record's text, when it is a regular file: what lies under the name
// otherwise (a pipe would never answer) is no record of ours.
bool ReadRegularFile(const std::filesystem::path& path, std::string& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    // A record holds a few lines; one of a megabyte is not ours either.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > (1 << 20)) {
        ::close(fd);
        return false;
    }
    text.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

}  // namespace

void PendingTakeBackRecord::SetFolder(std::filesystem::path folder)
{
    const std::lock_guard lock(folderLock);
    recordFolder = std::move(folder);
}

std::filesystem::path PendingTakeBackRecord::Folder()
{
    const std::lock_guard lock(folderLock);
    return recordFolder;
}

PendingTakeBackRecord::PendingTakeBackRecord(std::string identity) : identity_(std::move(identity)) {}

std::filesystem::path PendingTakeBackRecord::FilePath() const
{
    const std::filesystem::path folder = Folder();
    if (folder.empty() || identity_.empty())
        return {};
    char name[32];
    std::snprintf(name, sizeof name, "takeback-%08x.txt", static_cast<unsigned>(Crc32OfString(identity_)));
    return folder / name;
}

std::vector<PendingTakeBack> PendingTakeBackRecord::Read() const
{
    std::vector<PendingTakeBack> operations;
    const std::filesystem::path path = FilePath();
    std::string text;
    if (path.empty() || !ReadRegularFile(path, text))
        return operations;
    std::size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            break;  // a last line without its end was cut off
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (first) {
            // Two identities may share a CRC: the record must be this one's.
            if (line != identity_)
                return {};
            first = false;
            continue;
        }
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        PendingTakeBack taken;
        if (tab2 == std::string::npos || !ParseId(line.substr(0, tab1), false, taken.operation) ||
            !ParseId(line.substr(tab1 + 1, tab2 - tab1 - 1), true, taken.experimentId))
            break;
        taken.typeName = line.substr(tab2 + 1);
        operations.push_back(std::move(taken));
    }
    return operations;
}

bool PendingTakeBackRecord::Write(const std::vector<PendingTakeBack>& operations, std::string& error) const
{
    const std::filesystem::path path = FilePath();
    if (path.empty())
        return true;
    std::error_code ec;
    if (operations.empty()) {
        std::filesystem::remove(path, ec);
        if (ec && ec != std::errc::no_such_file_or_directory) {
            error = "cannot remove '" + path.string() + "': " + ec.message();
            return false;
        }
        return true;
    }
    std::filesystem::create_directories(path.parent_path(), ec);
    std::string text = identity_ + "\n";
    for (const PendingTakeBack& taken : operations) {
        // A type name is one of the program's own; a line end in one would
        // end the line.
        std::string type = taken.typeName;
        for (char& c : type)
            if (c == '\n' || c == '\r' || c == '\t')
                c = ' ';
        text += std::to_string(taken.operation) + "\t" + std::to_string(taken.experimentId) + "\t" + type + "\n";
    }
    return WriteWholeFile(path.string(), text, error);
}
