#pragma once

#include <vector>

// How a mouse click changes the selection of an ordered row of items (the
// panels of a container, the views of a grid). `selected` holds one flag per
// item; `anchor` is the index range selections start from.
//
// - Without Ctrl every item is first deselected.
// - Without Shift the clicked item's flag is toggled and it becomes the
//   anchor.
// - With Shift an anchor outside the row becomes 0, and every item from the
//   clicked one to the anchor, both included, is selected.
//
// So a plain click selects one item, Ctrl toggles one, Shift selects the run
// from the anchor, and Ctrl+Shift adds that run. An index outside the row
// changes nothing.
void ApplyClickSelection(std::vector<bool>& selected, int& anchor, int index, bool ctrl, bool shift);
