#pragma once

#include <array>

// Matrix4: a 4 x 4 matrix in OpenGL's column order: the element of row r and
// column c is at index 4c + r, so Data() goes to glMultMatrixf unchanged.
struct Matrix4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float At(int row, int column) const { return m[static_cast<std::size_t>(4 * column + row)]; }
    const float* Data() const { return m.data(); }
};
