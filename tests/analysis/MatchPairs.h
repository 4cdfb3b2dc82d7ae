#pragma once

#include "core/base/Image16.h"
#include "core/spot/Spot.h"

#include <cstdint>
#include <functional>
#include <vector>

// Generated spot lists of gel pairs with known truth, for the matching
// tests and benchmarks: gel A holds random spots, gel B the same spots moved
// by a known mapping, with intensity noise, some spots dropped and some
// added. Only spot lists are made; the matchers use nothing of the images
// but their sizes. Plain code: the benchmarks compile it too.
namespace matchpairs {

// An active spot of radius 4 at (x, y).
Spot SpotAt(double x, double y, double intensity = 1000.0, bool active = true);

// An image of the size; its pixels are not set (the matchers read only the
// size).
Image16 SizedImage(int width, int height);

// Where a point of gel A lies on gel B.
using Mapping = std::function<void(double ax, double ay, double& bx, double& by)>;

struct PairSpec {
    int width = 2000;
    int height = 2000;
    int spots = 1500;          // spots of gel A
    int margin = 20;           // spots of A keep this far from the edges
    double dropFraction = 0.05;  // of A's spots, missing on B
    double addFraction = 0.05;   // of A's spot count, extra spots of B only
    double intensityNoise = 0.10;  // relative, uniform in [-n, n]
    uint64_t seed = 1;
    Mapping mapping;           // identity when empty
};

struct Pair {
    int width = 0;
    int height = 0;
    std::vector<Spot> spotsA;
    std::vector<Spot> spotsB;
    std::vector<int32_t> truthOfB;  // per spot of B: its spot of A, -1 when added
    Mapping mapping;
    // The number of spots of B with a spot of A.
    int CommonCount() const;
};

Pair MakePair(const PairSpec& spec);

// B = A shifted by (shiftX, shiftY).
Mapping Shift(double shiftX, double shiftY);
// B = A rotated by `degrees` around (cx, cy), then shifted.
Mapping Rotation(double degrees, double cx, double cy, double shiftX, double shiftY);
// B = A shifted, plus a smooth sinusoidal warp of `amplitude` pixels per axis
// with wavelengths of at least `wavelength` pixels.
Mapping ShiftAndWave(double shiftX, double shiftY, double amplitude, double wavelength);

// The point of A that the mapping takes to (bx, by), found by fixed-point
// iteration (the mappings above are close to shifts).
void InverseOf(const Mapping& mapping, double bx, double by, double& ax, double& ay);

// A small deterministic generator (the standard distributions are not the
// same on every platform).
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t Next();
    // Uniform in [low, high).
    double Uniform(double low, double high);

private:
    uint64_t state_;
};

}  // namespace matchpairs
