#pragma once

#include <string>
#include <string_view>
#include <vector>

// FileFinder collects the files that match a wildcard pattern in a folder and,
// to a chosen depth, in its subfolders, and hands the paths out one by one:
//
//     FileFinder finder;
//     finder.SetDepth(2);
//     finder.Start("/data/gels/*.tif");
//     for (std::string f = finder.NextFile(); !f.empty(); f = finder.NextFile()) ...
//
// Paths are relative to the pattern's folder: "a.tif" for a file in it,
// "sub/a.tif" for one a level down. A folder's own files come first, then,
// subfolder by subfolder, everything below each one (depth first). Each
// folder's entries are sorted by name (byte order), so the order does not
// depend on the file system.
//
// Wildcards: '*' matches any run of characters, '?' exactly one character
// (one UTF-8 sequence, or one malformed byte); letters match without regard
// to ASCII case ("*.tif" finds "GEL.TIF"), as scanner software often writes
// upper-case names. Hidden entries (names beginning
// with '.') are left out. Only regular files are returned (a symbolic link to
// a file counts as a file). Symbolic links to folders are never followed, so a
// link loop cannot make the search endless; a folder reached twice (a bind
// mount of a parent) is searched once. A folder that cannot be opened
// contributes nothing and the search goes on with the rest.
class FileFinder {
public:
    FileFinder() = default;

    // How many folder levels Start searches: 1 = the pattern's folder alone,
    // N = that folder and N-1 levels of subfolders, 0 or below = no limit.
    void SetDepth(int depth) { depth_ = depth; }
    int Depth() const { return depth_; }

    // Searches for `patternPath` ("folder/name-pattern"; a pattern without '/'
    // searches the current folder) and rewinds to the first path found. An
    // empty pattern keeps the previous list and only rewinds it.
    void Start(std::string_view patternPath);

    // The next path, or the empty text after the last one (and from then on).
    std::string NextFile();

    // Everything the last Start found, in order.
    const std::vector<std::string>& Found() const { return found_; }

private:
    std::vector<std::string> found_;
    size_t position_ = 0;
    bool atStart_ = true;
    int depth_ = -1;
};

// True when `name` matches `pattern` with the wildcards and case rule of
// FileFinder. Runs in O(|name| x |pattern|) at worst, without recursion.
bool MatchesWildcard(std::string_view name, std::string_view pattern);
