#include "viewer/PosterPages.h"

#include <algorithm>

namespace {

// Truncation toward zero, as the page arithmetic wants for negative
// positions left of or above the centred picture.
int Trunc(double v) { return static_cast<int>(v); }

}  // namespace

std::optional<PosterPlan> PlanPoster(int imageWidth, int imageHeight, int pageWidth, int pageHeight, int columns,
                                     int rows)
{
    if (imageWidth <= 0 || imageHeight <= 0 || pageWidth <= 0 || pageHeight <= 0 || columns <= 0 || rows <= 0)
        return std::nullopt;
    PosterPlan plan;
    plan.imageWidth = imageWidth;
    plan.imageHeight = imageHeight;
    plan.pageWidth = pageWidth;
    plan.pageHeight = pageHeight;
    plan.columns = columns;
    plan.rows = rows;
    const double posterWidth = static_cast<double>(pageWidth) * columns;
    const double posterHeight = static_cast<double>(pageHeight) * rows;
    plan.scale = std::min(posterWidth / imageWidth, posterHeight / imageHeight);
    plan.outWidth = Trunc(plan.scale * imageWidth + 0.5);
    plan.outHeight = Trunc(plan.scale * imageHeight + 0.5);
    plan.marginX = static_cast<int>((static_cast<long long>(pageWidth) * columns - plan.outWidth) / 2);
    plan.marginY = static_cast<int>((static_cast<long long>(pageHeight) * rows - plan.outHeight) / 2);
    return plan;
}

PosterPagePart PosterPageAt(const PosterPlan& plan, int row, int column)
{
    PosterPagePart part;
    if (plan.scale <= 0 || row < 0 || column < 0 || row >= plan.rows || column >= plan.columns)
        return part;
    const double s = plan.scale;
    const double left = static_cast<double>(column) * plan.pageWidth;
    const double top = static_cast<double>(row) * plan.pageHeight;
    int x0 = Trunc((left - plan.marginX) / s);
    int x1 = Trunc((left + plan.pageWidth - plan.marginX) / s);
    int y0 = Trunc((top - plan.marginY) / s);
    int y1 = Trunc((top + plan.pageHeight - plan.marginY) / s);
    if (x1 < 0 || y1 < 0 || x0 >= plan.imageWidth || y0 >= plan.imageHeight)
        return part;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, plan.imageWidth);
    y1 = std::min(y1, plan.imageHeight);
    if (x1 <= x0 || y1 <= y0)
        return part;
    part.empty = false;
    part.srcX = x0;
    part.srcY = y0;
    part.srcWidth = x1 - x0;
    part.srcHeight = y1 - y0;
    part.destX = std::max(0, Trunc(x0 * s + plan.marginX - left));
    part.destY = std::max(0, Trunc(y0 * s + plan.marginY - top));
    part.destWidth = Trunc(part.srcWidth * s);
    part.destHeight = Trunc(part.srcHeight * s);
    part.overlayX = Trunc(x0 * s);
    part.overlayY = Trunc(y0 * s);
    return part;
}

int PosterPrintTextSize(const PosterPlan& plan, int fontSize)
{
    if (plan.rows <= 0)
        return 0;
    return Trunc(2.0 * fontSize * plan.scale / plan.rows + 0.5);
}
