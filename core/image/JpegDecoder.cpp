#include "core/image/ImageDecoders.h"

#include <cstdio>  // jpeglib.h needs FILE
#include <csetjmp>
#include <jpeglib.h>
#include <jerror.h>
#include <vector>

namespace {

struct JpegErrors {
    jpeg_error_mgr manager;  // first, so that the library's pointer is ours
    std::jmp_buf escape;
    bool endedEarly = false;
};

[[noreturn]] void EscapeOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->escape, 1);
}

// Warnings are not printed. A file that ends before its last scan is
// decoded with grey rows by the library; a gel image must not load altered,
// so that warning fails the load.
void NoteWarning(j_common_ptr info, int level)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        errors->endedEarly = true;
}

// All that may longjmp happens here, with no object that has a destructor.
bool ReadJpeg(jpeg_decompress_struct* info, JpegErrors* errors, std::span<const uint8_t> bytes, Image16* target,
              std::vector<uint8_t>* row, CommonImageRefusal* refusal)
{
    if (setjmp(errors->escape))
        return false;
    jpeg_create_decompress(info);
    jpeg_mem_src(info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK)
        return false;
    if (!imagedecode::SizeAllowed(info->image_width, info->image_height, *refusal))
        return false;

    const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    info->out_color_space = cmyk ? JCS_CMYK : info->num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(info);
    const int width = static_cast<int>(info->output_width);
    const int height = static_cast<int>(info->output_height);
    const int components = info->output_components;
    if (!imagedecode::SizeAllowed(info->output_width, info->output_height, *refusal) ||
        !target->Create(height, width, width))
        return false;
    row->assign(static_cast<size_t>(width) * static_cast<size_t>(components), 0);
    JSAMPROW rows[1] = {row->data()};
    for (int i = 0; i < height; ++i) {
        if (jpeg_read_scanlines(info, rows, 1) != 1 || errors->endedEarly)
            return false;
        uint16_t* out = target->RowAt(i);
        const uint8_t* p = row->data();
        for (int j = 0; j < width; ++j, p += components) {
            if (components == 1)
                out[j] = p[0];
            else if (!cmyk)
                out[j] = p[2];
            else  // Adobe's inverted CMYK: blue = yellow x black
                out[j] = static_cast<uint16_t>(p[2] * p[3] / 255);
        }
    }
    jpeg_finish_decompress(info);
    return !errors->endedEarly;
}

}  // namespace

namespace imagedecode {

bool DecodeJpeg(std::span<const uint8_t> bytes, Image16& target, CommonImageRefusal& refusal)
{
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = EscapeOnError;
    errors.manager.emit_message = NoteWarning;
    std::vector<uint8_t> row;
    const bool ok = ReadJpeg(&info, &errors, bytes, &target, &row, &refusal);
    jpeg_destroy_decompress(&info);
    return ok;
}

}  // namespace imagedecode
