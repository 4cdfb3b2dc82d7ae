#pragma once

#include "core/helpers/GroupColour.h"

#include <cstdint>

struct Spot;

// The drawing rules of the gel view's spot overlay as plain functions, so
// that they can be tested without a window.

// The spot filter: with only active spots shown, a spot passes when it is
// active and has no superspot object or an active one; otherwise it passes
// unless flag 0x200 is set.
bool PassesSpotFilter(const Spot& spot, bool showOnlyActive);

// Where a spot lies on the screen: centre (round((s + 0.5) zoom) - origin)
// and R = trunc(radius zoom + 1); visible unless it lies more than 5 R
// beyond an edge of the width x height area.
struct SpotOnScreen {
    int x = 0;
    int y = 0;
    int r = 0;
    bool visible = false;
};
SpotOnScreen LocateSpotOnScreen(const Spot& spot, double zoom, int originX, int originY, int width, int height);

// The pen a spot's shape is drawn with.
struct SpotPen {
    RgbColour colour;
    int width = 1;
    bool dotted = false;
    // Analysis-set colours are used for this spot.
    bool setColours = false;
};

// What decides a spot's pen besides its own flags.
struct SpotPenContext {
    bool showOnlyActive = true;
    bool setColours = false;        // the view paints with analysis-set colours
    bool showUnmarkedSpots = false;  // spots not marked as shown are drawn too
    bool selected = false;
    bool highlighted = false;
};

// The base pen: (49,130,130) with only active spots shown, else (49,49,160).
RgbColour BaseSpotPenColour(bool showOnlyActive);
// The pen of a spot's shape, first rule that applies: selected red,
// highlighted (255,0,255), manually activated (0,255,255), each 3 pixels
// wide with set colours and 1 without; flag 0x100 dots the pen it has.
// Before them: inactive spots shown among all (0,160,60), unmarked spots
// (128,255,0) without set colours, flag 0x400 (0,200,255).
SpotPen ChooseSpotPen(const Spot& spot, const SpotPenContext& context);

// The two lines of a vector's arrow head, in image units: from
// end - 5 u +- 3 (-u.y, u.x) to the end, u the unit vector of the line
// ((1, 1) for a line of length 0, as the diagonal).
struct ArrowHead {
    float leftX = 0, leftY = 0;
    float rightX = 0, rightY = 0;
};
ArrowHead ComputeArrowHead(float x0, float y0, float x1, float y1);

// The capital letter of a superspot under "Show Simple Ids": the same for
// one superspot in every view while the program runs.
char SimpleIdLetter(int32_t superSpotId);
