#pragma once

#include "compare/ChartZoomView.h"
#include "viewer/GelViewHost.h"
#include "viewer/GelViewSet.h"

#include <vector>

#include <wx/bookctrl.h>
#include <wx/panel.h>

class Core;
class Experiment;
class ExperimentPanel;
class Gel;
class GelComparison;
class GelGrid;
class GelTableBook;
class GelView;
class SpotChangeListener;
class SuperSpot;
class wxChoice;
class wxNotebook;
class wxSlider;
class wxSplitterWindow;
class wxStaticText;

// ZoomViewPanel: the "Experiment" page of the experiment window: an inner
// notebook whose "Overview" page is the experiment panel with the group and
// gel panels, and, while gels are taken into the zoom view, a "Grid" of gel
// views and a "Tab" book with one gel view per page. Above the tabs sit the
// grid's column choice ("Grid" page only) and the 3-D exaggeration slider
// (only while a 3-D view is open on the shown page). All views belong to one
// GelViewSet, so they zoom, scroll and draw in step; every gel shown has one
// view in the grid and one page in the book, in the same order.
// The group charts reach it as their ChartZoomView (ActivateComponent,
// CenterViewsOn, ForwardKey, GetViewSet).
class ZoomViewPanel : public wxPanel, public GelViewHost, public ChartZoomView {
public:
    ZoomViewPanel(wxWindow* parent, wxWindowID id, Experiment& experiment, long style);
    ~ZoomViewPanel() override;

    ExperimentPanel& GetExperimentPanel() const { return *overview_; }
    wxNotebook& GetInnerNotebook() const { return *notebook_; }
    wxChoice& GetColumnChoice() const { return *columns_; }
    wxSlider& GetExaggerationSlider() const { return *slider_; }
    wxStaticText& GetExaggerationLabel() const { return *label_; }

    GelViewSet& GetViewSet() { return viewSet_; }
    // Made with the first gel taken in; null before.
    GelGrid* GetGrid() const { return grid_; }
    GelTableBook* GetTableBook() const { return book_; }

    // Adds a view of the gel to the grid and a page of it to the tab book,
    // both bound to the comparison.
    void AddGel(Gel* gel, GelComparison* comparison);
    // Removes every view of the gel from both.
    void RemoveGel(const Gel* gel);
    void RemoveAll();
    // Deletes the "Grid" and "Tab" pages with their views (the overview is
    // shown); the window that closes calls it while still on screen.
    void DestroyViewPages();
    // Selects page n of the inner notebook when it has more than n pages.
    void SelectNotebookPage(int n);
    // Appends the gel of every grid view, in grid order.
    void CollectGels(std::vector<Gel*>& gels) const;
    bool IsExperimentPanelShown() const;
    // Marks the views of the gel as the current ones (and shows its page in
    // the tab book).
    void ActivateComponent(const Gel* gel);
    void CenterViewsOn(SuperSpot* superSpot, Gel* gel);
    void SetChangeListener(SpotChangeListener* listener);
    // Hands a key press from another window to the active view.
    void ForwardKey(wxKeyEvent& event);
    GelView* GetActiveView() const { return activeView_; }
    // The two views of one gel go; `source` is one of them.
    void RemoveView(wxWindow* source);

    // The status line's subject: shows the gel's description with its spot
    // counts as they are now (empty for none) and remembers the gel.
    void DescribeGel(Gel* gel);
    // True when `shown` is the description this panel put on the status line
    // last: the line still describes that gel, maybe with counts that changed.
    bool ShowsGelDescription(const wxString& shown) const;
    // Describes the remembered gel again, as it is now; false when none was
    // described or the experiment no longer has it.
    bool DescribeGelAgain();

    // At least the height its notebook and every page of it need (the tab
    // rows, a gel view's tool bar and scroll bars): the overview's splitter
    // never gives it less.
    wxSize GetMinSize() const override;

    // GelViewHost
    void SetStatusText(const wxString& text) override;
    void ShowGelDescription(Gel& gel) override;
    void OnViewClicked(ImageView& view, wxMouseEvent& event) override;
    void UpdateExaggerationControls() override;
    void ShowExaggeration() override;

private:
    void OnColumnsChoice(wxCommandEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnExaggerationSlider(wxScrollEvent& event);
    void OnComponentsChanged(wxCommandEvent& event);
    void OnRemoveView(wxCommandEvent& event);
    // Makes the grid and the book as the "Grid" and "Tab" pages.
    void EnsureViewPages();
    // True when a 3-D view is open on the shown page.
    bool Has3DViewOnShownPage() const;

    Core* core_;
    Experiment& experiment_;
    GelViewSet viewSet_;
    wxSplitterWindow* splitter_ = nullptr;
    wxNotebook* notebook_ = nullptr;
    ExperimentPanel* overview_ = nullptr;
    GelGrid* grid_ = nullptr;
    GelTableBook* book_ = nullptr;
    GelView* activeView_ = nullptr;
    wxChoice* columns_ = nullptr;
    wxStaticText* label_ = nullptr;
    wxSlider* slider_ = nullptr;
    // The gel the status line describes, by its keys (a reload makes new gel
    // objects), and the text shown for it; group -1: none.
    int describedGroup_ = -1;
    int describedGel_ = -1;
    wxString describedText_;
};
