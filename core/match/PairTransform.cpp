#include "core/match/PairTransform.h"

#include "core/gel/Gel.h"
#include "core/base/HeapSort.h"
#include "core/match/LeastSquares.h"

#include <cmath>

namespace {

// Singular values below this count as zero: landmarks are whole pixels, so
// anything smaller is a repeated or collinear point, not information.
constexpr double kSingularCutoff = 1e-6;
// Determinants below this (in single precision) are taken as singular.
constexpr float kSingularDeterminant = 0.00001f;

// Least squares through the SVD; the parameter vector.
std::vector<double> SolveLeastSquares(DoubleMatrix design, const std::vector<double>& rhs)
{
    std::vector<double> w;
    DoubleMatrix v;
    std::vector<double> x;
    if (!SingularValueDecomposition(design, w, v))
        return std::vector<double>(static_cast<std::size_t>(design.columns), 0.0);
    for (double& value : w) {
        if (value < kSingularCutoff)
            value = 0.0;
    }
    SvdBackSubstitute(design, w, v, rhs, x);
    return x;
}

}  // namespace

void PairTransform::Forward(double& x, double& y) const
{
    const double x0 = x;
    const double y0 = y;
    x = a * x0 + b * y0 + tx;
    y = c * x0 + d * y0 + ty;
}

void PairTransform::Inverse(double& x, double& y) const
{
    const double dx = x - tx;
    const double dy = y - ty;
    x = (dx * d - dy * b) * inverseDeterminant;
    y = (dy * a - dx * c) * inverseDeterminant;
}

std::vector<LandmarkPair> CollectLandmarkPairs(const Gel& gel0, const Gel& gel1)
{
    constexpr int32_t kFree = -2;
    std::vector<LandmarkPair> pairs;
    for (int slot = 0; slot < Gel::kLandmarkSlots; ++slot) {
        const GelLandmark* l0 = gel0.Landmark(slot);
        const GelLandmark* l1 = gel1.Landmark(slot);
        if (l0 == nullptr || l1 == nullptr || l0->state == kFree || l1->state == kFree)
            continue;
        pairs.push_back({static_cast<double>(l0->x), static_cast<double>(l0->y), static_cast<double>(l1->x),
                         static_cast<double>(l1->y)});
    }
    return pairs;
}

bool FitPairTransform(std::span<const LandmarkPair> pairs, PairTransform& transform)
{
    const auto n = static_cast<int32_t>(pairs.size());
    if (n == 0)
        return false;
    PairTransform fit;
    if (n == 1) {
        fit.tx = static_cast<float>(pairs[0].x1 - pairs[0].x0);
        fit.ty = static_cast<float>(pairs[0].y1 - pairs[0].y0);
        transform = fit;
        return true;
    }
    // Rows 0 .. n-1 hold the x equations, rows n .. 2n-1 the y equations,
    // both in slot order; parameters p0 = tx, p1 = ty, then the linear part.
    const bool similarity = n < 4;
    DoubleMatrix design(2 * n, similarity ? 4 : 6);
    std::vector<double> rhs(static_cast<std::size_t>(2 * n));
    for (int32_t i = 0; i < n; ++i) {
        const LandmarkPair& p = pairs[static_cast<std::size_t>(i)];
        design.At(i, 0) = 1.0;
        design.At(n + i, 1) = 1.0;
        if (similarity) {
            // x1 = p0 + p2·x0 + p3·y0,  y1 = p1 + p2·y0 − p3·x0
            design.At(i, 2) = p.x0;
            design.At(i, 3) = p.y0;
            design.At(n + i, 2) = p.y0;
            design.At(n + i, 3) = -p.x0;
        } else {
            // x1 = p0 + p2·x0 + p4·y0,  y1 = p1 + p3·y0 + p5·x0
            design.At(i, 2) = p.x0;
            design.At(i, 4) = p.y0;
            design.At(n + i, 3) = p.y0;
            design.At(n + i, 5) = p.x0;
        }
        rhs[static_cast<std::size_t>(i)] = p.x1;
        rhs[static_cast<std::size_t>(n + i)] = p.y1;
    }
    const std::vector<double> x = SolveLeastSquares(std::move(design), rhs);
    const auto f = [&](std::size_t k) { return static_cast<float>(x[k]); };
    fit.tx = f(0);
    fit.ty = f(1);
    if (similarity) {
        fit.a = f(2);
        fit.b = f(3);
        fit.c = -f(3);
        fit.d = f(2);
    } else {
        fit.a = f(2);
        fit.b = f(4);
        fit.c = f(5);
        fit.d = f(3);
    }
    const float determinant = fit.a * fit.d - fit.b * fit.c;
    fit.inverseDeterminant = std::fabs(determinant) < kSingularDeterminant ? 1.0f : 1.0f / determinant;
    transform = fit;
    return true;
}

float MedianOfDescending(std::span<float> values)
{
    if (values.empty())
        return 0.0f;
    HeapSortWithCompare(values.data(), static_cast<int32_t>(values.size()),
                        [](float p, float q) { return p >= q; });
    return values[values.size() / 2];
}
