/*
 * Serves a gel's pixels, size and display range to the views that draw it, once for the full image
 * and once for the thumbnail. Both sources keep only a reference to the gel, which must outlive
 * them and holds all the state they share. Full-image pixels are to be read between BeginAccess
 * and EndAccess; the thumbnail needs no such bracket, because its getters load it on demand.
 * Render passes the source itself to GreySourceRender.
 */
#include "core/gel/GelImageSource.h"

#include "core/gel/Gel.h"
#include "core/image/ColourTables.h"

// The attributes come first: read anew, they open the image file and give
// the image its size (ForgetGelImageFile).
int GelImageSource::GetWidth()
{
    gel_.Info();
    return gel_.RawImage().width;
}

int GelImageSource::GetHeight()
{
    gel_.Info();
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

const uint16_t* GelImageSource::GetPixels()
{
    return gel_.RawImage().pixels;
}

const uint16_t* GelImageSource::GetDisplayPixels()
{
    return gel_.GetDisplayPixels();
}

bool GelImageSource::Render(uint32_t* target, int x, int y, int width, int height, int rowLength, int64_t sx,
                            int64_t sy, int64_t stepX, int64_t stepY)
{
    return GreySourceRender(*this, target, x, y, width, height, rowLength, sx, sy, stepX, stepY);
}

const uint32_t* GelImageSource::GetDisplayRange(int* minimum, int* maximum, int* levels)
{
    gel_.GetIntensityRange(minimum, maximum, levels != nullptr);
    // Without `levels` the caller gets no table even for a gel in colour display, as it could not
    // learn the table's length.
    if (levels == nullptr)
        return nullptr;
    if (gel_.ColourDisplay()) {
        const ColourTable& table = WorkingColourTable();
        *levels = table.count;
        return table.entries.data();
    }
    *levels = 255;
    return nullptr;
}

// Tries the gel's image file first and a preview load second, each only while there are no pixels.
// After a failure the next getter call tries both again.
void GelThumbnailSource::MakeThumbnail()
{
    // Attributes read anew read the thumbnail with the gel's image file.
    if (gel_.Thumbnail().pixels == nullptr)
        gel_.Info();
    if (gel_.Thumbnail().pixels == nullptr)
        // A thumbnail that cannot be read stays empty; the gel keeps the load error.
        static_cast<void>(gel_.LoadImage(gel_.Thumbnail(), Gel::kThumbnailWidth));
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
    // The result is still null when both ways of loading failed.
    MakeThumbnail();
    return gel_.Thumbnail().pixels;
}

bool GelThumbnailSource::Render(uint32_t* target, int x, int y, int width, int height, int rowLength,
                                int64_t sx, int64_t sy, int64_t stepX, int64_t stepY)
{
    return GreySourceRender(*this, target, x, y, width, height, rowLength, sx, sy, stepX, stepY);
}

const uint32_t* GelThumbnailSource::GetDisplayRange(int* minimum, int* maximum, int* levels)
{
    // The false leaves the user's range out, even when `levels` is asked for.
    gel_.GetIntensityRange(minimum, maximum, false);
    if (levels != nullptr)
        *levels = 255;
    return nullptr;
}
