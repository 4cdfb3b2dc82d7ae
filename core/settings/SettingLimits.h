#pragma once

// Bounds of the experiment settings from which an image size, a filter size
// or a count of work follows (inclusive). The settings refuse values outside
// them, on entry and on every load, and the code that sizes images holds to
// them as well. Lengths that scale with the resolution are given at 300 dpi.
namespace setting_limits {

// Gel scanners work between a few tens and some thousands of dpi.
inline constexpr float kMinResolutionDpi = 10.0f;
inline constexpr float kMaxResolutionDpi = 20000.0f;
// Pixels added on each side before detection: 40 is the usual value; a
// thousand already more than doubles the image of a 300 dpi gel.
inline constexpr int kMaxBorderToAdd = 1000;
// Median and low-pass filter radii, pixels; the display clamps to it too.
inline constexpr int kMaxFilterRadius = 100;
// Search shifts, pattern radii and the distortions the matchers search
// within, at 300 dpi: more than the width of any gel scanned at that
// resolution.
inline constexpr int kMaxMatcherLength = 2000;
// Neighbours in a spot pattern: ten is the default, a thousand spans most of
// a gel.
inline constexpr int kMaxPatternSize = 1000;
// Vectors each mesh node solves a dense system of.
inline constexpr int kMaxMeshMinSpots = 256;
// Mesh cells of 8 to 4096 pixels (base 2 logarithm).
inline constexpr int kMinMeshLogGridSize = 3;
inline constexpr int kMaxMeshLogGridSize = 12;
// Factor by which a picker camera image is scaled up (0: automatic); ten
// times each side is a hundred times the pixels.
inline constexpr float kMaxPickerImageScale = 10.0f;

}  // namespace setting_limits
