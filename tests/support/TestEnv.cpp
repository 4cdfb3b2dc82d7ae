#include "tests/support/TestEnv.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <system_error>

namespace testenv {

std::string MariaDbConnectionString()
{
    const char* v = std::getenv("TESSARUNE_TEST_MARIADB");
    return v ? std::string(v) : std::string();
}

std::string MariaDbConnectionValue(const std::string& keyword)
{
    const std::string text = ";" + MariaDbConnectionString();
    const std::size_t at = text.find(";" + keyword + "=");
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + keyword.size() + 2;
    return text.substr(start, text.find(';', start) - start);
}

bool RunningInCi()
{
    const char* v = std::getenv("CI");
    return v && *v && std::string(v) != "0" && std::string(v) != "false";
}

std::filesystem::path SharedDataDir()
{
    const std::filesystem::path dir = std::filesystem::path(TQ_SOURCE_DIR).parent_path() / "shared" / "data";
    std::error_code ec;
    return std::filesystem::is_directory(dir, ec) ? dir : std::filesystem::path();
}

TempDir::TempDir()
{
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        // Every name has the same length, so that two runs of one test write
        // the same bytes where a path stands in what they write. The random
        // digits follow letters: a word-start search over stored paths (the
        // experiment search on MySQL) must never find one that happens to
        // begin with the searched term.
        char name[32];
        std::snprintf(name, sizeof name, "tq-test%08x%08x", rd(), rd());
        auto candidate = base / name;
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            break;
        }
    }
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Tests may leave read-only folders behind; make them removable first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::WriteFile(const std::string& name, const std::string& bytes) const
{
    const auto p = path_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
}

}  // namespace testenv
