#pragma once

#include "core/base/Image16.h"

#include <cstdint>
#include <span>

// How many grey levels an image really has, for the choice of the low-pass
// filter that hides the steps of a coarsely quantised image.
//
// The plain count of distinct values tells 8-bit data scaled to 16 bits (256
// values) from a 16-bit scan (thousands) only as long as the data is exactly
// quantised. A little noise on top of the steps (an interpolated or re-saved
// copy, a noisy conversion: a few grey levels of 65535) turns every step into
// dozens of distinct values, while the image still is a staircase of steps
// hundreds of grey levels high. Such data is recognised by its histogram: the
// values crowd around a regular comb of step q (the phase of v modulo q is
// concentrated, and only at that q, not at its neighbours), and it has as
// many levels as the comb has teeth over the occupied range.

// Up to this many distinct values an image counts as exactly quantised.
inline constexpr int kExactLevelLimit = 2000;

// The comb a histogram of 65536 bins crowds around: its step (0 when there
// is none) and the number of teeth over the central range of the values (the
// 0.1 % to 99.9 % ranks). A comb needs at least kMinCombTeeth teeth, a phase
// concentration of kMinCombConcentration at its step and less than half of
// that 5 % off its step. Steps below kMinCombStep, and steps that would give
// more than kExactLevelLimit teeth, are not looked for.
struct GreyComb {
    int step = 0;
    int teeth = 0;
    double concentration = 0.0;  // 0 (none) .. 1 (every value on the comb)
};
inline constexpr int kMinCombTeeth = 20;
inline constexpr int kMinCombStep = 8;
// Gaussian noise of sigma s on steps of q leaves a concentration of
// exp(-2 pi^2 s^2 / q^2): 0.12 is reached at s = 0.33 q (85 grey levels on
// 8-bit steps of 257), where the steps still stand out of the noise and
// would still be found as spots without the low-pass filter.
inline constexpr double kMinCombConcentration = 0.12;
GreyComb FindGreyComb(std::span<const uint32_t> histogram);

// The distinct grey values of the image within [low, high] when there are at
// most kExactLevelLimit of them (the plain count, as exact data has it);
// beyond that the teeth of the comb the values crowd around when they do,
// else the plain count.
int CountEffectiveGreyLevels(const Image16& image, int low, int high);
