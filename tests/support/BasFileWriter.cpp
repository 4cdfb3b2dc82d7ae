/*
 * Builds the header text and the data bytes of a test image as strings, both from one
 * BasImageSpec, and puts them on disk as a pair. The builders touch no files, so a test can alter
 * either string before WriteBasPair stores it. BasDataBytes takes its pixels from BasValue, so a
 * test can compare a read image with the same function.
 */
#include "tests/support/BasFileWriter.h"

#include <cstdio>
#include <fstream>

namespace testscan {

uint16_t BasValue(const BasImageSpec& spec, int row, int column)
{
    // Given values must cover rows x width, as the index is not checked.
    if (!spec.values.empty())
        return spec.values[static_cast<std::size_t>(row) * static_cast<std::size_t>(spec.width) +
                           static_cast<std::size_t>(column)];
    // The cast wraps modulo 65536: row 66, column 0 gives 66000, stored as 464.
    return static_cast<uint16_t>(row * 1000 + column);
}

std::string InfHeaderText(const BasImageSpec& spec, const std::string& firstLine, const std::string& lineEnd)
{
    std::string t;
    auto line = [&](const std::string& s) { t += s + lineEnd; };
    // The format has no keys: a field is known by its line alone, so this order must stay.
    line(firstLine);
    line("plate-1");
    line("20261213");
    line(std::to_string(spec.xResolutionUm));
    line(std::to_string(spec.yResolutionUm));
    line(std::to_string(spec.gradation));
    line(std::to_string(spec.width));
    line(std::to_string(spec.rows));
    line(std::to_string(spec.sensitivity));
    line(std::to_string(spec.latitude));
    line("comment line");
    return t;
}

std::string PcbHeaderText(const BasImageSpec& spec, const std::string& lineEnd)
{
    // A quarter turn swaps the sides: width 4 and rows 3 at rotation 90 give plate width 3 and
    // height 4.
    const bool across = spec.rotation == 90 || spec.rotation == 270;
    // Stored rows are spec.rows long lines of spec.width values.
    const int plateWidth = across ? spec.rows : spec.width;
    const int plateHeight = across ? spec.width : spec.rows;
    char xres[32], yres[32];
    // Dividing by 1000.0 keeps the fraction: 100 becomes "0.100", and three decimals hold every
    // whole micrometre.
    std::snprintf(xres, sizeof xres, "%.3f", spec.xResolutionUm / 1000.0);
    std::snprintf(yres, sizeof yres, "%.3f", spec.yResolutionUm / 1000.0);
    std::string t;
    auto line = [&](const std::string& s) { t += s + lineEnd; };
    line("[Raw Data]");
    // The blanks around keys and "=" differ from line to line, so a reader must trim them.
    line("xResolution = " + std::string(xres));
    line("yResolution=" + std::string(yres));
    line("  width = " + std::to_string(plateWidth));
    line("height\t= " + std::to_string(plateHeight));
    line("Rotation = " + std::to_string(spec.rotation));
    line("Sensitivity = " + std::to_string(spec.sensitivity));
    line("GradLevels = " + std::to_string(spec.gradation));
    t += "Latitude = " + std::to_string(spec.latitude);  // the last line has no line end
    return t;
}

std::string BasDataBytes(const BasImageSpec& spec)
{
    std::string d;
    d.reserve(static_cast<std::size_t>(spec.rows) * static_cast<std::size_t>(spec.width) * 2);
    for (int r = 0; r < spec.rows; ++r)
        for (int c = 0; c < spec.width; ++c) {
            const uint16_t v = BasValue(spec, r, c);
            // High byte first: 1002 (0x03EA) is stored as 03 EA.
            d.push_back(static_cast<char>(v >> 8));
            d.push_back(static_cast<char>(v & 0xFF));
        }
    return d;
}

std::filesystem::path WriteBasPair(const std::filesystem::path& folder, const std::string& baseName,
                                   const std::string& headerExtension, const std::string& headerText,
                                   const std::string& data, const std::string& dataExtension)
{
    const auto header = folder / (baseName + "." + headerExtension);
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete on return. The folder must exist already.
    std::ofstream(header, std::ios::binary) << headerText;
    std::ofstream(folder / (baseName + "." + dataExtension), std::ios::binary) << data;
    return header;
}

}  // namespace testscan
