#pragma once

class Gel;
class SuperSpot;
class wxWindow;

// What the overview page asks of the spot table on its "Spot Table" page:
// the spot table itself lives with the results windows, above this floor's
// charts and below the page; it implements this.
class SpotTableView {
public:
    virtual ~SpotTableView() = default;
    // The table's window, a page of the overview's chart book.
    virtual wxWindow* GetWindow() = 0;
    // Rebuilds the rows from the results table and repaints.
    virtual void RebuildTable() = 0;
    // The gel the user works on (its selected spots are emphasised).
    virtual void SetCurrentGel(Gel* gel) = 0;
    // Scrolls to the superspot's row (none: no row) for a spot event of
    // `reason`.
    virtual void ShowSuperSpot(SuperSpot* superSpot, int reason) = 0;
    // The display flag the change listener passes on; the table repaints.
    virtual void SetTableFlag(bool flag) = 0;
};
