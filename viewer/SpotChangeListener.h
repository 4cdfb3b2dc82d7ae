#pragma once

class Gel;
class Spot;
class SuperSpot;

// SpotChangeListener: how views, tables and charts report spot selections
// and edits to the page that coordinates them. Callers hold a non-owning
// pointer that may be null and never delete the listener.
class SpotChangeListener {
public:
    // Why OnSpotEvent was called.
    enum Reason {
        // A plain click or a rubber band in a gel view, a plain click in the
        // bar charts.
        kSpotClicked = 123,
        // A click with Shift or Ctrl in the bar charts.
        kSpotClickedWithModifier = 124,
        // A selection in the group scatter plot: the page redraws its views
        // instead of repainting the plot.
        kScatterPlotSelection = 999,
    };

    virtual ~SpotChangeListener() = default;

    // The gel the user works on changed.
    virtual void OnCurrentGelChanged(Gel* gel) = 0;
    // The user selected or clicked a spot or superspot; any of the three
    // may be null.
    virtual void OnSpotEvent(SuperSpot* superSpot, Spot* spot, Gel* gel, int reason) = 0;
    // Spots or their classes changed: charts and tables that show them are to
    // be recomputed and repainted.
    virtual void RefreshCharts() = 0;
    // A display flag for the spot table.
    virtual void SetTableFlag(bool flag) = 0;
};
