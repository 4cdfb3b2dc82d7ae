#pragma once

#include "core/base/Image16.h"
#include "core/image/ScanImageReaders.h"

#include <cstdlib>
#include <string>

// Small helpers shared by the import tests.
namespace importtest {

// Runs a test in UTC, so that local-time conversions give fixed numbers;
// restores TZ afterwards.
class ScopedUtc {
public:
    ScopedUtc()
    {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_)
            saved_ = old;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    ~ScopedUtc()
    {
        if (had_)
            ::setenv("TZ", saved_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ScopedUtc(const ScopedUtc&) = delete;
    ScopedUtc& operator=(const ScopedUtc&) = delete;

private:
    bool had_ = false;
    std::string saved_;
};

// A recognisable image and record, to see that a failed read leaves both.
inline void MarkTarget(Image16& image, ImportedImageInfo& info)
{
    static_cast<void>(image.Allocate(2, 3));  // a valid size
    image.Fill(4321);
    info = ImportedImageInfo{};
    info.sizeX = 77;
    info.logScale = 0.5;
}

inline bool TargetUntouched(const Image16& image, const ImportedImageInfo& info)
{
    return image.height == 2 && image.width == 3 && image.pixels && image.pixels[5] == 4321 && info.sizeX == 77 &&
           info.logScale == 0.5;
}

}  // namespace importtest
