#include "core/helpers/FileFinder.h"

#include "core/helpers/Utf8.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

char FoldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

struct FolderListing {
    std::vector<std::string> files;     // regular files matching the name pattern
    std::vector<std::string> folders;   // real subfolders (no links), not hidden
};

// Lists one folder, both kinds sorted by name. A folder that cannot be opened,
// or that fails while being read, gives what was read before the failure.
FolderListing ListFolder(const fs::path& folder, std::string_view namePattern)
{
    FolderListing listing;
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;   // hidden, and also "." and ".."
        std::error_code statEc;
        if (it->is_symlink(statEc)) {
            // A link counts only when it leads to a regular file.
            if (it->is_regular_file(statEc) && MatchesWildcard(name, namePattern))
                listing.files.push_back(name);
        } else if (it->is_directory(statEc)) {
            listing.folders.push_back(name);
        } else if (it->is_regular_file(statEc) && MatchesWildcard(name, namePattern)) {
            listing.files.push_back(name);
        }
    }
    std::sort(listing.files.begin(), listing.files.end());
    std::sort(listing.folders.begin(), listing.folders.end());
    return listing;
}

// Identity of a folder, so that one reached twice is searched once.
bool FirstVisit(const fs::path& folder, std::set<std::pair<dev_t, ino_t>>& seen)
{
    struct stat st {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0)
        return true;   // listing it will fail on its own
    return seen.emplace(st.st_dev, st.st_ino).second;
}

struct PendingFolder {
    fs::path folder;     // where to list ("" = current folder)
    std::string prefix;  // what the found paths start with
    int depth;           // levels still to search, this one included; <= 0 = no limit
};

// Depth-first search with an explicit stack: deep trees must not grow the
// call stack.
void CollectMatchingFiles(int depth, std::string_view patternPath, std::vector<std::string>& found)
{
    const size_t slash = patternPath.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? std::string_view{} : patternPath.substr(0, slash + 1);
    const std::string_view namePattern = slash == std::string_view::npos ? patternPath : patternPath.substr(slash + 1);

    std::set<std::pair<dev_t, ino_t>> seen;
    std::vector<PendingFolder> stack{{fs::path(folder), std::string(), depth}};
    while (!stack.empty()) {
        PendingFolder current = std::move(stack.back());
        stack.pop_back();
        if (!FirstVisit(current.folder, seen))
            continue;
        FolderListing listing = ListFolder(current.folder, namePattern);
        for (const std::string& file : listing.files)
            found.push_back(current.prefix + file);
        if (current.depth == 1)
            continue;
        // Pushed in reverse so that the first subfolder is searched first.
        for (auto it = listing.folders.rbegin(); it != listing.folders.rend(); ++it)
            stack.push_back({current.folder / *it, current.prefix + *it + '/', current.depth - 1});
    }
}

}  // namespace

bool MatchesWildcard(std::string_view name, std::string_view pattern)
{
    // Greedy matching that remembers the last '*' and retries from one
    // character further on a mismatch.
    size_t n = 0, p = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += DecodeUtf8Char(name, n).length;   // one character, not one byte
        } else if (p < pattern.size() && FoldCase(pattern[p]) == FoldCase(name[n])) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            starN += DecodeUtf8Char(name, starN).length;
            n = starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

void FileFinder::Start(std::string_view patternPath)
{
    if (!patternPath.empty()) {
        found_.clear();
        CollectMatchingFiles(depth_, patternPath, found_);
    }
    position_ = 0;
    atStart_ = true;
}

std::string FileFinder::NextFile()
{
    if (!atStart_ && position_ < found_.size())
        ++position_;
    atStart_ = false;
    return position_ < found_.size() ? found_[position_] : std::string();
}
