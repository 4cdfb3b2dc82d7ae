// Any header and data file given to the BAS reader end in an image or false.
//
// An input is one byte that picks the header form (even: ".inf", odd:
// ".pcb"), the header text up to the first NUL byte, and the rest as the
// ".img" data file (none without a NUL).

#include "bench/fuzz/FuzzFile.h"
#include "bench/fuzz/QuietLog.h"
#include "core/base/Image16.h"
#include "scanfile/BasImageReader.h"

#include <algorithm>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0 || size > kMaxFuzzInputBytes)
        return -1;
    SilenceLog();
    const bool pcb = (data[0] & 1) != 0;
    const uint8_t* header = data + 1;
    const uint8_t* end = data + size;
    const uint8_t* nul = std::find(header, end, uint8_t{0});
    const std::string path = WriteFuzzFile(pcb ? "input.pcb" : "input.inf", header, static_cast<std::size_t>(nul - header));
    const std::filesystem::path image = FuzzFolder() / "input.img";
    if (nul != end)
        WriteFuzzFile("input.img", nul + 1, static_cast<std::size_t>(end - nul - 1));
    else
        std::filesystem::remove(image);
    Image16 target;
    BasImageInfo info;
    ReadBasImage(path, target, info);
    return 0;
}
