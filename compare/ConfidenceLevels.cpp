/*
 * Looks up and labels the confidence levels of the quality test and parses the typed pair count.
 */
#include "compare/ConfidenceLevels.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

double TrustFactorOf(int index, bool doubleSided)
{
    if (index < 0 || index >= static_cast<int>(kConfidenceLevels.size()))
        return -1.0;
    const ConfidenceLevel& level = kConfidenceLevels[static_cast<std::size_t>(index)];
    return doubleSided ? level.doubleSided : level.singleSided;
}

std::string ConfidenceLevelLabel(const ConfidenceLevel& level)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", level.level);
    return text;
}

int ParsePairCount(const std::string& text)
{
    // More pairs than any gel has spots is a typing slip, not a request.
    constexpr long kMostPairs = 1000000000L;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Overflow shows in errno, missing digits in an unmoved end pointer. strtol skips leading
    // blanks itself, so only trailing ones are left to skip.
    if (errno != 0 || end == text.c_str())
        return 0;
    while (*end == ' ' || *end == '\t')
        ++end;
    // "12 " gives 12, "12a" gives 0. The upper bound also keeps the cast within int.
    if (*end != '\0' || value <= 0 || value > kMostPairs)
        return 0;
    return static_cast<int>(value);
}
