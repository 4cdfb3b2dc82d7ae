#include "core/match/OverlaySource.h"

#include <algorithm>

int OverlaySource::GetWidth() const
{
    return std::min(first_.GetWidth(), second_.GetWidth());
}

int OverlaySource::GetHeight() const
{
    return std::min(first_.GetHeight(), second_.GetHeight());
}

bool OverlaySource::BeginAccess()
{
    const bool first = first_.BeginAccess();
    const bool second = second_.BeginAccess();
    return first && second;
}

void OverlaySource::EndAccess()
{
    first_.EndAccess();
    second_.EndAccess();
}
