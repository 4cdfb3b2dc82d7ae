#pragma once

#include "core/gel/GelImageSource.h"

// OverlaySource: two gel images drawn as one, for comparing a pair of gels:
// with the difference flag the picture shows how far the two differ (white
// where equal), else the first gel's darkness in blue and the second's in
// red (OverlaySourceRender). It is as large as the smaller of the two in each
// direction; access brackets both (first, then second). It has no 16-bit
// pixels or display range of its own.
class OverlaySource : public RasterSource {
public:
    OverlaySource(Gel& first, Gel& second, bool difference)
        : first_(first), second_(second), difference_(difference)
    {
    }

    int GetWidth() override;
    int GetHeight() override;
    // Both sources are accessed; true when both have pixels.
    [[nodiscard]] bool BeginAccess() override;
    void EndAccess() override;
    [[nodiscard]]
    bool Render(uint32_t* target, int x, int y, int width, int height, int rowLength, int64_t sx, int64_t sy,
                int64_t stepX, int64_t stepY) override;
    const uint16_t* GetPixels() override { return nullptr; }
    const uint16_t* GetDisplayPixels() override { return nullptr; }
    // No range: the outputs are left as they are.
    const uint32_t* GetDisplayRange(int*, int*, int*) override { return nullptr; }

    bool IsDifference() const { return difference_; }
    GelImageSource& First() { return first_; }
    GelImageSource& Second() { return second_; }

private:
    GelImageSource first_;
    GelImageSource second_;
    bool difference_;
};
