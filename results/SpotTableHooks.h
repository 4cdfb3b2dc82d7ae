#pragma once

#include <functional>

#include <wx/gdicmn.h>

class AnalysisSetList;
class Experiment;
class Gel;
class SuperSpot;
class wxKeyEvent;
class wxWindow;

// What the spot table asks of the windows around it, which live on higher
// floors: the experiment page's gel views, its charts, the reference
// groups dialog and the metadata panel. An empty hook does nothing.
struct SpotTableHooks {
    // The charts that show the table's superspots (after every rebuild).
    std::function<void()> updateCharts;
    // The modal "Reference Groups" dialog for the list, placed from the
    // screen point; true when the user confirmed it.
    std::function<bool(wxWindow* parent, AnalysisSetList& list, wxPoint screenPoint)> showReferenceGroups;
};

// The gel views of the experiment page: centre on a superspot, take a key
// typed in the table, redraw after a selection change.
class SpotTableViews {
public:
    virtual ~SpotTableViews() = default;
    virtual void CenterViewsOn(SuperSpot* superSpot, Gel* gel) = 0;
    virtual void ForwardKey(wxKeyEvent& event) = 0;
    virtual void RedrawViews() = 0;
};

// Process-wide: opens the metadata panel on a superspot ("Metadata..." of
// the table's popup); the application installs it at start-up.
using SuperSpotMetadataOpener = std::function<void(SuperSpot& superSpot, Experiment* experiment)>;
SuperSpotMetadataOpener SetSuperSpotMetadataOpener(SuperSpotMetadataOpener opener);
const SuperSpotMetadataOpener& GetSuperSpotMetadataOpener();
