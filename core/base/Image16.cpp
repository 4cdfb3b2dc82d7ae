/*
 * Allocates, copies, moves and releases the pixel rasters, and checks each requested size before
 * memory is taken for it. Raw buffers carry either their own heap memory or, for 16-bit images, a
 * view into a mapped file; the owned flag decides whether release means delete[] or Unmap.
 * Allocation and copying in both raster classes funnel through Reallocate, which drops the old
 * buffer, validates, stores the sizes and then allocates. The label image holds its cells in a
 * smart pointer and fills them by rows or as a frame.
 */
#include "core/base/Image16.h"

#include "core/base/MappedFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

bool ValidRasterSize(int rows, int width, int stride, std::size_t elementSize)
{
    // Signs are tested before the casts below, which would turn -1 into a huge unsigned number.
    if (rows < 0 || width < 0 || stride < 0 || stride < width)
        return false;
    // Two non-negative 32-bit factors give less than 2^62, so this product cannot wrap.
    const uint64_t cells = static_cast<uint64_t>(rows) * static_cast<uint64_t>(stride);
    // 2^32 cells (a 65536 x 65536 scan) is beyond any scanner this program
    // reads; anything larger comes from a damaged header, not a gel.
    constexpr uint64_t kMaxCells = uint64_t(1) << 32;
    // Dividing the byte limit avoids multiplying cells by elementSize, which must not be 0. With a
    // 64-bit ptrdiff_t and 4-byte cells this is about 2^61, so kMaxCells is the tighter bound.
    const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()) / elementSize;
    return cells <= kMaxCells && cells <= limit;
}

// ---- Image16 --------------------------------------------------------------

Image16::~Image16()
{
    if (owned)
        FreeBuffer();
}

Image16::Image16(Image16&& other) noexcept
    : height(other.height), width(other.width), stride(other.stride), pixels(other.pixels),
      useCount(other.useCount), keep(other.keep), owned(other.owned), mappedFile(other.mappedFile)
{
    // The source becomes an empty owning image, so its destructor neither deletes the buffer nor
    // unmaps the file that moved here.
    other.pixels = nullptr;
    other.height = other.width = other.stride = 0;
    other.mappedFile = nullptr;
    other.owned = true;
}

Image16& Image16::operator=(Image16&& other) noexcept
{
    if (this != &other) {
        // Must run before the fields are overwritten: it needs the old owned flag and mappedFile
        // to give the old buffer back the right way.
        ReleaseBuffer();
        height = other.height;
        width = other.width;
        stride = other.stride;
        pixels = other.pixels;
        useCount = other.useCount;
        keep = other.keep;
        owned = other.owned;
        mappedFile = other.mappedFile;
        other.pixels = nullptr;
        other.height = other.width = other.stride = 0;
        other.mappedFile = nullptr;
        other.owned = true;
    }
    return *this;
}

bool Image16::InitSized(int rows, int w, int s)
{
    return Reallocate(rows, w, s == 0 ? w : s);
}

bool Image16::Reallocate(int rows, int w, int s)
{
    if (owned)
        FreeBuffer();
    else
        pixels = nullptr;
    if (s == 0)
        s = w;
    // The old buffer is already gone here, so a refused size also clears the dimensions; the
    // previous picture is not kept.
    if (!ValidRasterSize(rows, w, s, sizeof(uint16_t))) {
        height = width = stride = 0;
        return false;
    }
    height = rows;
    width = w;
    stride = s;
    // BufferPixels reads height and stride, so both are set first. Zero rows or a zero stride is
    // valid: the result is true with null pixels.
    const uint64_t n = BufferPixels();
    pixels = n > 0 ? new uint16_t[n] : nullptr;
    return true;
}

bool Image16::Create(int rows, int w, int s)
{
    // Unmapping has to happen while owned is still false; Reallocate then starts from an owning
    // image without pixels.
    ReleaseBuffer();
    owned = true;
    return Reallocate(rows, w, s);
}

void Image16::FreeBuffer()
{
    if (owned)
        delete[] pixels;
    // Only the pointer is cleared. Height, width and stride keep their values, so users must test
    // pixels and not the sizes alone.
    pixels = nullptr;
}

void Image16::ReleaseBuffer()
{
    if (owned) {
        FreeBuffer();
    } else {
        // A view that its owner already released (pixels gone, file kept
        // for mapping again) has nothing left to unmap.
        if (mappedFile && pixels != nullptr)
            mappedFile->Unmap();
        pixels = nullptr;
        mappedFile = nullptr;
    }
    owned = true;
    height = width = stride = 0;
}

void Image16::SetMappedView(uint16_t* view, int rows, int w, int s, MappedFile* file)
{
    ReleaseBuffer();
    // On an invalid size the image stays released, empty and owning, and file is not recorded, so
    // this image will not unmap it.
    if (!ValidRasterSize(rows, w, s == 0 ? w : s, sizeof(uint16_t)))
        return;
    pixels = view;
    height = rows;
    width = w;
    stride = s == 0 ? w : s;
    owned = false;
    mappedFile = file;
}

