#pragma once

#include <cstdint>
#include <functional>
#include <string>

class Image16;

// The road from the gel image loader down to the scanner-file readers.
//
// The readers live in the scan-file layer, above the core, so the core only
// holds three slots that the scan-file layer fills at start-up
// (RegisterScanFileReaders) and that tests may fill with doubles. An empty
// slot answers false, as a reader does for a file it cannot read. A reader
// that fails leaves the image and the record as they were.

// Why a reader refused a file, sorted by what the user can do about it: the
// loader turns it into plain words (the reader's own words name internal
// tests and byte orders).
enum class ImageReadProblem {
    None,         // the reader said nothing (or the read succeeded)
    NotThisKind,  // the file does not begin as a file of this kind
    Truncated,    // the file ends before its image does
    Damaged,      // the file's structure is not valid
    Unsupported,  // a valid file of a variant the reader does not take; see failure
    NoMemory,     // the image does not fit in memory
    TooLarge,     // more pixels than the program takes; failure says how many
};

// What the scan-file and TIFF-family readers hand to the loader besides the
// pixels. All zero before the call.
struct ImportedImageInfo {
    // Physical width and height of the whole image in micrometres
    // (trunc(size x 10000) of the reader's size values).
    int32_t sizeX = 0;
    int32_t sizeY = 0;
    // The intensity coding of a TIFF file with Molecular Dynamics tags; at
    // most one is non-zero, and then the pixels are the raw stored values.
    // Logarithmic: intensity = 10^(value x scale); the loader installs the
    // delog range ln 10 x scale.
    double logScale = 0.0;
    // Square root: intensity = scale x value^2 (the loader's square scale).
    double squareRootScale = 0.0;
    // Linear: intensity = scale x value (not used by the loader).
    double linearScale = 0.0;
    // When the read fails: the reader's own words on why, on one line (a
    // compressed TIFF: "x.tif is compressed. Only uncompressed images may
    // be loaded."); empty when the reader has none.
    std::string failure;
    // When the read fails: the kind of the failure.
    ImageReadProblem problem = ImageReadProblem::None;
};

// What the Fuji BAS / FLA reader hands to the loader besides the pixels. The
// intensity of a stored value q is a * e^(b * q).
struct BasImageInfo {
    int32_t xResolution = 0;  // pixel size in micrometres
    int32_t yResolution = 0;
    int32_t width = 0;        // stored values per row
    int32_t height = 0;       // rows
    double b = 0.0;           // exponent per stored value: ln(10) * L / 65536
    double a = 0.0;           // intensity factor: 10^(-L/2) * yres * xres * 0.4 / S
};

namespace scanimport {

// Each reader takes the file's path and fills the image (rows x width,
// stride = width, rows top-down in file order) and the record; true on
// success.
using ImportReader = std::function<bool(const std::string& path, Image16& image, ImportedImageInfo& info)>;
using BasReader = std::function<bool(const std::string& path, Image16& image, BasImageInfo& info)>;

struct Readers {
    ImportReader scanFile;    // ".1sc", ".gsc"
    ImportReader tiffFamily;  // ".tif", ".tiff", ".tsr", ".gel"
    BasReader bas;            // ".inf", ".pcb"
};

// Installs the readers and returns the previous set (empty slots at start).
Readers SetReaders(Readers readers);
// True when all three slots are filled.
bool ReadersRegistered();

// Calls the registered reader; false when none is registered.
[[nodiscard]] bool ReadScanFileImage(const std::string& path, Image16& image, ImportedImageInfo& info);
[[nodiscard]] bool ReadTiffFamilyImage(const std::string& path, Image16& image, ImportedImageInfo& info);
[[nodiscard]] bool ReadBasImage(const std::string& path, Image16& image, BasImageInfo& info);

}  // namespace scanimport
