#pragma once

#include <cstdint>
#include <vector>

// DoubleMatrix: a dense matrix of doubles stored row after row, `stride`
// values apart (stride >= columns).
struct DoubleMatrix {
    int32_t rows = 0;
    int32_t columns = 0;
    int32_t stride = 0;
    std::vector<double> values;

    DoubleMatrix() = default;
    // A rows x columns matrix of zeros with stride = columns.
    DoubleMatrix(int32_t rowCount, int32_t columnCount);

    double& At(int32_t row, int32_t column) { return values[static_cast<std::size_t>(row) * stride + column]; }
    double At(int32_t row, int32_t column) const { return values[static_cast<std::size_t>(row) * stride + column]; }
};

// Singular value decomposition A = U · diag(w) · Vᵀ by the Golub–Reinsch
// method: Householder reduction to bidiagonal form, accumulation of the left
// and right transformations, then implicitly shifted QR steps on the
// bidiagonal. A (m x n, m >= n) is replaced by U (m x n, orthonormal
// columns); w receives the n singular values, unsorted and non-negative; V is
// n x n and orthogonal. A value that has not converged after 30 QR steps is
// kept as it is. False (nothing changed) for m < n or an empty matrix.
[[nodiscard]] bool SingularValueDecomposition(DoubleMatrix& a, std::vector<double>& w, DoubleMatrix& v);

// Solves A x = b in the least-squares sense from the decomposition above:
// x = V · diag(1/w) · Uᵀ · b, taking 1/w as 0 where w is 0. Setting small
// singular values to 0 beforehand gives the minimum-norm solution of a
// rank-deficient system. `b` needs U's row count; x gets V's size.
void SvdBackSubstitute(const DoubleMatrix& u, const std::vector<double>& w, const DoubleMatrix& v,
                       const std::vector<double>& b, std::vector<double>& x);
