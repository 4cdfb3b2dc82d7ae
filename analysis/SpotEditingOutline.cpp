#include "analysis/SpotEditingOutline.h"

#include <cmath>
#include <cstddef>

namespace spotediting {

double EnclosedArea(const EditablePolygon& polygon)
{
    const auto& p = polygon.outline.points;
    if (p.size() < 3)
        return 0.0;
    // Shoelace over the edges, the closing edge included whether or not the
    // last point repeats the first.
    double twice = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const OutlinePoint& a = p[i];
        const OutlinePoint& b = p[(i + 1) % p.size()];
        twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return std::fabs(twice) * 0.5;
}

bool IsEditableOutline(const EditablePolygon& polygon)
{
    const auto& p = polygon.outline.points;
    int corners = 0;
    for (std::size_t i = 0; i < p.size() && corners < 3; ++i) {
        bool seen = false;
        for (std::size_t j = 0; j < i && !seen; ++j)
            seen = p[j] == p[i];
        corners += seen ? 0 : 1;
    }
    return corners >= 3 && EnclosedArea(polygon) > 0.0;
}

}  // namespace spotediting
