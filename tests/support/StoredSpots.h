#pragma once

#include "core/spot/SpotOutline.h"

#include <vector>

class Gel;
struct Spot;

// A spot stored as detection would have stored it: the closed outline of
// the corners, its centre, the intensity, one DrawSpot row; the spot as it
// stands in the gel's list (null when it could not be stored).
Spot* StoreSpotWithOutline(Gel& gel, const std::vector<OutlinePoint>& corners, float intensity);
