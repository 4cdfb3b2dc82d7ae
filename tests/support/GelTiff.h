#pragma once

#include "core/base/Image16.h"

#include <string>

namespace synthgel {

// The image as the bytes of a 16-bit grey TIFF file (black is zero), the
// form in which tests hand generated gels to the image import.
std::string TiffBytes(const Image16& image);

}  // namespace synthgel
