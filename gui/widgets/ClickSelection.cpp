/*
 * Applies one click to a row of selection flags in place, with an anchor carried over between
 * calls.
 */
#include "gui/widgets/ClickSelection.h"

#include <algorithm>

void ApplyClickSelection(std::vector<bool>& selected, int& anchor, int index, bool ctrl, bool shift)
{
    const int count = static_cast<int>(selected.size());
    if (index < 0 || index >= count)
        return;
    if (!ctrl)
        std::fill(selected.begin(), selected.end(), false);
    if (!shift) {
        selected[static_cast<std::size_t>(index)] = !selected[static_cast<std::size_t>(index)];
        anchor = index;
        return;
    }
    if (anchor < 0 || anchor >= count)
        anchor = 0;
    // The anchor itself stays, so a later Shift click pivots on it: anchor 4 and index 2 select 2
    // to 4.
    for (int i = std::min(index, anchor); i <= std::max(index, anchor); ++i)
        selected[static_cast<std::size_t>(i)] = true;
}
