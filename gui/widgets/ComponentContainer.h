#pragma once

#include "gui/widgets/ComponentPanel.h"

#include <wx/scrolwin.h>

class wxMenu;
class wxStaticBox;

class ComponentPlaceholder;

// A scrolled window that lays component panels out as one row, one column
// or a grid, optionally followed by a placeholder that invites the user to
// load a new component. The derived class owns the list of its panels (the
// hooks GetCount and GetItem); it adds a panel to that list before calling
// AddComponent and takes it out before RemoveComponent.
//
// Row mode scrolls horizontally, column mode and a grid with a fixed column
// count vertically, one pixel per scroll unit; a grid without a column count
// fits its ceil(sqrt(n)) columns into the window and does not scroll.
class ComponentContainer : public wxScrolledWindow {
public:
    // The modes equal the GUI library's orientations.
    enum Mode { kRow = wxHORIZONTAL, kColumn = wxVERTICAL, kGrid = wxBOTH };

    ComponentContainer(wxWindow* parent, int kind, Mode mode, bool withPlaceholder,
                       const wxString& placeholderCaption);

    // Hooks.
    virtual int GetCount() const = 0;
    virtual wxWindow* GetItem(int index) const = 0;
    virtual void SetSelected(bool selected) = 0;
    virtual bool HasSelection() const = 0;
    virtual void OnComponentClick(ComponentPanel& panel, wxMouseEvent& event) = 0;
    virtual void OnCloseComponent(ComponentPanel& panel, bool flag) = 0;
    virtual void OnResized();
    // A panel dropped into one of this container's panels.
    virtual void AcceptComponent(ComponentPanel& panel);
    // A panel of this container dropped on another of its panels.
    virtual void MoveComponent(ComponentPanel& dragged, ComponentPanel& target);
    // True when the container has set the drag cursor itself.
    virtual bool GiveDragFeedback(ComponentPanel* panel);
    virtual void FillContextMenu(wxMenu& menu);

    // Grids always get a new sizer; rows and columns only with `rebuild`.
    void Relayout(bool rebuild);
    // A fixed column count for grid mode (0: square grid).
    void SetColumns(int count);
    void AddComponent(wxWindow& window, bool atFront);
    // Takes the window out of the layout and hides it at once; it is
    // destroyed from the event loop, since the request usually comes from
    // one of its own buttons whose handler is still running.
    void RemoveComponent(wxWindow& window);

    bool Layout() override;

    int GetKind() const { return kind_; }
    Mode GetMode() const { return mode_; }
    int GetColumns() const { return columns_; }
    ComponentPlaceholder* GetPlaceholder() const { return placeholder_; }

private:
    void OnSizeEvent(wxSizeEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnDeselectAll(wxCommandEvent& event);

    int kind_;
    Mode mode_;
    int columns_ = 0;
    ComponentPlaceholder* placeholder_ = nullptr;
    bool inLayout_ = false;

    wxDECLARE_EVENT_TABLE();
};

// The last item of a row or column: a group box "Press right mouse to load
// a new <caption>" whose context menu is its container's.
class ComponentPlaceholder : public ComponentPanel {
public:
    ComponentPlaceholder(ComponentContainer& container, const wxString& caption);

    void FillContextMenu(wxMenu& menu) override;
    wxStaticBox* GetGroupBox() const { return box_; }

private:
    ComponentContainer& owner_;
    wxStaticBox* box_;
};
