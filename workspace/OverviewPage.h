#pragma once

#include "core/multimatch/GelComparison.h"
#include "viewer/SpotChangeListener.h"

#include <memory>
#include <vector>

#include <wx/splitter.h>

class Experiment;
class Gel;
class OverviewChartBook;
class ZoomViewPanel;

// OverviewPage: the "Experiment" page of the experiment window: the zoom
// view on top and, while gels are included in the analysis, the chart book
// of their statistics below it. It owns the statistics comparison (the
// included gels, in group order) and is the change listener of the gel
// views, the spot table and the charts. The sash keeps its place as a
// fraction of the page's height ("P1"), and never leaves either pane less
// than it needs (ZoomViewPanel and OverviewChartBook say how much).
class OverviewPage : public wxSplitterWindow, public SpotChangeListener {
public:
    OverviewPage(wxWindow* parent, wxWindowID id, Experiment& experiment);
    ~OverviewPage() override;

    ZoomViewPanel& GetZoomView() const { return *zoomView_; }
    OverviewChartBook& GetChartBook() const { return *chartBook_; }
    GelComparison& GetStatistics() { return *statistics_; }
    Experiment& GetExperiment() const { return experiment_; }

    // The included gels again; the chart book shown while there are any.
    void ReloadStatistics();
    // The gel goes: out of the statistics (the charts rebuilt), the zoom
    // view and the current gel.
    void RemoveGel(Gel* gel);
    // Every gel goes at once (the experiment is about to be freed): the
    // statistics and the charts hold none, the zoom view no view and
    // nothing is the current gel. The chart book stays where it is until
    // ReloadStatistics.
    void RemoveAllGels();
    // The single gel of the list becomes the current gel (none otherwise);
    // nothing while a long operation runs.
    void SetCurrentGel(const std::vector<Gel*>& gels);
    Gel* GetCurrentGel() const { return currentGel_; }
    // The group scatter plot when it is shown and marked current, else null.
    wxWindow* GetCurrentComponent();
    void ApplySashRatio();

    // SpotChangeListener
    void OnCurrentGelChanged(Gel* gel) override;
    void OnSpotEvent(SuperSpot* superSpot, Spot* spot, Gel* gel, int reason) override;
    void RefreshCharts() override;
    void SetTableFlag(bool flag) override;

private:
    void OnSize(wxSizeEvent& event);
    void OnSashChanging(wxSplitterEvent& event);
    void OnSashChanged(wxSplitterEvent& event);
    // Gel views came or went: the zoom view needs another height.
    void OnComponentsChanged(wxCommandEvent& event);

    Experiment& experiment_;
    std::unique_ptr<GelComparison> statistics_;
    ZoomViewPanel* zoomView_ = nullptr;
    OverviewChartBook* chartBook_ = nullptr;
    int lastSashPosition_ = 0;
    // Only a sash the user drags is stored: the splitter also reports the
    // moves it makes itself when the page is resized.
    bool userDragsSash_ = false;
    Gel* currentGel_ = nullptr;
};
