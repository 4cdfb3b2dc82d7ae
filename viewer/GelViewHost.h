#pragma once

#include <wx/string.h>

class Gel;
class ImageView;
class wxMouseEvent;

// GelViewHost: how a view reports to the window that created it (the zoom
// view, the pair-match window, ...). Views hold a non-owning pointer that may
// be null, and then report nothing.
class GelViewHost {
public:
    virtual ~GelViewHost() = default;

    // A status text for the view: the zoom ("Zoom factor: 150%"), spot and
    // position read-outs.
    virtual void SetStatusText(const wxString& text) = 0;
    // The description of the view's gel with its spot counts as they are
    // now. A host that keeps its status line current remembers which gel
    // it describes; by default the description is just a status text.
    virtual void ShowGelDescription(Gel& gel);
    // A right-button press in a view's canvas (or a left press on its
    // toolbar): the host may select or activate the view before the view's
    // own handling goes on.
    virtual void OnViewClicked(ImageView& view, wxMouseEvent& event) = 0;
    // Shows or hides the host's 3-D exaggeration controls (3-D views shown or
    // hidden).
    virtual void UpdateExaggerationControls() = 0;
    // Shows the view set's current exaggeration in the host's controls.
    virtual void ShowExaggeration() = 0;
};
