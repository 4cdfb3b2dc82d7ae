/*
 * Turns a spot, the zoom and the view's options into a filter decision, a screen position, a pen
 * and small shapes, without drawing anything itself. The functions keep no state of their own
 * between calls, so their order does not matter; ChooseSpotPen starts from the colour
 * BaseSpotPenColour gives and refines it.
 */
#include "viewer/GelViewDrawing.h"

#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"

#include <cmath>

namespace {

constexpr uint32_t kDetectedHidden = 0x200;
constexpr uint32_t kExcludedFromStatistics = 0x100;
constexpr uint32_t kLightBlue = 0x400;

}  // namespace

bool PassesSpotFilter(const Spot& spot, bool showOnlyActive)
{
    if (!showOnlyActive)
        return (spot.flags & kDetectedHidden) == 0;
    if (!spot.active)
        return false;
    const SuperSpot* superSpot = spot.GetSuperSpot();
    return superSpot == nullptr || superSpot->IsActive();
}

SpotOnScreen LocateSpotOnScreen(const Spot& spot, double zoom, int originX, int originY, int width, int height)
{
    SpotOnScreen s;
    // The inner 0.5 aims at the middle of the image pixel, the outer one rounds. With spot.x 10,
    // zoom 2 and origin 5: 10.5 * 2 + 0.5 = 21.5, floored to 21, less 5 gives 16.
    s.x = static_cast<int>(std::floor((spot.x + 0.5) * zoom + 0.5)) - originX;
    s.y = static_cast<int>(std::floor((spot.y + 0.5) * zoom + 0.5)) - originY;
    s.r = static_cast<int>(spot.r * zoom + 1.0);
    const int reach = 5 * s.r;
    s.visible = !(s.x + reach < 0 || s.y + reach < 0 || s.x - reach > width || s.y - reach > height);
    return s;
}

RgbColour BaseSpotPenColour(bool showOnlyActive)
{
    return showOnlyActive ? RgbColour{49, 130, 130} : RgbColour{49, 49, 160};
}

SpotPen ChooseSpotPen(const Spot& spot, const SpotPenContext& context)
{
    SpotPen pen;
    pen.colour = BaseSpotPenColour(context.showOnlyActive);
    pen.setColours = context.setColours;
    if (!context.showOnlyActive && !spot.active)
        pen.colour = {0, 160, 60};
    if (context.showUnmarkedSpots && !spot.shown) {
        pen.setColours = false;
        pen.colour = {128, 255, 0};
    }
    if ((spot.flags & kLightBlue) != 0)
        pen.colour = {0, 200, 255};
    // Taken after the unmarked rule, which may have cleared setColours, so an unmarked spot gets
    // width 1.
    const int wide = pen.setColours ? 3 : 1;
    if (context.selected) {
        pen = {{255, 0, 0}, wide, false, pen.setColours};
    } else if (context.highlighted) {
        pen = {{255, 0, 255}, wide, false, pen.setColours};
    } else if ((spot.flags & Spot::kManualActive) != 0) {
        pen = {{0, 255, 255}, wide, false, pen.setColours};
    } else if ((spot.flags & kExcludedFromStatistics) != 0) {
        pen.dotted = true;
    }
    return pen;
}

ArrowHead ComputeArrowHead(float x0, float y0, float x1, float y1)
{
    float ux = x1 - x0;
    float uy = y1 - y0;
    const float length = std::sqrt(ux * ux + uy * uy);
    if (length > 0) {
        ux /= length;
        uy /= length;
    } else {
        ux = 1;
        uy = 1;
    }
    ArrowHead head;
    // For a line from (0, 0) to (10, 0), u is (1, 0) and the ends are (5, 3) and (5, -3).
    head.leftX = x1 - 5 * ux - 3 * uy;
    head.leftY = y1 - 5 * uy + 3 * ux;
    head.rightX = x1 - 5 * ux + 3 * uy;
    head.rightY = y1 - 5 * uy - 3 * ux;
    return head;
}

char SimpleIdLetter(int32_t superSpotId)
{
    const int n = superSpotId < 0 ? -superSpotId : superSpotId;
    // Id -27 becomes 27, and 27 % 26 = 1 gives B.
    return static_cast<char>('A' + n % 26);
}
