#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class MappedFile;

// Image16: the 16-bit grey raster under every gel image.
//
// Rows run from the top; pixel (row r, column c) is pixels[r * stride + c].
// Values are unsigned 0..65535, higher meaning more protein once a gel has been
// prepared for detection. The buffer is either owned (allocated here) or a view
// into a memory-mapped image file (owned == false, mappedFile set), in which
// case the mapped file, not the image, gives the memory back.
//
// Sizes are checked where they enter: a negative size, a stride below the
// width or a buffer whose byte count does not fit in 64 bits is refused and
// leaves the image empty, as is a buffer of more than 2^32 pixels. All row
// arithmetic is done in 64 bits.
class Image16 {
public:
    Image16() = default;
    // An invalid size leaves the image empty, which its users test.
    Image16(int rows, int width, int stride = 0) { static_cast<void>(InitSized(rows, width, stride)); }
    ~Image16();

    Image16(const Image16&) = delete;
    Image16& operator=(const Image16&) = delete;
    Image16(Image16&& other) noexcept;
    Image16& operator=(Image16&& other) noexcept;

    // Allocates rows x stride pixels (contents undefined); stride 0 means width.
    // Returns false and leaves the image empty when the sizes are invalid.
    [[nodiscard]] bool InitSized(int rows, int width, int stride = 0);
    // Frees the current buffer as an owned one and allocates anew; the flags
    // stay as they are. A caller holding a mapped view releases it first.
    [[nodiscard]] bool Reallocate(int rows, int width, int stride);
    // Reallocate with stride = width.
    [[nodiscard]] bool Allocate(int rows, int width) { return Reallocate(rows, width, width); }
    // Releases the current buffer (freed when owned, unmapped when a view),
    // marks the image as owning, then reallocates.
    [[nodiscard]] bool Create(int rows, int width, int stride);
    void FreeBuffer();

    // Writes value into all rows x stride pixels, the padding beyond the width
    // included.
    void Fill(uint16_t value);
    // Deep copy of size and all rows x stride pixels; flags unchanged.
    void CopyFrom(const Image16& other);
    // Releases the current buffer like Create, then copies other.
    void Assign(const Image16& other);

    // Makes the image a view of pixels that belong to a mapped file.
    void SetMappedView(uint16_t* pixels, int rows, int width, int stride, MappedFile* file);
    // Releases a mapped view or frees an owned buffer; the image is empty after.
    void ReleaseBuffer();

    uint16_t* RowAt(int row) { return pixels + static_cast<std::ptrdiff_t>(row) * stride; }
    const uint16_t* RowAt(int row) const { return pixels + static_cast<std::ptrdiff_t>(row) * stride; }
    uint16_t* PixelAt(int row, int column) { return RowAt(row) + column; }
    const uint16_t* PixelAt(int row, int column) const { return RowAt(row) + column; }

    bool IsEmpty() const { return pixels == nullptr || height <= 0 || width <= 0; }
    // Number of pixels in the buffer, padding included.
    uint64_t BufferPixels() const { return static_cast<uint64_t>(height) * static_cast<uint64_t>(stride); }

    int32_t height = 0;
    int32_t width = 0;
    int32_t stride = 0;
    uint16_t* pixels = nullptr;
    int32_t useCount = 0;   // users between a gel's image acquire and release
    bool keep = true;       // an owned buffer stays when the last user releases
    bool owned = true;      // false while pixels is a mapped-file view
    MappedFile* mappedFile = nullptr;
};

// Image8: the 8-bit twin of Image16, used for outline masks (non-zero = inside)
// and per-pixel marker rasters. Always owns its buffer.
class Image8 {
public:
    Image8() = default;
    // An invalid size leaves the image empty, which its users test.
    Image8(int rows, int width, int stride = 0) { static_cast<void>(Reallocate(rows, width, stride)); }

    Image8(const Image8&) = delete;
    Image8& operator=(const Image8&) = delete;
    Image8(Image8&& other) noexcept;
    Image8& operator=(Image8&& other) noexcept;
    ~Image8();

    // stride 0 means width. Returns false and leaves the image empty when the
    // sizes are invalid.
    [[nodiscard]] bool Reallocate(int rows, int width, int stride);
    void FreeBuffer();
    void Fill(uint8_t value);
    void CopyFrom(const Image8& other);

    uint8_t* RowAt(int row) { return pixels + static_cast<std::ptrdiff_t>(row) * stride; }
    const uint8_t* RowAt(int row) const { return pixels + static_cast<std::ptrdiff_t>(row) * stride; }
    uint8_t* PixelAt(int row, int column) { return RowAt(row) + column; }
    const uint8_t* PixelAt(int row, int column) const { return RowAt(row) + column; }
    bool IsEmpty() const { return pixels == nullptr || height <= 0 || width <= 0; }

    int32_t height = 0;
    int32_t width = 0;
    int32_t stride = 0;
    uint8_t* pixels = nullptr;
};

// SpotLabelImage: one 32-bit cell per pixel telling who owns it. Bit 0 tells
// the two kinds apart: an odd value is a flag word (1 = no spot owns the pixel,
// detectors add their flags above bit 0); an even non-zero value refers to the
// spot that owns the pixel. A fresh label image has every cell set to 1.
class SpotLabelImage {
public:
    // Asks for a label image whose cells the caller writes itself (for
    // instance on several threads) before it reads any.
    struct UnsetCells {};

    SpotLabelImage() = default;
    // Returns an empty label image when the sizes are invalid.
    SpotLabelImage(int rows, int columns);
    // The same with every cell undefined until the caller writes it.
    SpotLabelImage(int rows, int columns, UnsetCells);

    SpotLabelImage(const SpotLabelImage&) = delete;
    SpotLabelImage& operator=(const SpotLabelImage&) = delete;
    SpotLabelImage(SpotLabelImage&&) noexcept = default;
    SpotLabelImage& operator=(SpotLabelImage&&) noexcept = default;

    // Writes value into the first and last `width` rows and columns.
    void SetBorder(int width, uint32_t value);
    // Writes value into every cell of rows [first, end), clamped to the image.
    void FillRows(int first, int end, uint32_t value);

    uint32_t* RowAt(int row) { return cells_.get() + static_cast<std::ptrdiff_t>(row) * stride_; }
    const uint32_t* RowAt(int row) const { return cells_.get() + static_cast<std::ptrdiff_t>(row) * stride_; }
    uint32_t& At(int row, int column) { return RowAt(row)[column]; }
    uint32_t At(int row, int column) const { return RowAt(row)[column]; }

    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    int Stride() const { return stride_; }

private:
    int32_t rows_ = 0;
    int32_t columns_ = 0;
    int32_t stride_ = 0;
    std::unique_ptr<uint32_t[]> cells_;
};

// True when rows x stride elements of elementSize bytes can be allocated
// without overflow and the sizes make sense (non-negative, stride >= width).
bool ValidRasterSize(int rows, int width, int stride, std::size_t elementSize);
