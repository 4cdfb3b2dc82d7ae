/*
 * Generates pairs of spot lists whose true correspondence is known. MakePair draws gel A from a
 * seeded Random, sends its spots through a Mapping to make gel B, and records in truthOfB where
 * each B spot came from. The mapping factories return closures that hold their parameters by
 * value, and InverseOf reverses such a mapping numerically. Results depend on the order of the
 * random draws, so an added or removed draw changes everything generated after it.
 */
#include "tests/analysis/MatchPairs.h"

#include <cmath>
#include <numbers>

namespace matchpairs {

uint64_t Random::Next()
{
    // splitmix64
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Random::Uniform(double low, double high)
{
    // Dropping 11 bits leaves 53, as many as a double holds exactly, and the factor 2^-53 scales
    // them into [0, 1). A draw of 2^63 gives 0.5, so Uniform(0, 200) returns 100.
    return low + (high - low) * static_cast<double>(Next() >> 11) * 0x1.0p-53;
}

int Pair::CommonCount() const
{
    int n = 0;
    for (int32_t a : truthOfB)
        n += a >= 0 ? 1 : 0;
    return n;
}

Spot SpotAt(double x, double y, double intensity, bool active)
{
    Spot spot;
    spot.x = static_cast<float>(x);
    spot.y = static_cast<float>(y);
    spot.r = 4.0f;
    spot.intensity = static_cast<float>(intensity);
    spot.active = active;
    return spot;
}

Image16 SizedImage(int width, int height)
{
    Image16 image;
    // Allocate takes the height first, the reverse of this function's parameters.
    static_cast<void>(image.Allocate(height, width));  // the generator's sizes are valid
    return image;
}

Pair MakePair(const PairSpec& spec)
{
    Random random(spec.seed);
    Pair pair;
    pair.width = spec.width;
    pair.height = spec.height;
    // Calling an empty std::function throws, so a missing mapping is replaced by a shift of zero.
    pair.mapping = spec.mapping ? spec.mapping : Shift(0.0, 0.0);
    const double low = spec.margin, highX = spec.width - spec.margin, highY = spec.height - spec.margin;
    for (int i = 0; i < spec.spots; ++i) {
        // Log-uniform over three decades, as spot volumes spread on a gel.
        const double intensity = 100.0 * std::pow(1000.0, random.Uniform(0.0, 1.0));
        pair.spotsA.push_back(SpotAt(random.Uniform(low, highX), random.Uniform(low, highY), intensity));
    }
    for (int i = 0; i < spec.spots; ++i) {
        if (random.Uniform(0.0, 1.0) < spec.dropFraction)
            continue;
        const Spot& a = pair.spotsA[static_cast<std::size_t>(i)];
        double bx = 0.0, by = 0.0;
        pair.mapping(a.x, a.y, bx, by);
        // Spots mapped off the gel are lost as well, so B can lack more than dropFraction of A's
        // spots.
        if (bx < 0.0 || by < 0.0 || bx >= spec.width || by >= spec.height)
            continue;
        const double noise = 1.0 + random.Uniform(-spec.intensityNoise, spec.intensityNoise);
        pair.spotsB.push_back(SpotAt(bx, by, a.intensity * noise));
        // Must be pushed together with the spot: truthOfB is parallel to spotsB.
        pair.truthOfB.push_back(i);
    }
    // Truncates: 0.05 of 1510 spots is 75.5 and adds 75.
    const int added = static_cast<int>(spec.addFraction * spec.spots);
    for (int i = 0; i < added; ++i) {
        const double intensity = 100.0 * std::pow(1000.0, random.Uniform(0.0, 1.0));
        pair.spotsB.push_back(SpotAt(random.Uniform(low, highX), random.Uniform(low, highY), intensity));
        pair.truthOfB.push_back(-1);
    }
    return pair;
}

Mapping Shift(double shiftX, double shiftY)
{
    return [=](double ax, double ay, double& bx, double& by) {
        bx = ax + shiftX;
        by = ay + shiftY;
    };
}

Mapping Rotation(double degrees, double cx, double cy, double shiftX, double shiftY)
{
    const double angle = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    return [=](double ax, double ay, double& bx, double& by) {
        const double x = ax - cx, y = ay - cy;
        bx = cx + c * x - s * y + shiftX;
        by = cy + s * x + c * y + shiftY;
    };
}

Mapping ShiftAndWave(double shiftX, double shiftY, double amplitude, double wavelength)
{
    const double k1 = 2.0 * std::numbers::pi / wavelength;
    // The second wave is 1.37 times longer. The shares 0.6 and 0.4 add up to 1, so an amplitude of
    // 15 moves a point by at most 9 + 6 pixels per axis.
    const double k2 = 2.0 * std::numbers::pi / (wavelength * 1.37);
    return [=](double ax, double ay, double& bx, double& by) {
        bx = ax + shiftX + amplitude * 0.6 * std::sin(k1 * ay + 0.3) + amplitude * 0.4 * std::sin(k2 * ax + 1.1);
        by = ay + shiftY + amplitude * 0.6 * std::sin(k2 * ax + 2.0) + amplitude * 0.4 * std::cos(k1 * ay + 0.7);
    };
}

void InverseOf(const Mapping& mapping, double bx, double by, double& ax, double& ay)
{
    ax = bx;
    ay = by;
    // Each round moves the guess by the remaining error. For a shift of 35 and bx = 100 the guess
    // goes from 100 to 65 and then stays. It converges when the mapping's displacement changes
    // slowly from point to point.
    for (int i = 0; i < 100; ++i) {
        double mx = 0.0, my = 0.0;
        mapping(ax, ay, mx, my);
        ax += bx - mx;
        ay += by - my;
    }
}

}  // namespace matchpairs
