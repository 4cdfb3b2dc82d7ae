#include "core/match/LeastSquares.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// QR steps allowed per singular value before it is taken as it is.
constexpr int kMaxQrSteps = 30;

// Rotates columns i and j of a matrix by the plane rotation (c, s).
void RotateColumns(DoubleMatrix& m, int32_t i, int32_t j, double c, double s)
{
    for (int32_t r = 0; r < m.rows; ++r) {
        const double y = m.At(r, i);
        const double z = m.At(r, j);
        m.At(r, i) = y * c + z * s;
        m.At(r, j) = z * c - y * s;
    }
}

// The Householder sign choice: -sqrt(s) with the sign opposite to f, so that
// f - g never cancels.
double HouseholderNorm(double f, double s)
{
    return f < 0.0 ? std::sqrt(s) : -std::sqrt(s);
}

// Reduces u (m x n) to upper bidiagonal form: the diagonal goes to q, the
// superdiagonal to e (e[i] couples columns i-1 and i; e[0] = 0). The
// Householder vectors stay in u for the accumulation steps. Returns the
// largest |q[i]| + |e[i]|, the scale of the convergence test.
double Bidiagonalize(DoubleMatrix& u, std::vector<double>& q, std::vector<double>& e)
{
    const int32_t m = u.rows;
    const int32_t n = u.columns;
    // Below this a column or row counts as zero: its reflection is skipped.
    const double tiny = std::numeric_limits<double>::min() / std::numeric_limits<double>::epsilon();
    double g = 0.0;
    double scale = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        // Column reflection: zeros below the diagonal of column i.
        e[static_cast<std::size_t>(i)] = g;
        double s = 0.0;
        for (int32_t k = i; k < m; ++k)
            s += u.At(k, i) * u.At(k, i);
        if (s < tiny) {
            g = 0.0;
        } else {
            const double f = u.At(i, i);
            g = HouseholderNorm(f, s);
            const double h = f * g - s;
            u.At(i, i) = f - g;
            for (int32_t j = i + 1; j < n; ++j) {
                double dot = 0.0;
                for (int32_t k = i; k < m; ++k)
                    dot += u.At(k, i) * u.At(k, j);
                const double factor = dot / h;
                for (int32_t k = i; k < m; ++k)
                    u.At(k, j) += factor * u.At(k, i);
            }
        }
        q[static_cast<std::size_t>(i)] = g;

        // Row reflection: zeros right of the superdiagonal of row i.
        s = 0.0;
        for (int32_t j = i + 1; j < n; ++j)
            s += u.At(i, j) * u.At(i, j);
        if (s < tiny) {
            g = 0.0;
        } else {
            const double f = u.At(i, i + 1);
            g = HouseholderNorm(f, s);
            const double h = f * g - s;
            u.At(i, i + 1) = f - g;
            // e[j] is free until iteration j writes it, so it holds the
            // scaled reflection vector meanwhile.
            for (int32_t j = i + 1; j < n; ++j)
                e[static_cast<std::size_t>(j)] = u.At(i, j) / h;
            for (int32_t r = i + 1; r < m; ++r) {
                double dot = 0.0;
                for (int32_t k = i + 1; k < n; ++k)
                    dot += u.At(r, k) * u.At(i, k);
                for (int32_t k = i + 1; k < n; ++k)
                    u.At(r, k) += dot * e[static_cast<std::size_t>(k)];
            }
        }
        scale = std::max(scale, std::abs(q[static_cast<std::size_t>(i)]) + std::abs(e[static_cast<std::size_t>(i)]));
    }
    return scale;
}

// Builds V from the row reflections kept in u (rows 0 .. n-2, right of the
// diagonal); e[i + 1] is the norm g of row i's reflection.
void AccumulateRight(const DoubleMatrix& u, const std::vector<double>& e, DoubleMatrix& v)
{
    const int32_t n = u.columns;
    for (int32_t i = n - 1; i >= 0; --i) {
        const double g = i + 1 < n ? e[static_cast<std::size_t>(i + 1)] : 0.0;
        if (g != 0.0) {
            const double h = u.At(i, i + 1) * g;
            for (int32_t j = i + 1; j < n; ++j)
                v.At(j, i) = u.At(i, j) / h;
            for (int32_t j = i + 1; j < n; ++j) {
                double dot = 0.0;
                for (int32_t k = i + 1; k < n; ++k)
                    dot += u.At(i, k) * v.At(k, j);
                for (int32_t k = i + 1; k < n; ++k)
                    v.At(k, j) += dot * v.At(k, i);
            }
        }
        for (int32_t j = i + 1; j < n; ++j)
            v.At(i, j) = v.At(j, i) = 0.0;
        v.At(i, i) = 1.0;
    }
}

// Turns the column reflections kept in u into the first n columns of U, in
// place; q[i] is the norm g of column i's reflection.
void AccumulateLeft(DoubleMatrix& u, const std::vector<double>& q)
{
    const int32_t m = u.rows;
    const int32_t n = u.columns;
    for (int32_t i = n - 1; i >= 0; --i) {
        const double g = q[static_cast<std::size_t>(i)];
        for (int32_t j = i + 1; j < n; ++j)
            u.At(i, j) = 0.0;
        if (g != 0.0) {
            const double h = u.At(i, i) * g;
            for (int32_t j = i + 1; j < n; ++j) {
                double dot = 0.0;
                for (int32_t k = i + 1; k < m; ++k)
                    dot += u.At(k, i) * u.At(k, j);
                const double factor = dot / h;
                for (int32_t k = i; k < m; ++k)
                    u.At(k, j) += factor * u.At(k, i);
            }
            for (int32_t k = i; k < m; ++k)
                u.At(k, i) /= g;
        } else {
            for (int32_t k = i; k < m; ++k)
                u.At(k, i) = 0.0;
        }
        u.At(i, i) += 1.0;
    }
}

