#pragma once

#include <string>
#include <vector>

class Gel;
class PairMatch;
class SuperSpot;

// ExperimentView: what the model and the pages tell the window that shows an
// experiment, and what they ask of it. The window sets itself as the
// experiment's view when it opens and clears it when it closes; callers use
// it only while a view is set. Every operation has an empty default, so a
// view overrides only what it shows.
class ExperimentView {
public:
    virtual ~ExperimentView() = default;

    // Shows the pair match on the Pair-Matches page; false when there is
    // none to show.
    virtual bool OpenPairMatch(PairMatch* /*match*/) { return false; }
    // A gel changed or is about to go away; with `all`, everything changed.
    virtual void OnObjectChanged(Gel* /*gel*/, bool /*all*/) {}
    // The experiment's name changed: the window's titles show the new one.
    virtual void ShowName() {}
    // The overview's gel views must be drawn again.
    virtual void RefreshGelViews() {}
    // The set of gels compared on the spot picker page must be rebuilt from
    // the gels the window shows.
    virtual void OpenSpotPicker() {}
    // One match changed or is about to be deleted (null: some match).
    virtual void OnMatchChanged(PairMatch* /*match*/) {}
    // All matches changed.
    virtual void OnMatchesReset() {}
    // The page that coordinates spot events passes the superspot on.
    virtual void OnSpotEvent(SuperSpot* /*superSpot*/) {}
    // The statistics of the gels included in the analysis are rebuilt.
    virtual void ReloadStatistics() {}
    // The charts and tables of the statistics are recomputed.
    virtual void RefreshCharts() {}
    // Shows a page: 17 "Experiment", 18 the zoom view's "Tab" page, 19
    // "Pair-Matches", 20 the spot picker, any other id a settings page.
    virtual void ShowPage(int /*id*/) {}
    // The gels the zoom view shows, in its order.
    virtual void GetZoomViewGels(std::vector<Gel*>& /*gels*/) {}
    // The gels the user selected in what the window shows.
    virtual void CollectSelectedGels(std::vector<Gel*>& /*gels*/) {}
    // The text of a section of the experiment's settings.
    virtual std::string GetSettingsText(int /*section*/) { return {}; }
    // The gels the window compares follow what it shows.
    virtual void UpdateComparison() {}
    // Adds views of the gel to the zoom view.
    virtual void AddToZoomView(Gel* /*gel*/) {}
    // Sets the include-in-analysis flag of each gel.
    virtual void SetGelsInAnalysis(const std::vector<Gel*>& /*gels*/, bool /*value*/) {}
    // AddToZoomView for each gel, in order; with `onlyNew` skipping gels the
    // zoom view shows already.
    virtual void TakeToZoomView(const std::vector<Gel*>& /*gels*/, bool /*onlyNew*/) {}
    // Everything the experiment holds is about to be freed and read again
    // (an undo, a reload of another state): the window lets go of the model
    // objects it shows, remembering what it showed by stored ids, and shows
    // that again once the experiment is reloaded.
    virtual void ReleaseContent() {}
    // An operation that could not be stored whole was taken back: the
    // window reads the experiment again (Experiment::ReloadStoredState) as
    // soon as no command runs, and shows it again.
    virtual void ReloadWhenIdle() {}
};
