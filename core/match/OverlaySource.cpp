/*
 * Draws two gel images as one picture by taking size and pixel access from both sources and
 * handing them to a shared render function.
 */
#include "core/match/OverlaySource.h"

#include <algorithm>

int OverlaySource::GetWidth()
{
    return std::min(first_.GetWidth(), second_.GetWidth());
}

int OverlaySource::GetHeight()
{
    return std::min(first_.GetHeight(), second_.GetHeight());
}

bool OverlaySource::BeginAccess()
{
    // Both calls are made before combining, since && alone could skip the second while EndAccess
    // closes both.
    const bool first = first_.BeginAccess();
    const bool second = second_.BeginAccess();
    return first && second;
}

void OverlaySource::EndAccess()
{
    first_.EndAccess();
    second_.EndAccess();
}

bool OverlaySource::Render(uint32_t* target, int x, int y, int width, int height, int rowLength, int64_t sx,
                           int64_t sy, int64_t stepX, int64_t stepY)
{
    return OverlaySourceRender(*this, first_, second_, difference_, target, x, y, width, height, rowLength, sx, sy,
                               stepX, stepY);
}
