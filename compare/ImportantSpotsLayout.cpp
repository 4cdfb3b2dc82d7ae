/*
 * Does the arithmetic for a view with two columns of slots around a picture, and decides which
 * entry goes into which slot. Nothing here keeps state: results are returned by value and feed the
 * next step. ComputeSlotGeometry fixes the slot size that Slot turns into rectangles, while
 * ComputeSourceBox picks the image part that FitSourceBox scales into a region. The resulting
 * FittedPicture then maps image points to pixels.
 */
#include "compare/ImportantSpotsLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Moves a span that starts before 0 to 0 and shrinks it by twice the
// excess, which keeps its centre.
void KeepInside(int& start, int& extent)
{
    if (start >= 0)
        return;
    const int excess = -start;
    start = 0;
    // A start of -10 with extent 100 becomes 0 and 80, the centre staying at 40. Once the excess
    // reaches half the extent the result is held at 1, and the centre is no longer kept.
    extent = std::max(extent - 2 * excess, 1);
}

void Pad(std::vector<int>& column, int slots)
{
    // Only lengthens: a column that already has more than `slots` entries stays as it is.
    if (static_cast<int>(column.size()) < slots)
        column.resize(static_cast<std::size_t>(slots), -1);
}

}  // namespace

SpotsRect SlotGeometry::Slot(bool right, int j, int x, int y) const
{
    const int sx = right ? x + viewWidth - slotWidth - 10 : x + 10;
    return {sx, y + 10 + j * (slotHeight + 10), slotWidth, slotHeight};
}

SlotGeometry ComputeSlotGeometry(int width, int height, int tabsWidth, int slots)
{
    SlotGeometry geometry;
    geometry.viewWidth = width;
    // The 40 is four gaps of 10, one on each side of both columns; the 1 rounds an odd remainder
    // up. Width 900 with tabs of 600 gives 130.
    geometry.slotWidth = static_cast<int>((width - tabsWidth - 40 + 1) * 0.5);
    // At least one slot, since n divides the height below.
    const int n = std::max(slots, 1);
    geometry.slotHeight = static_cast<int>(static_cast<double>(height - 10 * n - 10) / n + 0.5);
    return geometry;
}

SpotsRect PictureRegion(int width, int height, int tabsWidth)
{
    return {static_cast<int>((width - tabsWidth) * 0.5 - 2.5), 64, tabsWidth, height - 96};
}

SpotsRect ComputeSourceBox(std::span<const SpotPoint> spots, int sourceWidth, int sourceHeight)
{
    if (spots.empty())
        return {0, 0, sourceWidth, sourceHeight};
    int minX = std::numeric_limits<int>::max(), maxX = std::numeric_limits<int>::min();
    int minY = minX, maxY = maxX;
    for (const SpotPoint& spot : spots) {
        minX = std::min(minX, static_cast<int>(spot.x));
        maxX = std::max(maxX, static_cast<int>(spot.x));
        minY = std::min(minY, static_cast<int>(spot.y));
        maxY = std::max(maxY, static_cast<int>(spot.y));
    }
    const auto axis = [](int low, int high, int size, int& start, int& extent) {
        // Spots from 100 to 200 give start 80 and extent 140. A single spot at 500 in an image of
        // 1000 gives extent 50 from 475, then 70 from 465, still centred on 500.
        extent = high - low;
        if (extent == 0) {
            // One spot (or one row of them): a twentieth of the image around
            // it, so that the box is centred on the spot.
            extent = std::max(size / 20, 1);
            low -= extent / 2;
        }
        // Has to come before the extent is widened, as the margin is a fifth of the original
        // extent.
        start = low - extent / 5;
        extent = extent * 14 / 10;
        KeepInside(start, extent);
    };
    SpotsRect box;
    axis(minX, maxX, sourceWidth, box.x, box.width);
    axis(minY, maxY, sourceHeight, box.y, box.height);
    return box;
}

int FittedPicture::ColumnOf(double x) const { return static_cast<int>((x - box.x) * scale) + region.x; }
int FittedPicture::RowOf(double y) const { return static_cast<int>((y - box.y) * scale) + region.y; }

