/*
 * Gives a scan's pixels to callers that claim and release them, either as a read-only mapping of
 * the file or as a block of the scan's own. ClaimPixels decides which: the own block goes through
 * Prepare, LoadPixels and AllocPixels and may be byte-swapped, the mapping through MapPixels.
 * pixelBuffer holds the memory and the claim state, while rec supplies size, sample width and byte
 * order.
 */
#include "scanfile/CMVScan.h"

#include "scanfile/CMVException.h"
#include "scanfile/CMVSFile.h"
#include "scanfile/SfErrors.h"

#include <cstdio>

std::size_t CMVScan::PixelBytes() const
{
    const uint64_t perPixel = rec.bytes_per_pix > 1 ? 2 : 1;
    return static_cast<std::size_t>(uint64_t{rec.nxpix} * rec.nypix * perPixel);
}

int CMVScan::AllocPixels()
{
    const std::size_t bytes = PixelBytes();
    if (bytes == 0)
        return -1;
    char auxName[32];
    std::snprintf(auxName, sizeof auxName, "scn@0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
    const char* name = rec.bytes_per_pix > 1 ? "Scndata16" : "Scndata8";
    return pixelBuffer.Alloc(name, auxName, bytes) ? 0 : -1;
}

void CMVScan::LoadPixels()
{
    if (AllocPixels() != 0)
        throw CMVSFileException(kSfMemoryFull);
    pixelBuffer.LoadThrough(source, [this](CMVSFile* file) { scn_read_pixels(this, file); });
}

void CMVScan::Prepare(bool read, bool swap)
{
    if (read)
        LoadPixels();
    if (swap)
        SwapPixelBytes();
}

void CMVScan::SwapPixelBytes()
{
    // Null for 8-bit pixels and while nothing is loaded; then rec and status stay as they are.
    uint16_t* p = Pixels16();
    if (!p || pixelBuffer.IsMapped())
        return;
    const std::size_t count = PixelBytes() / 2;
    for (std::size_t i = 0; i < count; ++i)
        p[i] = static_cast<uint16_t>((p[i] >> 8) | (p[i] << 8));
    rec.m_endian = 0;
    status |= kStatusSwapped;
}

bool CMVScan::MapPixels()
{
    return pixelBuffer.Map(source, PixelBytes(), rec.bytes_per_pix > 1 ? 2 : 1);
}

void CMVScan::UnmapPixels()
{
    pixelBuffer.Unmap();
}

int CMVScan::ClaimPixels(bool needOwnBuffer)
{
    const bool swap = rec.bytes_per_pix > 1 && rec.m_endian != 0;
    // Swapping writes into the pixels and a mapping is read-only, so 16-bit pixels with m_endian 1
    // get an own block even when data_fmt is 2.
    const bool own = needOwnBuffer || rec.data_fmt != 2 || swap;
    return pixelBuffer.Claim(
        own, [&] { Prepare(true, swap); }, [&] { return MapPixels(); });
}

int CMVScan::ReleasePixels(bool keep, bool changed)
{
    const int result = pixelBuffer.Release();
    if (result < 0)
        return -1;
    if (keep && changed) {
        if (result == 1)
            scn_mark_pixels_changed(this, true);
        else
            pixelsChanged = true;
    }
    return 0;
}

void CMVScan::FreePixels()
{
    pixelBuffer.Free();
}
