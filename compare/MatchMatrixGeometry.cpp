/*
 * Turns mouse positions into cells, and gel groups and match counts into the sizes, places and
 * colours of the grid. The functions hold no state of their own: hit tests read the sizes and
 * scroll offsets in the struct, the rest work on their arguments. Integer division rounds down
 * throughout, so each divisor is guarded or kept above zero by its caller.
 */
#include "compare/MatchMatrixGeometry.h"

#include <algorithm>
#include <cstdlib>

int MatchMatrixGeometry::ColumnAt(int x) const
{
    // Tested without scrollX because the header stays put while the cells scroll under it. With
    // cellWidth 20 and scrollX 40, x = 30 gives 0, while x = 35 gives (35 + 40 - 12) / 20 = 3.
    if (x - kMargin < cellWidth || cellWidth <= 0)
        return 0;
    return std::clamp((x + scrollX - kMargin) / cellWidth, 0, columns);
}

int MatchMatrixGeometry::RowAt(int y) const
{
    if (y - kMargin < cellHeight || cellHeight <= 0)
        return 0;
    return std::clamp((y + scrollY - kMargin) / cellHeight, 0, rows);
}

bool MatchMatrixGeometry::NearVerticalSeparator(int x) const
{
    // The separator does not scroll either. With cellWidth 20 it lies at 29, and x from 25 to 33
    // counts as near.
    return std::abs(x - (cellWidth + kStrip)) < 5;
}

bool MatchMatrixGeometry::NearHorizontalSeparator(int y) const
{
    return std::abs(y - (cellHeight + kStrip)) < 5;
}

int FittedCellSize(int client, int count, bool& fixed)
{
    // For 212 pixels, 9 cells give 200 / 10 = 20; 99 cells give 2, which is raised to 4. `fixed`
    // is left as it was when the cells fit, so the caller must initialise it.
    int size = (client - MatchMatrixGeometry::kMargin) / (count + 1);
    if (size < MatchMatrixGeometry::kMinimumCell) {
        size = MatchMatrixGeometry::kMinimumCell;
        fixed = true;
    }
    return size;
}

std::optional<RgbColour> MatchCellColour(bool matched, int primary, int secondary, int hand, int maxCount)
{
    if (!matched)
        return std::nullopt;
    if (maxCount < 1)
        return RgbColour{255, 255, 255};
    // A count of 3 with a maximum of 12 gives 3 * 255 / 12 = 63. Clamping keeps the result within
    // a byte.
    const auto channel = [maxCount](int count) {
        return static_cast<std::uint8_t>(std::clamp(count, 0, maxCount) * 255 / maxCount);
    };
    return RgbColour{channel(secondary), channel(primary), channel(hand)};
}

std::vector<Gel*> LayOutMatrixAxis(const std::vector<MatrixAxisGroup>& groups, int groupIndex, bool compact)
{
    std::vector<Gel*> gels;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // Group indexes start at 1; one past the last group leaves the axis empty.
        if (groupIndex != 0 && static_cast<int>(g) + 1 != groupIndex)
            continue;
        if (!compact && groups[g].averageToCome)
            gels.push_back(nullptr);
        gels.insert(gels.end(), groups[g].gels.begin(), groups[g].gels.end());
    }
    return gels;
}

MatrixRect FitThumbnail(const MatrixRect& cell, int imageWidth, int imageHeight)
{
    if (imageWidth <= 0 || imageHeight <= 0 || cell.width <= 0 || cell.height <= 0)
        return {cell.x, cell.y, 0, 0};
    // Compare cell.width / cell.height with imageWidth / imageHeight without
    // a division.
    const long long widthByHeight = static_cast<long long>(cell.width) * imageHeight;
    // A 200 x 200 image in a 100 x 50 cell compares 20000 with 10000: the cell is too wide, so the
    // width becomes 10000 / 200 = 50 and the left edge moves in by 25. The 64-bit products cannot
    // overflow, and a very thin image keeps at least one pixel.
    const long long heightByWidth = static_cast<long long>(cell.height) * imageWidth;
    int width = cell.width;
    int height = cell.height;
    if (widthByHeight > heightByWidth)
        width = static_cast<int>(std::max<long long>(1, heightByWidth / imageHeight));
    else
        height = static_cast<int>(std::max<long long>(1, widthByHeight / imageWidth));
    return {cell.x + (cell.width - width) / 2, cell.y + (cell.height - height) / 2, width, height};
}
