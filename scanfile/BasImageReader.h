#pragma once

#include "core/image/ScanImageReaders.h"

#include <string>

class Image16;

// BasImageInfo (the record filled here) is declared with the core's reader
// slots, which the gel image loader calls.

// Reads a Fuji BAS / FLA image: the text header at path (".inf", first line
// "BAS_IMAGE_FILE" or "FLA_IMAGE_FILE", or ".pcb" with key = value lines;
// the extension is compared with case) and the raw big-endian 16-bit data in
// the file of the same name with the extension "img" (or "IMG"). The image
// becomes height rows of width values, stride = width.
//
// Returns false on any failure, without a message (the loader reports the
// file); the info fields read so far stay filled. The data file's size is
// checked against width x height x 2 before anything is allocated, so a
// short data file leaves the image as it was.
bool ReadBasImage(const std::string& path, Image16& image, BasImageInfo& info);
