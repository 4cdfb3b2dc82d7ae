#pragma once

#include <span>
#include <vector>

class Gel;

// PairTransform: the affine map of a pair match fitted to the landmarks that
// both gels carry, in pixels:
//   x1 = a·x0 + b·y0 + tx,  y1 = c·x0 + d·y0 + ty
// maps gel 0 onto gel 1, and the inverse maps back through the stored inverse
// determinant. A near-singular map keeps an inverse determinant of 1, so the
// inverse stays finite (and wrong) rather than blowing up. Fields in single
// precision, as the matches keep them.
struct PairTransform {
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;
    float inverseDeterminant = 1.0f;

    static PairTransform Identity() { return {}; }

    // Gel 0 onto gel 1.
    void Forward(double& x, double& y) const;
    // Gel 1 back onto gel 0.
    void Inverse(double& x, double& y) const;
};

// One landmark seen on both gels: (x0, y0) on gel 0, (x1, y1) on gel 1.
struct LandmarkPair {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
};

// The landmark slots set on both gels, in slot order.
std::vector<LandmarkPair> CollectLandmarkPairs(const Gel& gel0, const Gel& gel1);

// Fits the transform to the pairs by least squares: one pair gives a
// translation, two or three a similarity (scale and rotation, four
// parameters), four or more a general affine map (six parameters).
// Singular values below 1e-6 are dropped, so repeated or collinear
// landmarks give the minimum-norm fit instead of a failure. False, with
// `transform` unchanged, without pairs.
[[nodiscard]] bool FitPairTransform(std::span<const LandmarkPair> pairs, PairTransform& transform);

// The median of the values, taken as the element at index count / 2 of the
// values sorted in descending order (for an even count the lower of the two
// middle values). The values are reordered. 0 for none.
float MedianOfDescending(std::span<float> values);
