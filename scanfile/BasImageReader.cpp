/*
 * Loads a scan from a text header and a raw 16-bit data file beside it. ReadBasImage chooses
 * ReadInfHeader or ReadPcbHeader by the extension; both take their lines from ReadLines, put
 * resolution and size into BasImageInfo and return sensitivity and latitude in Header. From these
 * it derives the constants a and b, then finds the data file, checks its length and decodes it row
 * by row into the image.
 */
#include "scanfile/BasImageReader.h"

#include "core/base/Image16.h"
#include "scanfile/SfBytes.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

// A header is a few hundred bytes; a larger "header" is not one, and reading
// it line by line would only waste memory.
constexpr uint64_t kMaxHeaderBytes = 1 << 20;

std::string Trim(const std::string& s)
{
    const char* blanks = " \t\r\n\f\v";
    const std::size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos)
        return std::string();
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// The header's lines, with a CR before the line end removed; nullopt when the
// file cannot be read or is too large to be a header.
std::optional<std::vector<std::string>> ReadLines(const std::string& path)
{
    // With an error_code a missing file ends in nullopt; the overload without it would throw.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxHeaderBytes)
        return std::nullopt;
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

// The decimal integer at the start of a line, 0 when it does not begin with
// one (or holds one beyond int32).
int32_t LeadingInt(const std::string& line)
{
    // strtoll sets errno on overflow but does not clear it, so an old ERANGE would reject a good
    // number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(line.c_str(), &end, 10);
    // An end pointer still at the start means no digits were found. Text after the number is
    // accepted: "100 abc" gives 100.
    if (end == line.c_str() || errno == ERANGE || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
        return 0;
    return static_cast<int32_t>(v);
}

// Stricter than LeadingInt: the number must reach the end of the text, so "16" passes and "16 bit"
// does not. Returning nullopt keeps a failure apart from a real 0, which Rotation may hold.
std::optional<int32_t> WholeInt(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(v);
}

// Millimetres to whole micrometres.
std::optional<int32_t> WholeMillimetres(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double mm = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(mm))
        return std::nullopt;
    // Fractions of a micrometre are cut off, not rounded: 0.0255 mm gives 25.
    const double um = std::trunc(mm * 1000.0);
    // Checked before the cast, because converting an out-of-range double to an integer is
    // undefined.
    if (um < std::numeric_limits<int32_t>::min() || um > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(um);
}

// Header values that are needed only to compute a and b and are not stored in BasImageInfo.
struct Header {
    int32_t sensitivity = 0;
    int32_t latitude = 0;
};

bool ReadInfHeader(const std::string& path, BasImageInfo& info, Header& h)
{
    const auto lines = ReadLines(path);
    if (!lines || lines->empty() || ((*lines)[0] != "BAS_IMAGE_FILE" && (*lines)[0] != "FLA_IMAGE_FILE"))
        return false;
    // Lines 4 to 10 (1-based); lines 2 and 3 are not used.
    int32_t values[7] = {};
    for (std::size_t i = 0; i < 7; ++i) {
        if (3 + i >= lines->size())
            return false;
        values[i] = LeadingInt((*lines)[3 + i]);
        if (values[i] == 0)
            return false;
        switch (i) {
        case 0: info.xResolution = values[i]; break;
        case 1: info.yResolution = values[i]; break;
        case 3: info.width = values[i]; break;
        case 4: info.height = values[i]; break;
        default: break;
        }
    }
    h.sensitivity = values[5];
    h.latitude = values[6];
    return true;
}

bool ReadPcbHeader(const std::string& path, BasImageInfo& info, Header& h)
{
    const auto lines = ReadLines(path);
    if (!lines)
        return false;
    std::map<std::string, std::string> keys;
    for (const std::string& line : *lines) {
        // Searching from the second character keeps a '=' at the start of a line from producing an
        // empty key.
        const std::size_t eq = line.find('=', 1);
        if (eq == std::string::npos)
            continue;
        // Key and value lose their surrounding blanks, which WholeInt and WholeMillimetres would
        // reject at the end. A repeated key keeps its last value.
        keys[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
    }
    auto value = [&](const char* key) -> std::optional<std::string> {
        const auto it = keys.find(key);
        return it == keys.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    auto whole = [&](const char* key) { return value(key) ? WholeInt(*value(key)) : std::nullopt; };
    const auto xres = value("xResolution") ? WholeMillimetres(*value("xResolution")) : std::nullopt;
    if (!xres)
        return false;
    info.xResolution = *xres;
    const auto yres = value("yResolution") ? WholeMillimetres(*value("yResolution")) : std::nullopt;
    if (!yres)
        return false;
    info.yResolution = *yres;
    // "width" counts along the plate, "height" across it; the stored rows
    // run across unless the plate was scanned at 0 or 180 degrees.
    const auto width = whole("width");
    const auto height = whole("height");
    const auto rotation = whole("Rotation");
    if (!width || !height || !rotation)
        return false;
    info.height = *width;
    info.width = *height;
    // Width 1000 and height 2000 at Rotation 90 give rows of 2000 values and 1000 rows; at 0 or
    // 180 the swap gives rows of 1000 and 2000 rows.
    if (*rotation == 0 || *rotation == 180)
        std::swap(info.width, info.height);
    const auto sensitivity = whole("Sensitivity");
    const auto latitude = whole("Latitude");
    // GradLevels has to be present and a whole number, but its value is not used.
    if (!sensitivity || !latitude || !whole("GradLevels"))
        return false;
    h.sensitivity = *sensitivity;
    h.latitude = *latitude;
    return true;
}

// Lets unique_ptr close the file on each return path after it is opened.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool ReadBasImage(const std::string& path, Image16& image, BasImageInfo& info)
{
    const std::filesystem::path p(path);
    const std::string ext = p.extension().string();
    Header h;
    if (ext == ".inf") {
        if (!ReadInfHeader(path, info, h))
            return false;
    } else if (ext == ".pcb") {
        if (!ReadPcbHeader(path, info, h))
            return false;
    } else {
        return false;
    }
    // A zero sensitivity would divide by zero, and a size of 0 or below has
    // no image.
    if (h.sensitivity <= 0 || info.width <= 0 || info.height <= 0)
        return false;
    const double latitude = h.latitude;
    // With resolutions of 100, sensitivity 4000 and latitude 4 this is 0.01 * (10000 * 0.4 / 4000)
    // = 0.01. The cast makes the product a double, as two int32 resolutions could overflow.
    info.a = std::pow(10.0, -latitude / 2.0) *
             (static_cast<double>(info.yResolution) * info.xResolution * 0.4 / h.sensitivity);
    // Scaled so that exp(b * v) grows by a factor of 10^latitude while v runs from 0 to 65536.
    info.b = std::log(10.0) * latitude / 65536.0;

    std::filesystem::path data = p;
    data.replace_extension("img");
    std::error_code ec;
    // Both spellings are tried because file names can be case-sensitive.
    if (!std::filesystem::is_regular_file(data, ec)) {
        data.replace_extension("IMG");
        if (!std::filesystem::is_regular_file(data, ec))
            return false;
    }
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(data.c_str(), "rb"));
    if (!in)
        return false;
    // Computed in 64 bits: two int32 sizes times 2 stay below 2^63, whereas 32 bits could wrap and
    // let a short file pass the check.
    const uint64_t rowBytes = static_cast<uint64_t>(info.width) * 2;
    const uint64_t needed = rowBytes * static_cast<uint64_t>(info.height);
    const uint64_t have = std::filesystem::file_size(data, ec);
    // A longer file is accepted; bytes after the last row are not read.
    if (ec || have < needed)
        return false;
    if (!image.Create(info.height, info.width, info.width))
        return false;
    std::vector<uint8_t> row(static_cast<std::size_t>(rowBytes));
    for (int32_t r = 0; r < info.height; ++r) {
        // A read failing here returns false with the image already created and the earlier rows
        // filled.
        if (std::fread(row.data(), 1, row.size(), in.get()) != row.size())
            return false;
        uint16_t* out = image.RowAt(r);
        // The bytes 0x12 0x34 become 0x1234 whatever the machine's own byte order.
        for (int32_t c = 0; c < info.width; ++c)
            out[c] = sfbytes::U16be(row, 2 * static_cast<std::size_t>(c));
    }
    return true;
}
