/*
 * Turns a 16-bit image into the bytes of a TIFF file, built in memory by TiffWriter.
 */
#include "tests/support/GelTiff.h"

#include "tests/support/TiffWriter.h"

#include <cstdint>
#include <vector>

namespace synthgel {

std::string TiffBytes(const Image16& image)
{
    std::vector<uint32_t> values;
    values.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    // Row by row from the top; asking PixelAt for each pixel avoids any assumption about how rows
    // lie in memory.
    for (int row = 0; row < image.height; ++row) {
        for (int column = 0; column < image.width; ++column)
            values.push_back(*image.PixelAt(row, column));
    }
    testscan::TiffWriter tiff;
    tiff.Image(static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height), 16, 1, values)
        .Short(262, {1});  // black is zero
    return tiff.Bytes();
}

}  // namespace synthgel
