#pragma once

#include <span>
#include <string>

// RegulationFactorScale: the logarithmic factor scale of the regulation
// factors window's colour bar: `width` positions (pixels, 0 .. width) from
// `lower` to `upper` (both > 0, lower < upper). PositionOf and ValueAt are
// the two directions the window uses; ValueAt is not the exact inverse (it
// spreads the range over width - 1 steps and rounds the factor to tenths),
// which is why the window compares in single precision before it moves a
// boundary.
struct RegulationFactorScale {
    int width = 376;
    double lower = 0.001;
    double upper = 1000.0;

    // 0 at or below `lower`, `width` at or above `upper`, else the nearest
    // position of ln(x / lower) on the scale.
    int PositionOf(double x) const;
    // `lower` at or before 0, `upper` at or after `width`, else the factor
    // at the position rounded as RoundFactorToTenth does.
    double ValueAt(int position) const;
};

// Factors of 1 and more to one decimal (2.46 -> 2.5); smaller ones to the
// reciprocal of a number with one decimal (0.3 -> 1 / 3.3).
double RoundFactorToTenth(double factor);

// The colour bar's width in a frame `frameWidth` pixels wide: two thirds of
// it less 24 (integer division), 376 for the window's 600 pixels.
int RegulationBarWidth(int frameWidth);

// The messages of refused scale and separator input.
inline constexpr const char* kSeparatorBoundsMessage = "The separator must be between the boundaries!";
inline constexpr const char* kLowerLimitMessage =
    "Logarithmic scale: the lower limit must be greater than zero and less than the least separator or the "
    "upper limit!";
inline constexpr const char* kUpperLimitMessage =
    "Logarithmic scale: the upper limit must be greater than the greatest separator or the lower limit!";

// The rules of the limit fields. `boundaries` are the inner class
// boundaries in increasing order (the bar's inner separators); without any
// the other limit bounds the value.
bool AcceptsLowerLimit(double value, std::span<const double> boundaries, double upper);
bool AcceptsUpperLimit(double value, std::span<const double> boundaries, double lower);

// The open interval inner boundary `index` (0-based) may move in: between
// its neighbours, or the scale limits at the ends.
struct FactorInterval {
    double low = 0.0;
    double high = 0.0;
    bool Contains(double value) const { return low < value && value < high; }
};
FactorInterval BoundaryInterval(int index, std::span<const double> boundaries, double lower, double upper);

// The text "low - high" of class k (0-based) among boundaries.size() + 1
// classes: "0" below the first, "INF" above the last, "%.3lf" otherwise.
std::string FormatFactorClass(int k, std::span<const double> boundaries);
// A factor as the fields show it, "%.3lf".
std::string FormatFactorField(double value);
