#pragma once

#include "core/image/ScanImageReaders.h"

#include <string>

class Image16;

// The readers that turn scanner files into 16-bit gel images for the core's
// gel image loader (core/image/ScanImageReaders.h).
//
// Both go through the import facade (CMVImageSource) and give the image
// rows x width with stride = width, rows in file order. The pixels come
// through the scan's quantity table when it is calibrated, multiplied by 256
// when the scan has at most 256 grey levels, else as stored; a TIFF file
// with a Molecular Dynamics coding gives its raw stored values and reports
// the coding's scale in `info`. The sizes in `info` are trunc(size x 10000),
// micrometres when the size is in millimetres.
//
// Every failure of the library, and an allocation failure, gives false; the
// image and the info are then untouched.

// Scan files (".1sc", ".gsc").
bool ReadScanFileImage(const std::string& path, Image16& image, ImportedImageInfo& info);
// TIFF-family files (".tif", ".tiff", ".tsr", ".gel"). A compressed TIFF,
// which the scanner reader refuses, is decoded by libtiff as a common image
// file (LoadCompressedTiffFile) and reports no sizes and no coding.
bool ReadTiffFamilyImage(const std::string& path, Image16& image, ImportedImageInfo& info);

// Fills the core's reader slots with these two readers and ReadBasImage.
// The application calls it once at start-up; tests call it as they need.
void RegisterScanFileReaders();
