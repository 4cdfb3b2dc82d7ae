#pragma once

class Gel;
class PairMatch;

// ExperimentView: what the model tells the window that shows an experiment.
// The window sets itself as the experiment's view when it opens and clears it
// when it closes; the model calls these only while a view is set. Every
// notice has an empty default, so a view overrides only what it shows.
class ExperimentView {
public:
    virtual ~ExperimentView() = default;

    // A gel changed or is about to go away; with `all`, everything changed.
    virtual void OnObjectChanged(Gel* /*gel*/, bool /*all*/) {}
    // The overview's gel views must be drawn again.
    virtual void RefreshGelViews() {}
    // The set of gels compared on the spot picker page must be rebuilt from
    // the gels the window shows.
    virtual void OpenSpotPicker() {}
    // One match changed or is about to be deleted (null: some match).
    virtual void OnMatchChanged(PairMatch* /*match*/) {}
    // All matches changed.
    virtual void OnMatchesReset() {}
};
