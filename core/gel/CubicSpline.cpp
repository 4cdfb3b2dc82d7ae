/*
 * Solves tridiagonal systems and uses them to lay a smooth curve through points. SetNodes stores
 * sorted nodes with distinct x; the next Evaluate runs Build, which solves for the second
 * derivative at each node and turns these into one cubic per interval. Evaluate then picks an
 * interval and works out its cubic from the distance to that interval's left node. New nodes or
 * another end kind clear built_, so that cubics_ is not read after it has gone stale.
 */
#include "core/gel/CubicSpline.h"

#include <algorithm>
#include <cmath>

bool SolveTridiagonal(std::vector<double>& sub, std::vector<double>& diag, std::vector<double>& super,
                      std::vector<double>& rhs)
{
    const size_t n = diag.size();
    if (sub.size() != n || super.size() != n || rhs.size() != n)
        return false;
    // With diag {2, 2}, super {1, 0}, sub {0, 1} and rhs {3, 3}, f is 0.5 and row 1 becomes 1.5
    // m[1] = 1.5. The upward pass leaves 2 m[0] = 2, so both unknowns are 1.
    for (size_t i = 1; i < n; ++i) {
        if (diag[i - 1] == 0.0)
            return false;
        const double f = sub[i] / diag[i - 1];
        diag[i] -= f * super[i - 1];
        rhs[i] -= f * rhs[i - 1];
    }
    // Row i + 1 holds only its diagonal once the rows below it are done.
    for (size_t i = n; i-- > 1;) {
        if (diag[i] == 0.0)
            return false;
        rhs[i - 1] -= super[i - 1] / diag[i] * rhs[i];
    }
    for (size_t i = 0; i < n; ++i) {
        if (diag[i] == 0.0)
            return false;
        rhs[i] /= diag[i];
    }
    return true;
}

bool CubicSpline::SetNodes(std::vector<double> xs, std::vector<double> ys, double firstSlope, double lastSlope)
{
    xs_.clear();
    ys_.clear();
    cubics_.clear();
    built_ = false;
    // A position that is not a number cannot be ordered; such a node is left
    // out rather than handed to the sort.
    std::vector<size_t> order;
    for (size_t i = 0; i < std::min(xs.size(), ys.size()); ++i) {
        if (std::isfinite(xs[i]))
            order.push_back(i);
    }
    const size_t n = order.size();
    if (n < 2)
        return false;
    // A stable sort keeps the given order among equal x, so the node given last wins below: (1, 5)
    // then (1, 7) leaves (1, 7). Distinct x also keep the interval widths in Build above zero,
    // which it divides by.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return xs[a] < xs[b]; });
    for (size_t k = 0; k < n; ++k) {
        const size_t i = order[k];
        // Of two neighbours with the same x the first goes, the later stays.
        if (!xs_.empty() && xs_.back() == xs[i]) {
            ys_.back() = ys[i];
            continue;
        }
        xs_.push_back(xs[i]);
        ys_.push_back(ys[i]);
    }
    firstSlope_ = firstSlope;
    lastSlope_ = lastSlope;
    return true;
}

void CubicSpline::SetEnds(Ends ends)
{
    if (ends != ends_)
        built_ = false;
    ends_ = ends;
}

bool CubicSpline::Build()
{
    cubics_.clear();
    const size_t n = xs_.size();
    if (n < 2) {
        built_ = true;
        return true;
    }
    std::vector<double> h(n - 1);
    for (size_t k = 0; k + 1 < n; ++k)
        h[k] = xs_[k + 1] - xs_[k];
    const auto secant = [&](size_t k) { return (ys_[k + 1] - ys_[k]) / h[k]; };

    std::vector<double> m(n, 0.0);  // second derivatives at the nodes
    if (ends_ == Ends::Clamped) {
        std::vector<double> sub(n, 0.0), diag(n, 0.0), super(n, 0.0), rhs(n, 0.0);
        diag[0] = 2 * h[0];
        super[0] = h[0];
        rhs[0] = 6 * (secant(0) - firstSlope_);
        // Each inner row makes the slopes of the two cubics that meet at node k agree. The first
        // and last rows instead tie the outer slopes to firstSlope_ and lastSlope_.
        for (size_t k = 1; k + 1 < n; ++k) {
            sub[k] = h[k - 1];
            diag[k] = 2 * (h[k - 1] + h[k]);
            super[k] = h[k];
            rhs[k] = 6 * (secant(k) - secant(k - 1));
        }
        sub[n - 1] = h[n - 2];
        diag[n - 1] = 2 * h[n - 2];
        rhs[n - 1] = 6 * (lastSlope_ - secant(n - 2));
        if (!SolveTridiagonal(sub, diag, super, rhs))
            return false;
        // Two nodes with natural ends skip both branches: m stays 0 and the curve is a straight
        // line.
        m = std::move(rhs);
    } else if (n > 2) {
        const size_t inner = n - 2;  // unknowns m[1] .. m[n-2]; the ends stay 0
        std::vector<double> sub(inner, 0.0), diag(inner, 0.0), super(inner, 0.0), rhs(inner, 0.0);
        for (size_t r = 0; r < inner; ++r) {
            const size_t k = r + 1;
            sub[r] = h[k - 1];
            diag[r] = 2 * (h[k - 1] + h[k]);
            super[r] = h[k];
            rhs[r] = 6 * (secant(k) - secant(k - 1));
        }
        if (!SolveTridiagonal(sub, diag, super, rhs))
            return false;
        std::copy(rhs.begin(), rhs.end(), m.begin() + 1);
    }

    cubics_.resize(n - 1);
    for (size_t k = 0; k + 1 < n; ++k) {
        // For natural nodes (0, 0), (1, 1), (2, 0) the one equation is 4 m[1] = -12, so m[1] = -3.
        // The first cubic is then 1.5 t - 0.5 t^3, which gives 1 at t = 1.
        cubics_[k] = {ys_[k], secant(k) - h[k] * (2 * m[k] + m[k + 1]) / 6, m[k] / 2,
                      (m[k + 1] - m[k]) / (6 * h[k])};
    }
    built_ = true;
    return true;
}

bool CubicSpline::Evaluate(double x, double& value)
{
    if (xs_.size() < 2) {
        value = xs_.empty() ? 0.0 : ys_[0];
        return true;
    }
    if (!built_ && !Build())
        return false;
    size_t k = 0;
    if (x > xs_.back()) {
        k = cubics_.size() - 1;
    } else if (x >= xs_.front()) {
        // An x that equals an inner node takes the interval to its left; both neighbours have the
        // same value there. Below the first node k stays 0 and t is negative.
        const size_t i = static_cast<size_t>(std::lower_bound(xs_.begin(), xs_.end(), x) - xs_.begin());
        k = i == 0 ? 0 : i - 1;
    }
    const Cubic& c = cubics_[k];
    const double t = x - xs_[k];
    value = c.a + t * (c.b + t * (c.c + t * c.d));
    return true;
}

double CubicSpline::RangeEnd(bool lower) const
{
    double lo = 0.0;
    double hi = 0.0;
    // Starting from 0 keeps 0 inside the range. Node values -10 and 40 give the ends -12 and 70.
    for (const double y : ys_) {
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    return lower ? lo - 0.04 * (hi - lo) : hi + 0.6 * (hi - lo);
}
