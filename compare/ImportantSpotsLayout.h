#pragma once

#include <span>
#include <vector>

// The geometry of the important-spots view, apart from any window: the two
// columns of slots left and right of the picture, the part of the overlay
// image the zoomed picture shows, and the two bars of one slot. Pixels
// throughout; rectangles are (x, y, width, height).

struct SpotsRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const SpotsRect&, const SpotsRect&) = default;
};

// Slots of `slots` per column in a view of width x height whose picture
// (or gel tabs) is `tabsWidth` wide: each slot (W - tw - 39) / 2 wide and
// (H - 10 slots - 10) / slots high (rounded), 10 pixels apart, the left
// column 10 pixels from the left edge, the right one 10 from the right.
struct SlotGeometry {
    int viewWidth = 0;
    int slotWidth = 0;
    int slotHeight = 0;

    // Slot j (from 0) of the left (right = false) or right column, for a
    // view drawn with its top-left corner at (x, y).
    SpotsRect Slot(bool right, int j, int x = 0, int y = 0) const;
};
SlotGeometry ComputeSlotGeometry(int width, int height, int tabsWidth, int slots);

// The zoomed picture's region: centred under the top band, as wide as the
// gel tabs, from y 64 to 32 pixels above the bottom.
SpotsRect PictureRegion(int width, int height, int tabsWidth);

struct SpotPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// The part of a source image (sourceWidth x sourceHeight) around the given
// spots: their bounding box widened by a fifth of its extent on each side
// (140 % of it), a zero extent taken as 1/20 of the image centred on the
// spots; a box starting before 0 is moved to 0 and shrunk by twice the
// excess, about its centre. Without spots, the whole image.
SpotsRect ComputeSourceBox(std::span<const SpotPoint> spots, int sourceWidth, int sourceHeight);

// The source box fitted into the picture region at one scale K (the smaller
// of the two ratios): where the region has room to spare, the box grows
// about its centre to fill it; a grown box that starts before 0 is moved to
// 0 and shrunk by twice the excess, and the region shrinks about its centre
// to match.
struct FittedPicture {
    SpotsRect box;
    SpotsRect region;
    double scale = 1.0;

    // Where an image point lands in the picture.
    int ColumnOf(double x) const;
    int RowOf(double y) const;
};
FittedPicture FitSourceBox(const SpotsRect& box, const SpotsRect& region);

// The bar of one gel in a slot (g 0 for gel A on the left half, 1 for gel B)
// for an intensity on the common scale (the largest intensity shown), with
// t the height of a text line: the bar stands on the name box, its height
// the intensity times (slot height - 3t) / scale, rounded. A common scale
// of 0 or less (every shown intensity 0) gives no bar.
struct SlotBar {
    bool drawn = false;
    SpotsRect bar;      // the raised bar; its height may be 0
    SpotsRect nameBox;  // the raised box with the gel's name
    int barLeft = 0;    // xg: the left edge of the gel's half
};
SlotBar ComputeSlotBar(const SpotsRect& slot, int textHeight, int gel, double intensity, double scale);

// The heights of the four scale lines of a slot, bottom first.
std::vector<int> SlotScaleLines(const SpotsRect& slot, int textHeight);

// Entries handed to the columns: every taken entry fills the left column up
// to `slots`, then the right one; the rest is dropped. Both columns are
// padded with -1 to `slots`.
struct SlotColumns {
    std::vector<int> left;
    std::vector<int> right;
};
SlotColumns SplitIntoColumns(std::span<const int> taken, int slots);

// The columns of the zoomed picture by position: the entries (indexes into
// `points`; an entry without a spot on gel A has no point) sorted by x with
// those without a point last, the first ceil(n / 2) to the left column and
// the rest to the right, each column sorted by y (again those without a
// point last), padded with -1 to `slots`.
struct SlotEntryPoint {
    int entry = -1;
    bool hasPoint = false;
    SpotPoint point;
};
SlotColumns ColumnsByPosition(std::span<const SlotEntryPoint> entries, int slots);
