// Any bytes given to the TIFF-family reader end in an image or false.

#include "bench/fuzz/FuzzFile.h"
#include "bench/fuzz/QuietLog.h"
#include "core/base/Image16.h"
#include "scanfile/ScanFileImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size > kMaxFuzzInputBytes)
        return -1;
    SilenceLog();
    Image16 image;
    ImportedImageInfo info;
    ReadTiffFamilyImage(WriteFuzzInput(data, size, ".tif"), image, info);
    return 0;
}