FittedPicture FitSourceBox(const SpotsRect& box, const SpotsRect& region)
{
    FittedPicture fit;
    fit.box = box;
    fit.region = region;
    // An empty box or region would lead to a division by zero or a useless scale, so both are
    // returned unchanged with scale 1.
    if (box.width <= 0 || box.height <= 0 || region.width <= 0 || region.height <= 0)
        return fit;
    // A 100 x 50 box in a 400 x 400 region gets scale 4; the height then has 200 pixels to spare
    // and the box grows by 50 rows.
    const double k = std::min(static_cast<double>(region.width) / box.width,
                              static_cast<double>(region.height) / box.height);
    fit.scale = k;
    // Grows one axis of the box to fill the region; where the grown box
    // would start before 0, the region gives up what the box lost.
    const auto grow = [k](int& start, int& extent, int& regionStart, int& regionExtent) {
        const double spare = regionExtent - k * extent;
        // The axis that set the scale ends here, its spare being zero apart from rounding.
        if (spare < 1.0)
            return;
        const int added = static_cast<int>(spare / k);
        start -= added / 2;
        extent += added;
        if (start < 0) {
            KeepInside(start, extent);
            // With scale 4, a grown box at -15 of extent 100 becomes 0 and 70, so a region of 400
            // shrinks to 280 and moves by 60. The move needs the old region extent, hence the
            // order.
            const int fitted = static_cast<int>(extent * k);
            regionStart += (regionExtent - fitted) / 2;
            regionExtent = fitted;
        }
    };
    grow(fit.box.x, fit.box.width, fit.region.x, fit.region.width);
    grow(fit.box.y, fit.box.height, fit.region.y, fit.region.height);
    return fit;
}

SlotBar ComputeSlotBar(const SpotsRect& slot, int textHeight, int gel, double intensity, double scale)
{
    SlotBar result;
    const int t = textHeight;
    result.barLeft = static_cast<int>(slot.x + 5.5 + gel * (slot.width - 10) * 0.5);
    const int barWidth = static_cast<int>((slot.width - 17) * 0.5);
    result.nameBox = {result.barLeft + 1, slot.y + slot.height - t - 5, barWidth, t + 2};
    // The name box is already set, so it can be drawn without a bar. The negated test also catches
    // a NaN scale.
    if (!(scale > 0.0))
        return result;
    // Slot height 193 and t 13 leave 154 pixels for the largest intensity; half of it gives a
    // height of 77 and a top 97 below the slot's.
    const double unit = (slot.height - 3 * t) / scale;
    const int height = static_cast<int>(intensity * unit + 0.5);
    const int top = static_cast<int>(slot.y + slot.height - 1.5 * t + 0.5 - height);
    result.bar = {result.barLeft + 1, top - 1, barWidth, std::max(height - 1, 0)};
    result.drawn = true;
    return result;
}

std::vector<int> SlotScaleLines(const SpotsRect& slot, int textHeight)
{
    std::vector<int> lines;
    const double bottom = slot.y + slot.height;
    // Uses the same base (1.5 t above the bottom) and full height as ComputeSlotBar, so the lines
    // mark 0, 1/4, 1/2 and 3/4 of the common scale.
    for (int i = 0; i < 4; ++i)
        lines.push_back(static_cast<int>(bottom - 1.5 * textHeight - i * (slot.height - 3.0 * textHeight) / 4.0));
    return lines;
}

SlotColumns SplitIntoColumns(std::span<const int> taken, int slots)
{
    SlotColumns columns;
    for (const int entry : taken) {
        if (static_cast<int>(columns.left.size()) < slots)
            columns.left.push_back(entry);
        else if (static_cast<int>(columns.right.size()) < slots)
            columns.right.push_back(entry);
    }
    Pad(columns.left, slots);
    Pad(columns.right, slots);
    return columns;
}

SlotColumns ColumnsByPosition(std::span<const SlotEntryPoint> entries, int slots)
{
    std::vector<SlotEntryPoint> sorted(entries.begin(), entries.end());
    const auto byX = [](const SlotEntryPoint& a, const SlotEntryPoint& b) {
        if (a.hasPoint != b.hasPoint)
            return a.hasPoint;
        // Two entries without a point compare as equal, which keeps the ordering valid and leaves
        // them in input order.
        return a.hasPoint && a.point.x < b.point.x;
    };
    const auto byY = [](const SlotEntryPoint& a, const SlotEntryPoint& b) {
        if (a.hasPoint != b.hasPoint)
            return a.hasPoint;
        return a.hasPoint && a.point.y < b.point.y;
    };
    std::stable_sort(sorted.begin(), sorted.end(), byX);
    // An odd count gives the extra entry to the left: five entries split into 3 and 2.
    const auto half = static_cast<std::ptrdiff_t>((sorted.size() + 1) / 2);
    std::stable_sort(sorted.begin(), sorted.begin() + half, byY);
    std::stable_sort(sorted.begin() + half, sorted.end(), byY);
    SlotColumns columns;
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(sorted.size()); ++i)
        (i < half ? columns.left : columns.right).push_back(sorted[static_cast<std::size_t>(i)].entry);
    Pad(columns.left, slots);
    Pad(columns.right, slots);
    return columns;
}
