#pragma once

#include <vector>

// Solves a tridiagonal system A m = r in place by Gaussian elimination
// without pivoting: the sub-diagonal is eliminated row by row, the
// super-diagonal from the bottom up, then each row is divided by its
// diagonal. Row i reads sub[i] m[i-1] + diag[i] m[i] + super[i] m[i+1] = r[i]
// (sub[0] and super[n-1] are not used). All four vectors must have the same
// size. On success `rhs` holds the solution; false (and the vectors in an
// unspecified state) on a zero pivot or mismatched sizes.
[[nodiscard]]
bool SolveTridiagonal(std::vector<double>& sub, std::vector<double>& diag, std::vector<double>& super,
                      std::vector<double>& rhs);

// CubicSpline: a piecewise cubic through nodes (x, y), with clamped ends
// (given first and last slopes) or natural ends (second derivative 0).
//
// SetNodes sorts the nodes by x and keeps one node per x (of neighbours with
// equal x the first goes). The second derivatives are solved lazily on the
// first evaluation after SetNodes or a change of the end kind. Outside the
// nodes the end cubics extrapolate. A spline of one node is that node's
// constant value, of no node 0.
class CubicSpline {
public:
    enum class Ends { Natural = 0, Clamped = 1 };

    // False (and no nodes) when fewer than two nodes are given.
    [[nodiscard]] bool SetNodes(std::vector<double> xs, std::vector<double> ys, double firstSlope, double lastSlope);
    // Switching the kind makes the next evaluation solve again.
    void SetEnds(Ends ends);
    Ends GetEnds() const { return ends_; }

    // The value at x; false when the system has no solution (a zero pivot).
    [[nodiscard]] bool Evaluate(double x, double& value);

    // One end of the value range to show for the axis: with lo and hi the
    // smaller of 0 and the smallest node value and the larger of 0 and the
    // largest, lo - 0.04 (hi - lo) or hi + 0.6 (hi - lo).
    double RangeEnd(bool lower) const;

    int NodeCount() const { return static_cast<int>(xs_.size()); }

private:
    struct Cubic {
        double a, b, c, d;
    };
    [[nodiscard]] bool Build();

    std::vector<double> xs_;
    std::vector<double> ys_;
    double firstSlope_ = 0.0;
    double lastSlope_ = 0.0;
    Ends ends_ = Ends::Clamped;
    bool built_ = false;
    std::vector<Cubic> cubics_;
};
