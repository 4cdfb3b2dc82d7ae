/*
 * Reads 16-bit gel pixels, settles their byte order and finds the largest value. ClaimPixels leads
 * in: pixelBuffer counts the users and takes back a buffer it still has, maps the file, or calls
 * Prepare, which loads the block through the source and works on the bytes in place. Pixels() may
 * be used only between a claim and its release, so gim_max_pixel does its search inside such a
 * pair.
 */
#include "scanfile/CMVGelImage.h"

#include "scanfile/CMVException.h"
#include "scanfile/CMVSFile.h"
#include "scanfile/CMVScan.h"
#include "scanfile/SfErrors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Swapping is its own inverse, 0x1234 to 0x3412 and back, which lets Prepare undo a trial swap.
void SwapAll(uint16_t* p, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        p[i] = static_cast<uint16_t>((p[i] >> 8) | (p[i] << 8));
}

// The mean pixel value, rounded to the nearest integer.
uint64_t RoundedMean(const uint16_t* p, std::size_t count)
{
    uint64_t sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += p[i];
    // Adding half the count rounds: 3 and 4 sum to 7, and (7 + 1) / 2 gives 4. An empty image
    // gives 0 instead of a division by zero.
    return count ? (sum + count / 2) / count : 0;
}

}  // namespace

CMVGelImage::CMVGelImage(CMVScanFileSource* src, int w, int h) : width(w), height(h), source(src) {}

CMVGelImage::~CMVGelImage()
{
    Destroy();
}

void CMVGelImage::Destroy()
{
    FreePixels();
}

std::size_t CMVGelImage::PixelBytes() const
{
    if (width <= 0 || height <= 0)
        return 0;
    // Widened before multiplying, because 40000 x 60000 x 2 does not fit in 32 bits.
    return static_cast<std::size_t>(uint64_t(width) * uint64_t(height) * 2);
}

int CMVGelImage::AllocPixels()
{
    const std::size_t bytes = PixelBytes();
    if (bytes == 0)
        return -1;
    char name[32];
    std::snprintf(name, sizeof name, "gim_0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
    return pixelBuffer.Alloc("gimdata", name, bytes) ? 0 : -1;
}

void CMVGelImage::LoadPixels()
{
    if (AllocPixels() != 0)
        throw CMVSFileException(kSfMemoryFull);
    // The buffer already exists here, so ReadBlock skips its alloc step; if the read fails,
    // LoadThrough frees the buffer again.
    pixelBuffer.LoadThrough(source, [this](CMVSFile* file) { sf_read_gel_pixels(this, file); });
}

void CMVGelImage::Prepare(bool read, bool swap)
{
    if (read)
        LoadPixels();
    uint16_t* p = Pixels();
    // Mapped pixels are read-only, so neither the swap nor the clearing of the corners may touch
    // them.
    if (!p || pixelBuffer.IsMapped())
        return;
    const std::size_t count = PixelBytes() / 2;
    if (byteOrder == -1) {
        // Files of unknown order: the order with the smaller mean is the
        // right one, since gels are mostly background; a tie keeps the
        // swapped order.
        const uint64_t before = RoundedMean(p, count);
        // With every pixel at 25600 (0x6400) the swap gives 100 (0x0064), the smaller mean, and is
        // kept.
        SwapAll(p, count);
        const uint64_t after = RoundedMean(p, count);
        if (after <= before)
            flags |= kFlagSwapped;
        else
            SwapAll(p, count);
    } else if (swap) {
        SwapAll(p, count);
        flags |= kFlagSwapped;
        // The corners of these files hold the scanner's marks, not gel.
        for (int r : {0, 1, 2, height - 3, height - 2, height - 1})
            for (int c : {0, 1, 2, width - 3, width - 2, width - 1})
                if (r >= 0 && r < height && c >= 0 && c < width)
                    p[static_cast<std::size_t>(r) * static_cast<std::size_t>(width) + static_cast<std::size_t>(c)] = 0;
    }
    byteOrder = 0;
    if (read) {
        // Taken after the swap, since the value depends on the byte order. 0 counts as unknown; a
        // value already set stays.
        if (maxPixel[0] == 0)
            maxPixel[0] = count ? *std::max_element(p, p + count) : 0;
        if (maxPixel[1] == 0)
            maxPixel[1] = maxPixel[0];
    }
}

bool CMVGelImage::MapPixels()
{
    return pixelBuffer.Map(source, PixelBytes(), 2);
}

void CMVGelImage::UnmapPixels()
{
    pixelBuffer.Unmap();
}

int CMVGelImage::ClaimPixels(bool needOwnBuffer)
{
    // An unknown order rules out mapping, because deciding it means rewriting the pixels.
    const bool mappable = dataFormat == 2 && byteOrder == 0 && !needOwnBuffer;
    const bool swap = byteOrder != 0 && byteOrder != -1;
    return pixelBuffer.Claim(
        !mappable, [&] { Prepare(true, swap); }, [&] { return MapPixels(); });
}

int CMVGelImage::ReleasePixels(bool keep, bool isChanged)
{
    if (pixelBuffer.Release() < 0)
        return -1;
    // The image is marked only when both arguments are true, and only after a release that
    // succeeded.
    if (keep && isChanged)
        gim_mark_changed(this);
    return 0;
}

void CMVGelImage::FreePixels()
{
    pixelBuffer.Free();
}

void sf_read_gel_pixels(CMVGelImage* image, CMVSFile* file)
{
    if (!image)
        throw CMVException(kSfLibraryTag);
    image->pixelBuffer.ReadBlock(file, image->PixelBytes(), [image] { return image->AllocPixels() == 0; });
}

int gim_max_pixel(CMVGelImage* image, bool recompute)
{
    if (!image)
        return -1;
    if (!recompute && image->maxPixel[0] != 0)
        return image->maxPixel[0];
    if (image->ClaimPixels(false) != 0)
        return -1;
    const uint16_t* p = image->Pixels();
    const std::size_t count = image->PixelBytes() / 2;
    image->maxPixel[0] = count ? *std::max_element(p, p + count) : 0;
    // p may no longer be valid after this call, so the maximum is taken before it.
    image->ReleasePixels(false, false);
    return image->maxPixel[0];
}

void gim_mark_changed(CMVGelImage* image)
{
    if (image)
        image->changed = true;
}
