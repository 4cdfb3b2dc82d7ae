#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The geometry of the histogram panel: where grey values and counts fall in
// a panel of w x h pixels. Bars stand on the base line at row h - 26 over
// columns 1 .. w - 2, counts on a logarithmic scale; the scale strip takes
// rows h - 18 .. h - 1.
//
// A histogram whose lowest and highest grey values are equal (a constant
// image) is laid out as if they were one apart, and one whose highest count
// is 1 (ln 1 = 0) draws its bars without height, so that neither divides by
// zero: the panel then shows frame, lines and texts.
struct HistogramScale {
    int lowest = 0;
    int highest = 0;
    double sx = 1.0;  // pixels per grey value
    double sy = 0.0;  // pixels per unit of ln(count)
    int minX = 0;     // column of the minimum line
    int maxX = 0;     // column of the maximum line
};

HistogramScale ComputeHistogramScale(int w, int h, int lowest, int highest, uint32_t peak, int minimum,
                                     int maximum);
// The column of a grey value: trunc(max(v - lowest, 0) * sx + 1.5).
int HistogramLineX(int value, const HistogramScale& scale);
// The grey value under panel column x' (pointer x - 1).
int HistogramValueAt(int xPrime, const HistogramScale& scale);

// One bar: rows top .. bottom (inclusive) in the colour word; no bar when
// top > bottom.
struct HistogramColumn {
    int top = 1;
    int bottom = 0;
    uint32_t colour = 0;
};

// The bars of columns 0 .. w - 1 (columns 0 and w - 1 never have one). The
// span between the lines takes the display's colours (grey from white to
// dark, or the palette in colour mode), the rest a light grey.
std::vector<HistogramColumn> ComputeHistogramColumns(const uint32_t* counts, const HistogramScale& scale, int w,
                                                     int h, bool colourMode, std::span<const uint32_t> palette);
// The colour of column x of the scale strip.
uint32_t HistogramStripColour(int x, int w, bool colourMode, std::span<const uint32_t> palette);

// Which lines a press at x' takes: 1 the maximum line, 2 the minimum line, 3
// both (between them), 0 none. The maximum line wins when both are near.
int HistogramDragMode(int xPrime, const HistogramScale& scale);

// The range while dragging in `mode` from (startX, startMin, startMax) to x'
// over the current range (minimum, maximum). The minimum stays 2 below the
// maximum, and a drag of both stops with the minimum at 0.
struct HistogramRange {
    int minimum = 0;
    int maximum = 0;
};
HistogramRange HistogramDragRange(int mode, int xPrime, int startX, int startMin, int startMax, int minimum,
                                  int maximum, const HistogramScale& scale);

// The texts in the panel's top right corner, top to bottom. `toIntensity`
// reports a grey value as an intensity; userSelection and pointerValue are
// -1 when unset.
enum class GreyEncoding { Plain, SquareRoot, Logarithmic };
std::vector<std::string> HistogramTexts(GreyEncoding encoding, int usedLevels, double highestIntensity,
                                        double lowestIntensity, int userSelection, int pointerValue,
                                        double pointerIntensity);
