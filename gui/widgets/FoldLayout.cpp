/*
 * Plain integer arithmetic on section sizes, with no state and no window calls; the height a
 * section takes must agree between stacking and toggling, or sections below a toggled one drift
 * from where new ones are appended.
 */
#include "gui/widgets/FoldLayout.h"

#include <algorithm>

namespace fold_layout {

int TopOfNextSection(const std::vector<Section>& sections)
{
    int y = kGap;
    for (const Section& s : sections)
        y += s.expanded ? s.height + 2 * kGap : kFoldedHeight;
    return y;
}

int ToggleShift(int height, bool nowExpanded)
{
    // A section 100 high takes 106 open and 16 folded, so folding shifts by -90 and unfolding by
    // +90.
    const int d = kFoldedHeight - 2 * kGap - height;
    return nowExpanded ? -d : d;
}

int CentredLeft(int panelWidth, int sectionWidth)
{
    const int half = (panelWidth - sectionWidth - kMargin) / 2;
    return half < 1 ? kMargin : kMargin + half;
}

Size ContentSize(const std::vector<Section>& sections)
{
    Size size;
    for (const Section& s : sections) {
        if (!s.expanded)
            continue;
        size.width = std::max(size.width, s.width);
        size.height += s.height + 2 * kGap;
    }
    return size;
}

Size ScrollArea(const std::vector<Section>& sections)
{
    Size size;
    for (const Section& s : sections) {
        size.width = std::max(size.width, s.width);
        size.height += s.height + 2 * kGap;
    }
    size.width += kMargin;
    return size;
}

}  // namespace fold_layout
