#pragma once

class Gel;
class GelViewSet;
class SuperSpot;
class wxKeyEvent;

// What the group charts (bar charts, group scatter plot, regulation factors
// window) need of the zoom view beside them: the zoom view sits on a higher
// floor and implements this.
class ChartZoomView {
public:
    virtual ~ChartZoomView() = default;
    // Marks the views of the gel as the current ones.
    virtual void ActivateComponent(const Gel* gel) = 0;
    // Centres every view on the superspot's spot on the gel.
    virtual void CenterViewsOn(SuperSpot* superSpot, Gel* gel) = 0;
    // A key the chart does not use goes to the active gel view.
    virtual void ForwardKey(wxKeyEvent& event) = 0;
    // The views kept in step, which charts redraw after a selection.
    virtual GelViewSet& GetViewSet() = 0;
};
