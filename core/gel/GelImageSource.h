#pragma once

#include "core/image/FalseColourPalette.h"

#include <array>
#include <cstdint>

class Gel;

using FalseColourTable = std::array<PaletteColour, kFalseColourEntries>;

// GelImageSource: what a view of a gel draws: the raw image, or the
// processed one when the gel shows it, with the gel's display range. Views
// bracket their reads with BeginAccess and EndAccess, which hold the gel's
// pixels (AcquireImage / ReleaseImage).
class GelImageSource {
public:
    explicit GelImageSource(Gel& gel) : gel_(gel) {}

    int GetWidth() const;
    int GetHeight() const;
    bool BeginAccess();
    void EndAccess();
    const uint16_t* GetPixels() const;
    const uint16_t* GetDisplayPixels();
    // The gel's intensity range; with `levels` asked for, the user's range
    // when set, and for a gel in colour display the false-colour table
    // (`levels` its entry count), else 255 levels and no table. Each output
    // may be null.
    const FalseColourTable* GetDisplayRange(int* minimum, int* maximum, int* levels);

private:
    Gel& gel_;
};

// GelThumbnailSource: the same for the gel's 180-column thumbnail, which is
// made by a preview load when a view asks for it while empty; its range is
// the gel's image range with 255 levels and no table.
class GelThumbnailSource {
public:
    explicit GelThumbnailSource(Gel& gel) : gel_(gel) {}

    int GetWidth();
    int GetHeight();
    bool BeginAccess() { return true; }
    void EndAccess() {}
    const uint16_t* GetPixels();
    const uint16_t* GetDisplayPixels() { return GetPixels(); }
    const FalseColourTable* GetDisplayRange(int* minimum, int* maximum, int* levels);

private:
    // Makes the thumbnail when it has no pixels yet.
    void MakeThumbnail();

    Gel& gel_;
};
