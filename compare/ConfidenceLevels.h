#pragma once

#include <array>
#include <string>

// The confidence levels offered for the replicate quality test, each with
// its trust factor: the z value of the standard normal distribution that
// one-sided (single) or two-sided (double) regulation must exceed at that
// level.
struct ConfidenceLevel {
    double level;
    double singleSided;
    double doubleSided;
};

inline constexpr std::array<ConfidenceLevel, 6> kConfidenceLevels = {{
    {0.05, 1.645, 1.96},
    {0.02, 2.054, 2.326},
    {0.01, 2.326, 2.576},
    {0.005, 2.576, 2.807},
    {0.002, 2.878, 3.09},
    {0.001, 3.09, 3.291},
}};

// The trust factor of level `index` (0-based, in the order above); -1 when
// the index is none of the levels (no level chosen).
double TrustFactorOf(int index, bool doubleSided);

// How a level is listed: its value written with "%g" ("0.05", "0.005").
std::string ConfidenceLevelLabel(const ConfidenceLevel& level);

// The number of spot pairs typed into the pair field: a positive decimal
// whole number (surrounding blanks allowed) up to 10^9; 0 for anything else.
int ParsePairCount(const std::string& text);
