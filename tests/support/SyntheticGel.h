#pragma once

#include "core/base/Image16.h"

#include <cstdint>
#include <vector>

// Seeded synthetic 2-D gels with known truth, for tests, benchmarks and the
// example data. A gel is a sloped background plus Gaussian spots plus Gaussian
// pixel noise, rounded and clipped to [0, saturation]. The same spec and seed
// give the same pixels on every platform (the generator and the normal
// deviates are our own, not the standard library's implementation-defined
// distributions).
namespace synthgel {

// One spot: a 2-D Gaussian of peak `amplitude` grey levels above the
// background at (x, y) (x the column, y the row, pixel centres at whole
// numbers). A donut spot is a spot so intense that it saturates and shows a
// lighter centre: its Gaussian is hollowed by a narrower one of relative
// depth `craterDepth` before the gel is clipped at its saturation level.
struct Spot {
    double x = 0.0;
    double y = 0.0;
    double sigmaX = 3.0;
    double sigmaY = 3.0;
    double amplitude = 1000.0;
    bool donut = false;
    double craterDepth = 0.6;  // donut only: 0 no crater, 1 as deep as the peak

    // Volume above the background before noise and clipping.
    double Volume() const;
};

struct GelSpec {
    int rows = 256;
    int columns = 256;
    double background = 1000.0;  // grey level at row 0, column 0
    double slopeX = 0.0;         // grey levels per column
    double slopeY = 0.0;         // grey levels per row
    double noiseSigma = 0.0;     // standard deviation of the pixel noise
    uint16_t saturation = 65535;
    uint64_t seed = 1;
    std::vector<Spot> spots;
};

struct Gel {
    Image16 image;
    std::vector<Spot> truth;  // the spots of the description, as rendered
};

// Renders a gel. Sizes that Image16 refuses give an empty image.
Gel Render(const GelSpec& spec);

// Ranges for random spots; every value is drawn uniformly from [min, max].
struct SpotRanges {
    double minSigma = 2.0, maxSigma = 6.0;
    double minAmplitude = 300.0, maxAmplitude = 20000.0;
    int margin = 20;            // pixels kept free at every edge
    double donutFraction = 0.0;  // share of spots drawn as donuts
    double donutAmplitude = 90000.0;
};
std::vector<Spot> RandomSpots(int count, int rows, int columns, uint64_t seed, const SpotRanges& ranges = {});

// A smooth displacement field: a shift plus two low-frequency sinusoidal
// waves per axis whose amplitude, wavelength (a fraction of the gel size) and
// phase come from the seed. It stands for the different running of two gels
// of the same sample.
class Warp {
public:
    Warp(int rows, int columns, double amplitude, uint64_t seed);
    // The position in the second gel of the point (x, y) of the first.
    void Apply(double x, double y, double& outX, double& outY) const;

private:
    struct Wave {
        double amplitude, kx, ky, phase;
    };
    double shiftX_ = 0.0, shiftY_ = 0.0;
    Wave wavesX_[2]{}, wavesY_[2]{};
};

// The description of a second gel of the same sample: every spot moved by the warp,
// everything else the same but for a new noise seed. Spots stay spots: the
// truth of the second gel is exact, not resampled.
GelSpec WarpedSpec(const GelSpec& spec, const Warp& warp, uint64_t noiseSeed);

// An image of the size with every pixel set to value (empty when Image16
// refuses the size).
Image16 FlatImage(int rows, int columns, uint16_t value);

// True when both images have the same size and the same pixels (padding
// beyond the width not compared).
bool SamePixels(const Image16& a, const Image16& b);

// A small deterministic generator (splitmix64) with uniform and normal
// deviates, shared by the generator and the tests that need random data.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    double Uniform();  // [0, 1)
    double Uniform(double min, double max) { return min + (max - min) * Uniform(); }
    double Normal();  // mean 0, deviation 1 (Box-Muller)

private:
    uint64_t state_;
    bool hasSpare_ = false;
    double spare_ = 0.0;
};

}  // namespace synthgel
