#pragma once

#include <cstdint>
#include <string>

class Image16;

// What the Fuji BAS / FLA reader hands to the gel image loader besides the
// pixels. The intensity of a stored value q is a * e^(b * q).
struct BasImageInfo {
    int32_t xResolution = 0;  // pixel size in micrometres
    int32_t yResolution = 0;
    int32_t width = 0;        // stored values per row
    int32_t height = 0;       // rows
    double b = 0.0;           // exponent per stored value: ln(10) * L / 65536
    double a = 0.0;           // intensity factor: 10^(-L/2) * yres * xres * 0.4 / S
};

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
