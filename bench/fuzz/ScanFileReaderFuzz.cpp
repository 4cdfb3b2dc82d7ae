// Any bytes given to the scan-file reader end in an image or false.

#include "bench/fuzz/FuzzFile.h"
#include "core/base/Image16.h"
#include "core/base/Log.h"
#include "scanfile/ScanFileImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const bool quiet = (SetLogSink([](LogLevel, const std::string&) {}), true);
    (void)quiet;
    Image16 image;
    ImportedImageInfo info;
    ReadScanFileImage(WriteFuzzInput(data, size, ".1sc"), image, info);
    return 0;
}
