#pragma once

#include "core/image/RasterSource.h"

#include <cstdint>

class Gel;

// GelImageSource: what a view of a gel draws: the raw image, or the
// processed one when the gel shows it, with the gel's display range. Views
// bracket their reads with BeginAccess and EndAccess, which hold the gel's
// pixels (AcquireImage / ReleaseImage). Drawn by GreySourceRender.
class GelImageSource : public RasterSource {
public:
    explicit GelImageSource(Gel& gel) : gel_(gel) {}

    int GetWidth() override;
    int GetHeight() override;
    [[nodiscard]] bool BeginAccess() override;
    void EndAccess() override;
    [[nodiscard]]
    bool Render(uint32_t* target, int x, int y, int width, int height, int rowLength, int64_t sx, int64_t sy,
                int64_t stepX, int64_t stepY) override;
    const uint16_t* GetPixels() override;
    const uint16_t* GetDisplayPixels() override;
    // The gel's intensity range; with `levels` asked for, the user's range
    // when set, and for a gel in colour display the working colour table
    // (`levels` its count, the table one entry longer), else 255
    // levels and no table. Each output may be null.
    const uint32_t* GetDisplayRange(int* minimum, int* maximum, int* levels) override;

    Gel& GetGel() { return gel_; }

private:
    Gel& gel_;
};

// GelThumbnailSource: the same for the gel's 180-column thumbnail, which is
// made by a preview load when a view asks for it while empty; its range is
// the gel's image range with 255 levels and no table.
class GelThumbnailSource : public RasterSource {
public:
    explicit GelThumbnailSource(Gel& gel) : gel_(gel) {}

    int GetWidth() override;
    int GetHeight() override;
    [[nodiscard]] bool BeginAccess() override { return true; }
    void EndAccess() override {}
    [[nodiscard]]
    bool Render(uint32_t* target, int x, int y, int width, int height, int rowLength, int64_t sx, int64_t sy,
                int64_t stepX, int64_t stepY) override;
    const uint16_t* GetPixels() override;
    const uint16_t* GetDisplayPixels() override { return GetPixels(); }
    const uint32_t* GetDisplayRange(int* minimum, int* maximum, int* levels) override;

private:
    // Makes the thumbnail when it has no pixels yet.
    void MakeThumbnail();

    Gel& gel_;
};