// Zeros e[l] when q[l - 1] is negligible, by rotations that chase it along
// row l - 1 into the columns l .. k of U.
void CancelSuperdiagonal(DoubleMatrix& u, std::vector<double>& q, std::vector<double>& e, int32_t l, int32_t k,
                         double eps)
{
    double c = 0.0;
    double s = 1.0;
    for (int32_t i = l; i <= k; ++i) {
        const double f = s * e[static_cast<std::size_t>(i)];
        e[static_cast<std::size_t>(i)] *= c;
        if (std::abs(f) <= eps)
            return;
        const double g = q[static_cast<std::size_t>(i)];
        const double h = std::hypot(f, g);
        q[static_cast<std::size_t>(i)] = h;
        c = g / h;
        s = -f / h;
        RotateColumns(u, l - 1, i, c, s);
    }
}

// One implicitly shifted QR step on the bidiagonal block l .. k, the shift
// taken from its trailing 2 x 2 minor.
void QrStep(DoubleMatrix& u, DoubleMatrix& v, std::vector<double>& q, std::vector<double>& e, int32_t l, int32_t k)
{
    const auto at = [](std::vector<double>& vec, int32_t i) -> double& { return vec[static_cast<std::size_t>(i)]; };
    double x = at(q, l);
    const double z0 = at(q, k);
    double y = at(q, k - 1);
    double g = at(e, k - 1);
    double h = at(e, k);
    double f = ((y - z0) * (y + z0) + (g - h) * (g + h)) / (2.0 * h * y);
    g = std::hypot(f, 1.0);
    f = ((x - z0) * (x + z0) + h * (y / (f < 0.0 ? f - g : f + g) - h)) / x;

    double c = 1.0;
    double s = 1.0;
    for (int32_t i = l + 1; i <= k; ++i) {
        g = at(e, i);
        y = at(q, i);
        h = s * g;
        g = c * g;
        double z = std::hypot(f, h);
        at(e, i - 1) = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y = y * c;
        RotateColumns(v, i - 1, i, c, s);
        z = std::hypot(f, h);
        at(q, i - 1) = z;
        // A zero z leaves the rotation undetermined; any angle will do.
        if (z != 0.0) {
            c = f / z;
            s = h / z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        RotateColumns(u, i - 1, i, c, s);
    }
    at(e, l) = 0.0;
    at(e, k) = f;
    at(q, k) = x;
}

}  // namespace

DoubleMatrix::DoubleMatrix(int32_t rowCount, int32_t columnCount)
    : rows(std::max(rowCount, 0)),
      columns(std::max(columnCount, 0)),
      stride(std::max(columnCount, 0)),
      values(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), 0.0)
{
}

bool SingularValueDecomposition(DoubleMatrix& a, std::vector<double>& w, DoubleMatrix& v)
{
    const int32_t m = a.rows;
    const int32_t n = a.columns;
    if (n < 1 || m < n)
        return false;
    std::vector<double> e(static_cast<std::size_t>(n), 0.0);
    w.assign(static_cast<std::size_t>(n), 0.0);
    v = DoubleMatrix(n, n);

    const double scale = Bidiagonalize(a, w, e);
    AccumulateRight(a, e, v);
    AccumulateLeft(a, w);

    const double eps = std::numeric_limits<double>::epsilon() * scale;
    for (int32_t k = n - 1; k >= 0; --k) {
        for (int step = 0;; ++step) {
            // Find the top l of the unreduced block that ends at k. e[0] is
            // always 0, so the search stops at l = 0 at the latest.
            int32_t l = k;
            bool cancel = false;
            for (; l >= 0; --l) {
                if (std::abs(e[static_cast<std::size_t>(l)]) <= eps)
                    break;
                if (std::abs(w[static_cast<std::size_t>(l - 1)]) <= eps) {
                    cancel = true;
                    break;
                }
            }
            if (cancel)
                CancelSuperdiagonal(a, w, e, l, k, eps);
            if (l == k || step >= kMaxQrSteps)
                break;
            QrStep(a, v, w, e, l, k);
        }
        double& z = w[static_cast<std::size_t>(k)];
        if (z < 0.0) {
            z = -z;
            for (int32_t j = 0; j < n; ++j)
                v.At(j, k) = -v.At(j, k);
        }
    }
    return true;
}

void SvdBackSubstitute(const DoubleMatrix& u, const std::vector<double>& w, const DoubleMatrix& v,
                       const std::vector<double>& b, std::vector<double>& x)
{
    const int32_t m = u.rows;
    const int32_t n = u.columns;
    std::vector<double> t(static_cast<std::size_t>(n), 0.0);
    for (int32_t j = 0; j < n; ++j) {
        const double wj = w[static_cast<std::size_t>(j)];
        if (wj == 0.0)
            continue;
        double dot = 0.0;
        for (int32_t i = 0; i < m; ++i)
            dot += u.At(i, j) * b[static_cast<std::size_t>(i)];
        t[static_cast<std::size_t>(j)] = dot / wj;
    }
    x.assign(static_cast<std::size_t>(v.rows), 0.0);
    for (int32_t i = 0; i < v.rows; ++i) {
        double sum = 0.0;
        for (int32_t j = 0; j < n; ++j)
            sum += v.At(i, j) * t[static_cast<std::size_t>(j)];
        x[static_cast<std::size_t>(i)] = sum;
    }
}
