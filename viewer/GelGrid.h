#pragma once

#include "gui/widgets/SelectableContainer.h"

class Gel;
class GelView;

// GelGrid: the grid of gel views of a page (the zoom view's "Grid" tab, the
// pair-match window): a selectable container whose items are gel views and
// whose selected state is each view's mark (GelView::SetActive), so that the
// marked views' gels are the page's selected gels. A click marks one view,
// Ctrl toggles, Shift marks the run from the anchor. Adding a view sends
// 1007 up the parents, removing one 1008. Laid out as a square grid that
// fills the window ("Fit on page") or in a fixed number of columns.
class GelGrid : public SelectableContainer {
public:
    explicit GelGrid(wxWindow* parent);

    GelView* GetView(int index) const;
    // Appends a view at the end (1007) and keeps it alive (ViewPanel):
    // its tools hide it while they exchange its windows.
    void AddComponent(GelView& view, Gel* gel);
    // Inserts a view at the front or the end (1007).
    void InsertView(GelView& view, bool atFront);
    // The selection rule for a click in the view.
    void OnComponentClicked(GelView& view, wxMouseEvent& event);
    // Removes (with 1008) every view of the gel.
    void RemoveGelViews(const Gel* gel);
    // Removes every view, last first; with `notify` each with 1008.
    void RemoveAll(bool notify);

    bool IsItemSelected(const wxWindow& item) const override;
    void SetItemSelected(wxWindow& item, bool selected) override;
};
