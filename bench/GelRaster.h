#pragma once

// A gel image as the views see it: drawn grey, or through the working
// colour table, over the display range 700 .. 12000. Shared by the image
// view and colour scheme benchmarks.
#include "core/base/Image16.h"
#include "core/image/ColourTables.h"
#include "core/image/RasterSource.h"

namespace bench {

class GelRaster : public RasterSource {
public:
    GelRaster(const Image16& image, bool palette) : image_(image), palette_(palette) {}
    int GetWidth() override { return image_.width; }
    int GetHeight() override { return image_.height; }
    bool BeginAccess() override { return true; }
    void EndAccess() override {}
    bool Render(uint32_t* t, int x, int y, int w, int h, int row, int64_t sx, int64_t sy, int64_t stepX,
                int64_t stepY) override
    {
        return GreySourceRender(*this, t, x, y, w, h, row, sx, sy, stepX, stepY);
    }
    const uint16_t* GetPixels() override { return image_.pixels; }
    const uint16_t* GetDisplayPixels() override { return image_.pixels; }
    const uint32_t* GetDisplayRange(int* minimum, int* maximum, int* levels) override
    {
        if (minimum)
            *minimum = 700;
        if (maximum)
            *maximum = 12000;
        if (levels)
            *levels = palette_ ? kColourTableLevels : 255;
        return palette_ ? WorkingColourTable().entries.data() : nullptr;
    }

private:
    const Image16& image_;
    bool palette_;
};

}  // namespace bench
