#include "core/gel/GelImageSource.h"

#include "core/gel/Gel.h"

int GelImageSource::GetWidth() const
{
    return gel_.RawImage().width;
}

int GelImageSource::GetHeight() const
{
    return gel_.RawImage().height;
}

bool GelImageSource::BeginAccess()
{
    return gel_.AcquireImage();
}

void GelImageSource::EndAccess()
{
    gel_.ReleaseImage();
}

const uint16_t* GelImageSource::GetPixels() const
{
    return gel_.RawImage().pixels;
}

const uint16_t* GelImageSource::GetDisplayPixels()
{
    return gel_.GetDisplayPixels();
}

const FalseColourTable* GelImageSource::GetDisplayRange(int* minimum, int* maximum, int* levels)
{
    gel_.GetIntensityRange(minimum, maximum, levels != nullptr);
    if (levels == nullptr)
        return nullptr;
    if (gel_.ColourDisplay()) {
        *levels = kFalseColourEntries;
        return &FalseColourPalette();
    }
    *levels = 255;
    return nullptr;
}

void GelThumbnailSource::MakeThumbnail()
{
    if (gel_.Thumbnail().pixels == nullptr)
        gel_.LoadImage(gel_.Thumbnail(), Gel::kThumbnailWidth);
}

int GelThumbnailSource::GetWidth()
{
    MakeThumbnail();
    return gel_.Thumbnail().width;
}

int GelThumbnailSource::GetHeight()
{
    MakeThumbnail();
    return gel_.Thumbnail().height;
}

const uint16_t* GelThumbnailSource::GetPixels()
{
    MakeThumbnail();
    return gel_.Thumbnail().pixels;
}

const FalseColourTable* GelThumbnailSource::GetDisplayRange(int* minimum, int* maximum, int* levels)
{
    gel_.GetIntensityRange(minimum, maximum, false);
    if (levels != nullptr)
        *levels = 255;
    return nullptr;
}
