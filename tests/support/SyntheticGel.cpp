/*
 * Computes gel images from a description, so that tests know exactly which spots an image holds.
 * Render sums the spot profiles into a float buffer, then adds background and noise to each pixel
 * and rounds and clips last, so overlapping spots add up before saturation cuts them. RandomSpots
 * and WarpedSpec prepare the spots it draws. Randomness comes from Random objects seeded by the
 * caller, and the order of the draws is part of the result: an added or moved draw shifts the
 * values that later ones get.
 */
#include "tests/support/SyntheticGel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace synthgel {

namespace {

// Spots are drawn out to 5 sigma, where a Gaussian has fallen below 4e-6 of its
// peak: under half a grey level even for a saturating donut.
constexpr double kReachInSigmas = 5.0;

// The crater of a donut is a Gaussian of half the spot's width.
constexpr double kCraterWidth = 0.5;

// Height of the spot above the background at an offset from its centre. At the centre of a donut
// with crater depth 0.6 the factor is 1 - 0.6, so an amplitude of 90000 leaves 36000 there.
double Profile(const Spot& s, double dx, double dy)
{
    const double qx = dx / s.sigmaX, qy = dy / s.sigmaY;
    const double r2 = qx * qx + qy * qy;
    double v = std::exp(-0.5 * r2);
    if (s.donut)
        v *= 1.0 - s.craterDepth * std::exp(-0.5 * r2 / (kCraterWidth * kCraterWidth));
    return s.amplitude * v;
}

void AddSpot(std::vector<float>& acc, int rows, int columns, const Spot& s)
{
    // Written as a negated comparison so that a NaN width is skipped along with zero and negative
    // ones.
    if (!(s.sigmaX > 0.0) || !(s.sigmaY > 0.0))
        return;
    // The box is cut to the gel: y = 10 with sigmaY = 3 reaches from -5 to 25 and starts at row 0.
    // For a spot wholly outside, the first index passes the last and nothing is drawn.
    const int r0 = std::max(0, static_cast<int>(std::floor(s.y - kReachInSigmas * s.sigmaY)));
    const int r1 = std::min(rows - 1, static_cast<int>(std::ceil(s.y + kReachInSigmas * s.sigmaY)));
    const int c0 = std::max(0, static_cast<int>(std::floor(s.x - kReachInSigmas * s.sigmaX)));
    const int c1 = std::min(columns - 1, static_cast<int>(std::ceil(s.x + kReachInSigmas * s.sigmaX)));
    for (int r = r0; r <= r1; ++r) {
        float* row = acc.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(columns);
        for (int c = c0; c <= c1; ++c)
            row[c] += static_cast<float>(Profile(s, c - s.x, r - s.y));
    }
}

}  // namespace

double Spot::Volume() const
{
    const double gaussian = 2.0 * std::numbers::pi * sigmaX * sigmaY;
    if (!donut)
        return amplitude * gaussian;
    // The crater's product of Gaussians has width sigma * w / sqrt(1 + w^2).
    const double w2 = kCraterWidth * kCraterWidth;
    // With w = 0.5, w2 / (1 + w2) is 0.25 / 1.25 = 0.2, so a crater depth of 0.6 leaves 88% of the
    // plain Gaussian's volume.
    return amplitude * gaussian * (1.0 - craterDepth * w2 / (1.0 + w2));
}

Gel Render(const GelSpec& spec)
{
    Gel gel;
    gel.truth = spec.spots;
    // The truth is already set here, so a refused size still returns the spots beside an empty
    // image.
    if (!gel.image.InitSized(spec.rows, spec.columns) || gel.image.IsEmpty())
        return gel;
    const int rows = spec.rows, columns = spec.columns;
    std::vector<float> acc(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), 0.0f);
    for (const Spot& s : spec.spots)
        AddSpot(acc, rows, columns, s);

    Random random(spec.seed);
    const double top = spec.saturation;
    for (int r = 0; r < rows; ++r) {
        uint16_t* out = gel.image.RowAt(r);
        const float* in = acc.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(columns);
        for (int c = 0; c < columns; ++c) {
            double v = spec.background + spec.slopeX * c + spec.slopeY * r + in[c];
            if (spec.noiseSigma > 0.0)
                v += spec.noiseSigma * random.Normal();
            // Rounds halves up, then clamps before the cast, which needs a value that fits
            // uint16_t: 999.5 becomes 1000 and -3.2 becomes 0.
            v = std::clamp(std::floor(v + 0.5), 0.0, top);
            out[c] = static_cast<uint16_t>(v);
        }
    }
    return gel;
}

