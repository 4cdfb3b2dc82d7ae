#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testscan {

// Writes Fuji BAS / FLA image pairs for tests: an ".inf" or ".pcb" text
// header and the big-endian 16-bit data file beside it.
struct BasImageSpec {
    int width = 4;    // values per stored row
    int rows = 3;     // stored rows
    int xResolutionUm = 100;
    int yResolutionUm = 100;
    int sensitivity = 4000;
    int latitude = 5;
    int gradation = 16;
    int rotation = 0;  // .pcb only
    std::vector<uint16_t> values;  // rows x width, row-major; empty: value(r, c) = r * 1000 + c
};

// ".inf": "BAS_IMAGE_FILE", two unused lines, then x and y resolution,
// gradation, width, height, sensitivity and latitude, one per line.
std::string InfHeaderText(const BasImageSpec& spec, const std::string& firstLine = "BAS_IMAGE_FILE",
                          const std::string& lineEnd = "\n");
// ".pcb": key = value lines; resolutions in millimetres. "width" and "height"
// follow the plate: for rotation 90 and 270 "width" counts the stored rows.
std::string PcbHeaderText(const BasImageSpec& spec, const std::string& lineEnd = "\n");
// The data file: rows x width big-endian values.
std::string BasDataBytes(const BasImageSpec& spec);
// The value the description stores at (row, column).
uint16_t BasValue(const BasImageSpec& spec, int row, int column);

// Writes header text and data (dataExtension "img" or "IMG") beside each
// other in folder; returns the header's path.
std::filesystem::path WriteBasPair(const std::filesystem::path& folder, const std::string& baseName,
                                   const std::string& headerExtension, const std::string& headerText,
                                   const std::string& data, const std::string& dataExtension = "img");

}  // namespace testscan
