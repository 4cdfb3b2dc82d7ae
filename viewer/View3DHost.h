#pragma once

#include "gui/CommandIds.h"

#include <wx/gdicmn.h>

class Gel;
class GelViewHost;
class ViewSet;
class wxMouseEvent;

// View3DHost: what a 3-D view needs of the gel view that holds it and of
// that view's set (GelView and GelViewSet answer through it): the shared
// exaggeration and rotation, the view options of the View menu, the set's
// navigation and cross hair, and the gel view's own services.
class View3DHost {
public:
    // Check items of the View menu that the 3-D view reads.
    static constexpr int kShowCrossHair = cmd::kShowCrossHair;
    static constexpr int kAnimate3D = cmd::kAnimate3DViews;
    static constexpr int kSynchronize3D = cmd::kSynchronize3DViews;
    static constexpr int kTransparent3D = cmd::kShowTransparent3D;
    static constexpr int kShowSpots = cmd::kShowSpots;
    static constexpr int kShowOnlyActiveSpots = cmd::kShowOnlyActiveSpots;
    static constexpr int kShowSpotOutlines = cmd::kShowSpotOutlines;
    // The command the 3-D view posts to its parent when it has flattened.
    static constexpr int k3DClosed = 95;

    virtual ~View3DHost() = default;

    // The view set's 3-D exaggeration factor; scaling clamps it there.
    virtual float GetExaggeration() = 0;
    virtual void ScaleExaggeration(float factor) = 0;
    // The set whose zoom, centre and cross hair the 3-D view moves.
    virtual ViewSet& GetViewSet() = 0;
    // Gives the rotation (x, y, z, w of a unit quaternion) to every open 3-D
    // view of the set.
    virtual void Set3DRotation(double x, double y, double z, double w) = 0;
    // 0 no labels, 1 identifiers, 2 simple identifiers.
    virtual int GetSpotIdMode() = 0;
    // False after a toggle by a right click on the 3-D tool: no animation.
    virtual bool MayAnimate3D() = 0;
    virtual bool IsChecked(int id) = 0;
    // "Show Cross Hair" or "Edit Reference Marker" is checked.
    virtual bool IsPointerTracking() = 0;

    // Image pixel under a client point of the gel view's image canvas.
    virtual wxPoint ClientToImage(const wxPoint& client) = 0;
    // A left press in the 3-D view, passed on as a click on the view.
    virtual void ShowStatus(wxMouseEvent& event) = 0;
    // The window the gel view reports to (status texts, the exaggeration
    // controls); may be null.
    virtual GelViewHost* GetGelViewHost() = 0;
};
