/*
 * Renders a gel in stripes of rows, takes one grey byte per pixel and feeds the rows to libjpeg,
 * which writes into a newly created temporary file. SourceAccess holds the gel's pixels for the
 * whole run. libjpeg errors leave by longjmp, so the buffers belong to the outer function and the
 * compressing one only borrows them. On success the file stays on disk and its path goes to the
 * caller.
 */
#include "export/GelJpeg.h"

#include "core/gel/Gel.h"
#include "core/gel/GelImageSource.h"
#include "core/image/RasterSource.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <unistd.h>

#include <jpeglib.h>

namespace {

// Rows rendered and compressed at a time: the whole gel never needs a
// 32-bit copy.
constexpr int kStripeRows = 64;

// The manager must stay the first member: libjpeg hands back only a pointer to it, and OnJpegError
// casts that to the whole struct to reach the jump buffer.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf escape;
};

void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->escape, 1);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Holds the gel's pixels while it lives.
class SourceAccess {
public:
    explicit SourceAccess(RasterSource& source) : source_(source), ok_(source.BeginAccess()) {}
    ~SourceAccess() { source_.EndAccess(); }
    SourceAccess(const SourceAccess&) = delete;
    SourceAccess& operator=(const SourceAccess&) = delete;
    bool Ok() const { return ok_; }

private:
    RasterSource& source_;
    bool ok_;
};

// Compresses the source's rows into the file; false on any libjpeg error.
// Kept free of objects with destructors between setjmp and longjmp.
bool Compress(RasterSource& source, std::FILE* file, int width, int height, int quality,
              std::vector<uint32_t>& words, std::vector<JSAMPLE>& grey)
{
    jpeg_compress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnJpegError;
    // Has to be set before the first call that can fail, since an error jumps back here with 1 and
    // the compressor is then released.
    if (setjmp(errors.escape) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    for (int top = 0; top < height; top += kStripeRows) {
        // The last stripe is cut to what is left: a height of 150 gives 64, 64 and 22 rows.
        const int rows = height - top < kStripeRows ? height - top : kStripeRows;
        // The stripe lies inside the source: Render draws it whole.
        static_cast<void>(source.Render(words.data(), 0, 0, width, rows, width, 0, top, 65536, 65536));
        for (int row = 0; row < rows; ++row) {
            const uint32_t* in = words.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
            for (int x = 0; x < width; ++x)
                grey[static_cast<std::size_t>(x)] = static_cast<JSAMPLE>(PixelGreen(in[x]));
            JSAMPROW line = grey.data();
            jpeg_write_scanlines(&info, &line, 1);
        }
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

std::string WriteGelJpeg(Gel& gel, int quality)
{
    GelImageSource source(gel);
    SourceAccess access(source);
    if (!access.Ok())
        return {};
    const int width = source.GetWidth();
    const int height = source.GetHeight();
    if (width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        return {};

    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/tessarune-XXXXXX.jpg";
    // The 4 is the length of ".jpg" after the X's; mkstemps writes the unique part into path
    // itself.
    const int fd = ::mkstemps(path.data(), 4);
    if (fd < 0)
        return {};
    std::unique_ptr<std::FILE, FileCloser> file(::fdopen(fd, "wb"));
    if (!file) {
        ::close(fd);
        ::unlink(path.c_str());
        return {};
    }
    std::vector<uint32_t> words(static_cast<std::size_t>(width) * kStripeRows);
    std::vector<JSAMPLE> grey(static_cast<std::size_t>(width));
    bool written = Compress(source, file.get(), width, height, quality, words, grey);
    // The flush and the close stand left of && so that they run even after a failed compression.
    // Either can be the first to report a full disk, and release() keeps FileCloser from closing
    // the file a second time.
    written = std::fflush(file.get()) == 0 && written;
    written = std::fclose(file.release()) == 0 && written;
    if (!written) {
        ::unlink(path.c_str());
        return {};
    }
    return path;
}
