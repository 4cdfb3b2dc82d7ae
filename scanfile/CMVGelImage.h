#pragma once

#include "scanfile/CMVPixelBuffer.h"

#include <cstddef>
#include <cstdint>

class CMVScanFileSource;
class CMVSFile;

// CMVGelImage: the 16-bit image of a "Gel Image File", the library's second
// pixel container. Its pixels follow the claim protocol of the scan
// (CMVPixelBuffer) with a byte order of their own: unknown (-1) until the
// first read decides it from the pixels, native (0), or swapped when read
// (any other value). The import of this program creates only scans; gel
// images are served by the facade for completeness.
class CMVGelImage {
public:
    // Bit of `flags`: the bytes were swapped after reading.
    static constexpr uint32_t kFlagSwapped = 1;

    CMVGelImage(CMVScanFileSource* source, int width, int height);
    ~CMVGelImage();
    CMVGelImage(const CMVGelImage&) = delete;
    CMVGelImage& operator=(const CMVGelImage&) = delete;

    std::size_t PixelBytes() const;
    uint16_t* Pixels() const { return reinterpret_cast<uint16_t*>(pixelBuffer.Data()); }

    // A named block "gimdata" of width x height x 2 bytes, claim count 1;
    // -1 when a buffer exists, the pixels are mapped or memory is short.
    int AllocPixels();
    // AllocPixels (failure: CMVSFileException 10) and sf_read_gel_pixels
    // through the source; on failure nothing is held.
    void LoadPixels();
    // Reads when asked; then settles the byte order (see the .cpp) and
    // caches the largest pixel after a fresh read.
    void Prepare(bool read, bool swap);
    bool MapPixels();
    void UnmapPixels();
    // Maps only with data format 2, native byte order and no need for an
    // own buffer. 0, or -1 without pixels.
    int ClaimPixels(bool needOwnBuffer);
    int ReleasePixels(bool keep, bool changed);
    void FreePixels();
    void Destroy();

    int32_t width = 0;
    int32_t height = 0;
    int32_t byteOrder = -1;
    int16_t dataFormat = 2;
    // The largest pixel value (0: not yet known) and a second copy that
    // takes the first when 0.
    uint16_t maxPixel[2] = {0, 0};
    CMVScanFileSource* source = nullptr;
    uint32_t flags = 0;
    bool changed = false;
    CMVPixelBuffer pixelBuffer;
};

// Reads block 130, id 0, of width x height x 2 bytes into the gel image's
// own buffer (allocated when there is none). Codes as scn_read_pixels.
void sf_read_gel_pixels(CMVGelImage* image, CMVSFile* file);
// The largest pixel, computed (claiming the pixels) when asked or not yet
// cached; -1 when the pixels cannot be had.
int gim_max_pixel(CMVGelImage* image, bool recompute);
void gim_mark_changed(CMVGelImage* image);
