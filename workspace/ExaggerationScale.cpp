/*
 * Converts between slider positions and factors with two linear pieces that meet at position 50,
 * factor 1.0.
 */
#include "workspace/ExaggerationScale.h"

#include <algorithm>

double ExaggerationOfPosition(int position)
{
    const int p = std::clamp(position, 0, 100);
    if (p < 50)
        return p * 0.02;
    return (p - 50) * 0.18 + 1.0;
}

int PositionOfExaggeration(double factor)
{
    // 5.5 gives 4.5 * 50 / 9 + 50 = 75.
    const double position = factor < 1.0 ? factor * 50.0 : (factor - 1.0) * 50.0 / 9.0 + 50.0;
    return std::clamp(static_cast<int>(position), 0, 100);
}
