#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Experiment-unique identifiers (EUIDs): the texts by which a spot or a
// superspot is named outside the program (pick lists, exports, reports).
//
// A gel's EUID is seven base-33 digits of the CRC-32 of its name; a spot's
// EUID adds the spot's position on that gel, truncated to whole pixels, and a
// superspot's names its member on the gel whose EUID sorts first together
// with its member count. These texts are read by other programs, so their
// forms never change.

// The 33 digits: 0-9 and A-Z without U, V and W.
inline constexpr const char* kEuidAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTXYZ";

// Appends `value` in base 33 over kEuidAlphabet, least significant digit
// first, padded with '0' to seven digits (every 32-bit value fits in seven).
void EncodeEuidDigits(std::string& text, std::uint32_t value);

// "EU-<gel EUID>.0-<x>.<y>", x and y truncated towards zero (saturated);
// "EU-NO-SPOT" when `gelEuid` is null (no spot, or a spot without a gel).
std::string FormatSpotEuid(const std::string* gelEuid, double x, double y);

// One member of a superspot as the EUID sees it.
struct SuperSpotEuidMember {
    std::string gelEuid;
    double x = 0;
    double y = 0;
    // False for a member that is still a packed spot id (its gel's spots are
    // not loaded); such members do not count.
    bool loaded = true;
    // Members on average gels do not count either: an average gel is made by
    // the program, not scanned.
    bool onAverageGel = false;
};

// "EU-<gel EUID>.<count>-<x>.<y>" for the counted member whose gel EUID is
// smallest in byte order (the first such member wins a tie), with the number
// of counted members. "EU-NO-SUPERSPOT" when `members` is null (no
// superspot); "EU-CORRUPTED-SUPERSPOT" when no member counts.
std::string FormatSuperSpotEuid(const std::vector<SuperSpotEuidMember>* members);
