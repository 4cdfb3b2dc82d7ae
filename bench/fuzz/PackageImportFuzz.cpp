// Any bytes given to the experiment package import end in an imported,
// an aborted or no experiment, never in a crash; the import runs into the
// SQLite database of the process's fuzz folder.
//
// The package folder holds three small gel images, "gel1.tif" to
// "gel3.tif", so that inputs naming them get past the gel records. The
// metadata layer is installed as in the program, so that key definitions and
// annotations are read and stored.

#include "bench/fuzz/FuzzCore.h"
#include "bench/fuzz/FuzzFile.h"
#include "bench/fuzz/FuzzMetadata.h"
#include "core/database/DatabaseManager.h"
#include "core/exchange/ExperimentPackage.h"

#include <array>
#include <filesystem>
#include <string>

namespace {

// A 4 x 4 grey 8-bit uncompressed little-endian TIFF file.
std::string SmallGelTiff()
{
    std::string bytes("II*\0\x08\0\0\0", 8);
    auto u16 = [&](uint16_t v) { bytes += static_cast<char>(v & 0xFF); bytes += static_cast<char>(v >> 8); };
    auto u32 = [&](uint32_t v) { u16(static_cast<uint16_t>(v & 0xFFFF)); u16(static_cast<uint16_t>(v >> 16)); };
    const std::array<std::array<uint32_t, 3>, 9> entries{{
        {256, 3, 4},   // width
        {257, 3, 4},   // length
        {258, 3, 8},   // bits per sample
        {259, 3, 1},   // no compression
        {262, 3, 1},   // black is zero
        {273, 4, 0},   // strip offset, set below
        {277, 3, 1},   // samples per pixel
        {278, 3, 4},   // rows per strip
        {279, 4, 16},  // strip byte count
    }};
    const uint32_t pixelsAt = 8 + 2 + static_cast<uint32_t>(entries.size()) * 12 + 4;
    u16(static_cast<uint16_t>(entries.size()));
    for (const auto& [tag, type, value] : entries) {
        u16(static_cast<uint16_t>(tag));
        u16(static_cast<uint16_t>(type));
        u32(1);
        if (type == 3) {
            u16(static_cast<uint16_t>(value));
            u16(0);
        } else {
            u32(tag == 273 ? pixelsAt : value);
        }
    }
    u32(0);  // no next directory
    for (int i = 0; i < 16; ++i)
        bytes += static_cast<char>(i * 16);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size > kMaxFuzzInputBytes)
        return -1;
    Core* core = FuzzDatabaseCore();
    if (core == nullptr)
        return 0;
    InstallFuzzMetadata(*core);
    static const int folder = [] {
        const std::string gel = SmallGelTiff();
        std::filesystem::create_directories(FuzzFolder() / "package");
        for (const char* name : {"package/gel1.tif", "package/gel2.tif", "package/gel3.tif"})
            WriteFuzzFile(name, reinterpret_cast<const uint8_t*>(gel.data()), gel.size());
        return FindOrCreateImportFolder(*FuzzDatabaseCore()->Database());
    }();
    const std::string path = WriteFuzzFile("package/input.exp", data, size);
    // Imported or refused, both are answers; only a crash is a finding.
    static_cast<void>(ImportExperimentPackage(*core, path, "input", folder));
    return 0;
}
