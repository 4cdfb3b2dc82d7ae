#pragma once

#include "gui/widgets/ComponentContainer.h"

#include <vector>

// Command ids that travel up the window parents to the experiment window
// when what a container shows changed: something was added, or removed.
namespace container_ids {
inline constexpr int kComponentsAdded = 1007;
inline constexpr int kComponentsRemoved = 1008;

// Sends the command `id` from `source` into its parent, from where it
// travels up to the experiment window; nothing without a parent.
void NotifyParentOf(wxWindow& source, int id);
}  // namespace container_ids

// SelectableContainer: a component container that keeps its items in an
// ordered array and selects them by mouse (ApplyClickSelection: a plain
// click selects one item, Ctrl toggles, Shift selects the run from the
// anchor). Items are windows: component panels by default, whose selected
// state is their HasSelection / OnClick; a derived class with other items
// (gel views) overrides the two item-state hooks.
//
// Adding an item sends command 1007 into the parent, removing one 1008, so
// that the experiment window updates what it compares. A derived class that
// keeps objects behind its items (groups, gels) follows moves and removals
// through OnObjectMoved / OnObjectRemoved.
class SelectableContainer : public ComponentContainer {
public:
    SelectableContainer(wxWindow* parent, int kind, Mode mode, bool withPlaceholder,
                        const wxString& placeholderCaption);

    // ComponentContainer
    int GetCount() const override { return static_cast<int>(items_.size()); }
    wxWindow* GetItem(int index) const override;
    // Sets the selected state of every item.
    void SetSelected(bool selected) override;
    // True when there is an item and every item is selected.
    bool HasSelection() const override;
    void OnComponentClick(ComponentPanel& panel, wxMouseEvent& event) override;
    void OnCloseComponent(ComponentPanel& panel, bool deleteObject) override;
    void MoveComponent(ComponentPanel& dragged, ComponentPanel& target) override;

    // Inserts the item at the front or the end, in the array and the
    // layout, then sends 1007 into the parent.
    void AddItem(wxWindow& item, bool atFront);
    // Takes the item out of the array and the layout and destroys it, takes
    // its object out (OnObjectRemoved), then sends 1008 into the parent.
    // Nothing when the item is not in the array.
    virtual void RemoveItem(wxWindow& item, bool deleteObject);
    // Out of the array and the layout, destroyed, no notice and no object
    // change.
    void DetachItem(wxWindow& item);
    // DetachItem for every item, last first.
    void DetachAll();
    // Moves the source item to the target's index (taken before the move);
    // nothing when either is not an item or both are the same.
    void MoveItem(wxWindow& source, wxWindow& target);
    // The selection rule of a click on the item with these modifiers; without
    // Ctrl the deselect-all command (1000) goes through this container and
    // its parents first.
    void ClickItem(wxWindow& item, bool ctrl, bool shift);

    // Searched from the last item; -1 when absent.
    int IndexOf(const wxWindow* item) const;
    int GetAnchor() const { return anchor_; }
    const std::vector<wxWindow*>& Items() const { return items_; }

    virtual bool IsItemSelected(const wxWindow& item) const;
    virtual void SetItemSelected(wxWindow& item, bool selected);

protected:
    // Sends the menu command `id` into the parent window, from where it
    // travels up to the experiment window.
    void NotifyParent(int id);
    // The item moved from index `from` to `to`.
    virtual void OnObjectMoved(wxWindow& /*item*/, int /*from*/, int /*to*/) {}
    // The item left the container through RemoveItem.
    virtual void OnObjectRemoved(wxWindow& /*item*/, bool /*deleteObject*/) {}

private:
    std::vector<wxWindow*> items_;
    int anchor_ = 0;
};