std::vector<Spot> RandomSpots(int count, int rows, int columns, uint64_t seed, const SpotRanges& ranges)
{
    std::vector<Spot> spots;
    Random random(seed);
    const double m = ranges.margin;
    for (int i = 0; i < count; ++i) {
        Spot s;
        // The max keeps the range from running backwards on a small gel: 30 columns with margin 20
        // would end at 9, so x is fixed at 20 instead.
        s.x = random.Uniform(m, std::max(m, columns - 1 - m));
        s.y = random.Uniform(m, std::max(m, rows - 1 - m));
        s.sigmaX = random.Uniform(ranges.minSigma, ranges.maxSigma);
        s.sigmaY = random.Uniform(ranges.minSigma, ranges.maxSigma);
        s.amplitude = random.Uniform(ranges.minAmplitude, ranges.maxAmplitude);
        // This draw is made for plain spots too, and the amplitude is drawn before a donut
        // replaces it. Each spot thus uses six draws, and changing donutFraction leaves positions
        // and widths as they were.
        if (random.Uniform() < ranges.donutFraction) {
            s.donut = true;
            s.amplitude = ranges.donutAmplitude;
        }
        spots.push_back(s);
    }
    return spots;
}

Warp::Warp(int rows, int columns, double amplitude, uint64_t seed)
{
    Random random(seed);
    const double twoPi = 2.0 * std::numbers::pi;
    const auto wave = [&](double share) {
        // Wavelengths between half and twice the gel size keep the field smooth.
        const double lx = random.Uniform(0.5, 2.0) * std::max(columns, 1);
        const double ly = random.Uniform(0.5, 2.0) * std::max(rows, 1);
        return Wave{share * amplitude, twoPi / lx, twoPi / ly, random.Uniform(0.0, twoPi)};
    };
    shiftX_ = random.Uniform(-amplitude, amplitude);
    shiftY_ = random.Uniform(-amplitude, amplitude);
    // The shares add up to 1, so the waves move a point by at most amplitude along each axis, and
    // together with the shift by at most twice that.
    wavesX_[0] = wave(0.7);
    wavesX_[1] = wave(0.3);
    wavesY_[0] = wave(0.7);
    wavesY_[1] = wave(0.3);
}

void Warp::Apply(double x, double y, double& outX, double& outY) const
{
    outX = x + shiftX_;
    outY = y + shiftY_;
    for (const Wave& w : wavesX_)
        outX += w.amplitude * std::sin(w.kx * x + w.phase) * std::cos(w.ky * y);
    for (const Wave& w : wavesY_)
        outY += w.amplitude * std::cos(w.kx * x) * std::sin(w.ky * y + w.phase);
}

GelSpec WarpedSpec(const GelSpec& spec, const Warp& warp, uint64_t noiseSeed)
{
    GelSpec out = spec;
    out.seed = noiseSeed;
    // Apply takes x and y by value, so its outputs may be the very variables it was given.
    for (Spot& s : out.spots)
        warp.Apply(s.x, s.y, s.x, s.y);
    return out;
}

Image16 FlatImage(int rows, int columns, uint16_t value)
{
    Image16 image(rows, columns);
    image.Fill(value);
    return image;
}

bool SamePixels(const Image16& a, const Image16& b)
{
    if (a.height != b.height || a.width != b.width)
        return false;
    for (int r = 0; r < a.height; ++r)
        if (!std::equal(a.RowAt(r), a.RowAt(r) + a.width, b.RowAt(r)))
            return false;
    return true;
}

uint64_t Random::Next()
{
    // The state only ever moves by this fixed step, wrapping at 2^64; the lines below mix a copy
    // of it and do not feed back.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Random::Uniform()
{
    // The upper 53 bits fit a double exactly, so the largest result is 1 - 2^-53 and 1 itself is
    // never reached.
    return static_cast<double>(Next() >> 11) * 0x1.0p-53;
}

double Random::Normal()
{
    // Each computed pair serves two calls: the second returns the stored sine half and draws
    // nothing from the generator.
    if (hasSpare_) {
        hasSpare_ = false;
        return spare_;
    }
    double u1 = Uniform();
    // The logarithm of zero is infinite, so a zero is drawn again.
    while (u1 <= 0.0)
        u1 = Uniform();
    const double u2 = Uniform();
    const double radius = std::sqrt(-2.0 * std::log(u1));
    const double angle = 2.0 * std::numbers::pi * u2;
    spare_ = radius * std::sin(angle);
    hasSpare_ = true;
    return radius * std::cos(angle);
}

}  // namespace synthgel
