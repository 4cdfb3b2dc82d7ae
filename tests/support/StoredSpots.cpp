/*
 * Builds an outlined spot, draws it through OperationManager and appends it to a gel's list.
 */
#include "tests/support/StoredSpots.h"

#include "core/gel/Gel.h"
#include "core/operation/OperationManager.h"
#include "core/spot/DetailedSpot.h"

#include <gtest/gtest.h>

Spot* StoreSpotWithOutline(Gel& gel, const std::vector<OutlinePoint>& corners, float intensity)
{
    DetailedSpot spot(&gel, 0, 0, 3.0f, 0, 1.0f);
    spot.id = gel.Spots().GetCount() + 1;
    CropPolygon polygon;
    for (const OutlinePoint& p : corners)
        polygon.AddPoint(p);
    // Repeating the first corner closes the outline, so corners must hold at least one point.
    polygon.AddPoint(corners.front());
    spot.SetOutline(polygon, true);
    spot.intensity = intensity;
    DetailedSpot* one[] = {&spot};
    // A failed draw is recorded by EXPECT_GT but does not stop the append.
    EXPECT_GT(OperationManager::DrawSpot(one), 0);
    return gel.Spots().AppendSpot(spot);
}
