// Any batch file ends in a protocol, never in a crash. The commands run
// against the SQLite database of the process's fuzz folder, with the
// working folder inside it; an input that names a path with a separator is
// skipped, so that nothing outside the fuzz folder is read or written.

#include "bench/fuzz/FuzzCore.h"
#include "bench/fuzz/FuzzFile.h"
#include "core/exchange/BatchProcessor.h"

#include <algorithm>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // Every command line can touch the database: a short file is enough to
    // reach every command, and a long one only makes each run slow.
    if (size > 4096 || std::find(data, data + size, uint8_t{'/'}) != data + size ||
        std::find(data, data + size, uint8_t{'\\'}) != data + size)
        return -1;
    Core* core = FuzzDatabaseCore();
    if (core == nullptr)
        return 0;
    static const bool inFolder = [] {
        std::filesystem::create_directories(FuzzFolder() / "batch");
        std::filesystem::current_path(FuzzFolder() / "batch");
        return true;
    }();
    (void)inFolder;
    const std::string path = WriteFuzzFile("batch/input.bat", data, size);
    BatchProcessor(*core).RunFile(path);
    return 0;
}
