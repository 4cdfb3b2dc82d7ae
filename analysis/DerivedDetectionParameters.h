#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// DerivedDetectionParameters: the ten limits one run of a spot detector
// derives from its image: the noise level, a pixel-count limit and eight grey
// values. The quantification stages read them; the detection notes carry
// them as "DPAR" text lines, from which the detection wizard reads the noise
// level back.
struct DerivedDetectionParameters {
    float Noise = 0.0f;
    int32_t PxlCntrLmt = 0;
    uint16_t HstgLow = 0;
    uint16_t HstgHigh = 0;
    uint16_t StrtLmt = 0;
    uint16_t CrtrCntrLmt = 0;
    uint16_t CrtrRghnLmt = 0;
    uint16_t CrtrMinLmt = 0;
    uint16_t CrtrBrdrLmt = 0;
    uint16_t CrtrBrdrCntrLmt = 0;

    // Sets every field to 0.
    void Clear() { *this = DerivedDetectionParameters{}; }

    // The derived-parameter block: a heading line, the ten "DPAR" lines (the
    // noise with two decimals) and an empty line, each ending in a line feed.
    std::string Format() const;

    // Clears the record, then reads every line of `text` that begins with
    // "DPAR " and names a field ("DPAR HstgLow = 12"): the name, optional
    // blanks, "=", optional blanks and a number; anything may follow the
    // number. Lines end at line feeds or carriage returns. A value that is not
    // a number, does not fit its field or is not finite leaves the field as it
    // was; fields without a line stay 0.
    void Parse(std::string_view text);

    bool operator==(const DerivedDetectionParameters&) const = default;
};