void Image16::Fill(uint16_t value)
{
    if (pixels)
        std::fill_n(pixels, BufferPixels(), value);
}

void Image16::CopyFrom(const Image16& other)
{
    if (this == &other)
        return;
    if (!Reallocate(other.height, other.width, other.stride))
        return;
    // Both buffers share the same stride, so one block copy covers rows and padding.
    if (pixels && other.pixels)
        std::memcpy(pixels, other.pixels, BufferPixels() * sizeof(uint16_t));
}

void Image16::Assign(const Image16& other)
{
    if (this == &other)
        return;
    // Comes after the self-test, since releasing first would destroy the pixels about to be
    // copied.
    ReleaseBuffer();
    owned = true;
    CopyFrom(other);
}

// ---- Image8 ---------------------------------------------------------------

Image8::~Image8()
{
    FreeBuffer();
}

Image8::Image8(Image8&& other) noexcept
    : height(other.height), width(other.width), stride(other.stride), pixels(other.pixels)
{
    other.pixels = nullptr;
    other.height = other.width = other.stride = 0;
}

Image8& Image8::operator=(Image8&& other) noexcept
{
    if (this != &other) {
        FreeBuffer();
        height = std::exchange(other.height, 0);
        width = std::exchange(other.width, 0);
        stride = std::exchange(other.stride, 0);
        pixels = std::exchange(other.pixels, nullptr);
    }
    return *this;
}

bool Image8::Reallocate(int rows, int w, int s)
{
    FreeBuffer();
    if (s == 0)
        s = w;
    if (!ValidRasterSize(rows, w, s, 1)) {
        height = width = stride = 0;
        return false;
    }
    height = rows;
    width = w;
    stride = s;
    const uint64_t n = static_cast<uint64_t>(rows) * static_cast<uint64_t>(s);
    pixels = n > 0 ? new uint8_t[n] : nullptr;
    return true;
}

void Image8::FreeBuffer()
{
    delete[] pixels;
    pixels = nullptr;
}

void Image8::Fill(uint8_t value)
{
    if (pixels)
        std::memset(pixels, value, static_cast<std::size_t>(height) * static_cast<std::size_t>(stride));
}

void Image8::CopyFrom(const Image8& other)
{
    if (this == &other)
        return;
    if (!Reallocate(other.height, other.width, other.stride))
        return;
    if (pixels && other.pixels)
        std::memcpy(pixels, other.pixels, static_cast<std::size_t>(height) * static_cast<std::size_t>(stride));
}

// ---- SpotLabelImage -------------------------------------------------------

SpotLabelImage::SpotLabelImage(int rows, int columns) : SpotLabelImage(rows, columns, UnsetCells{})
{
    // After a refused size rows_ is 0 and there are no cells, so this does nothing.
    FillRows(0, rows_, 1u);
}

SpotLabelImage::SpotLabelImage(int rows, int columns, UnsetCells)
{
    if (!ValidRasterSize(rows, columns, columns, sizeof(uint32_t)))
        return;
    rows_ = rows;
    columns_ = columns;
    stride_ = columns;
    const std::size_t n = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    if (n > 0)
        cells_ = std::make_unique_for_overwrite<uint32_t[]>(n);
}

void SpotLabelImage::FillRows(int first, int end, uint32_t value)
{
    first = std::max(first, 0);
    end = std::min(end, rows_);
    if (!cells_ || first >= end)
        return;
    // Stride equals the column count, so the rows are contiguous and one run covers them. With 10
    // rows, first = -2 and end = 3 fill rows 0 to 2.
    std::fill_n(RowAt(first), static_cast<std::size_t>(end - first) * static_cast<std::size_t>(stride_), value);
}

void SpotLabelImage::SetBorder(int border, uint32_t value)
{
    if (!cells_ || border <= 0)
        return;
    const int b = std::min(border, std::max(rows_, columns_));
    for (int r = 0; r < rows_; ++r) {
        uint32_t* row = RowAt(r);
        // A border of 2 on 6 rows by 8 columns fills rows 0, 1, 4 and 5 whole, and columns 0, 1, 6
        // and 7 of rows 2 and 3.
        if (r < b || r >= rows_ - b) {
            std::fill_n(row, columns_, value);
        } else {
            // In a tall image b can exceed the width; the limit keeps both fills inside the row.
            // For 10 rows by 3 columns and a border of 4, rows 4 and 5 get an edge of 3, the whole
            // row.
            const int edge = std::min(b, columns_);
            std::fill_n(row, edge, value);
            std::fill_n(row + columns_ - edge, edge, value);
        }
    }
}
