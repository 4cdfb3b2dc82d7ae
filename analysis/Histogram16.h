#pragma once

#include "analysis/PixelView.h"

#include <cstdint>
#include <span>

// Building blocks of the 65536-bin histograms of 16-bit images. Counts are
// 32-bit: an image holds at most 2^32 pixels and every histogram here covers
// a quarter of one, at two counts per pixel at most.

inline constexpr int kGrayLevels = 65536;

// Adds one count per pixel of the view to counts[value]; `counts` must have
// kGrayLevels entries.
void CountGrayValues(GrayView image, std::span<uint32_t> counts);

// Turns counts into cumulative counts in place.
void AccumulateCounts(std::span<uint32_t> counts);

// Smallest index whose cumulative count is at least `count`: 0 when the first
// count reaches it, the last index when none does (and 0 for no counts).
int FindCumulativeRank(std::span<const uint32_t> cumulative, uint64_t count);
