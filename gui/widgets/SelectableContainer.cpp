/*
 * Keeps an ordered array of item windows in step with the base container's layout and turns clicks
 * into selection changes. Clicks, closes and drags of component panels end in ClickItem,
 * RemoveItem and MoveItem, which do nothing for a window outside the array. The selected state
 * lives in the items and is reached through IsItemSelected and SetItemSelected; only the anchor is
 * stored here. AddItem and RemoveItem finish by sending a command to the parent, a step DetachItem
 * leaves out.
 */
#include "gui/widgets/SelectableContainer.h"

#include "gui/widgets/ClickSelection.h"

#include <wx/utils.h>

SelectableContainer::SelectableContainer(wxWindow* parent, int kind, Mode mode, bool withPlaceholder,
                                         const wxString& placeholderCaption)
    : ComponentContainer(parent, kind, mode, withPlaceholder, placeholderCaption)
{
}

wxWindow* SelectableContainer::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return items_[static_cast<std::size_t>(index)];
}

int SelectableContainer::IndexOf(const wxWindow* item) const
{
    for (int i = GetCount() - 1; i >= 0; --i) {
        if (items_[static_cast<std::size_t>(i)] == item)
            return i;
    }
    return -1;
}

// An item that is not a ComponentPanel reads as unselected, and SetItemSelected ignores it, so a
// class with other items must override both.
bool SelectableContainer::IsItemSelected(const wxWindow& item) const
{
    const auto* panel = dynamic_cast<const ComponentPanel*>(&item);
    return panel != nullptr && panel->HasSelection();
}

void SelectableContainer::SetItemSelected(wxWindow& item, bool selected)
{
    if (auto* panel = dynamic_cast<ComponentPanel*>(&item))
        panel->OnClick(selected);
}

void SelectableContainer::SetSelected(bool selected)
{
    for (int i = GetCount() - 1; i >= 0; --i)
        SetItemSelected(*items_[static_cast<std::size_t>(i)], selected);
}

bool SelectableContainer::HasSelection() const
{
    if (items_.empty())
        return false;
    for (const wxWindow* item : items_) {
        if (!IsItemSelected(*item))
            return false;
    }
    return true;
}

void SelectableContainer::ClickItem(wxWindow& item, bool ctrl, bool shift)
{
    if (IndexOf(&item) < 0)
        return;
    if (!ctrl) {
        // The container's own deselect-all command: after this container it
        // goes on up the window parents, so that the containers that hold
        // this one (the groups around a group's gels) deselect theirs too.
        wxCommandEvent deselect(wxEVT_MENU, component_ids::kDeselectAll);
        deselect.SetEventObject(this);
        GetEventHandler()->ProcessEvent(deselect);
    }
    // Looked up again because the handlers of the deselect command have run in between and may
    // have changed the array.
    const int index = IndexOf(&item);
    if (index < 0)
        return;
    // Taken after the deselect command, so without Ctrl the click rule starts from whatever that
    // command left selected.
    std::vector<bool> selected;
    selected.reserve(items_.size());
    for (const wxWindow* each : items_)
        selected.push_back(IsItemSelected(*each));
    ApplyClickSelection(selected, anchor_, index, ctrl, shift);
    // Only the items whose state changes are told: telling a panel refreshes
    // its content.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // The state is read afresh here and compared with the wanted one.
        if (IsItemSelected(*items_[i]) != selected[i])
            SetItemSelected(*items_[i], selected[i]);
    }
}

void SelectableContainer::OnComponentClick(ComponentPanel& panel, wxMouseEvent& event)
{
    ClickItem(panel, event.ControlDown(), event.ShiftDown());
}

void SelectableContainer::OnCloseComponent(ComponentPanel& panel, bool deleteObject)
{
    RemoveItem(panel, deleteObject);
}

void SelectableContainer::MoveComponent(ComponentPanel& dragged, ComponentPanel& target)
{
    MoveItem(dragged, target);
}

void SelectableContainer::AddItem(wxWindow& item, bool atFront)
{
    if (atFront)
        items_.insert(items_.begin(), &item);
    else
        items_.push_back(&item);
    AddComponent(item, atFront);
    NotifyParent(container_ids::kComponentsAdded);
}

void SelectableContainer::RemoveItem(wxWindow& item, bool deleteObject)
{
    const int index = IndexOf(&item);
    if (index < 0)
        return;
    wxBusyCursor busy;
    // The item leaves the array before the layout, so GetCount and IndexOf no longer include it
    // while RemoveComponent runs.
    items_.erase(items_.begin() + index);
    RemoveComponent(item);
    OnObjectRemoved(item, deleteObject);
    NotifyParent(container_ids::kComponentsRemoved);
}

void SelectableContainer::DetachItem(wxWindow& item)
{
    const int index = IndexOf(&item);
    if (index < 0)
        return;
    items_.erase(items_.begin() + index);
    RemoveComponent(item);
}

void SelectableContainer::DetachAll()
{
    // Each pass erases the last item from the array, which is what ends the loop.
    while (!items_.empty())
        DetachItem(*items_.back());
}

void SelectableContainer::MoveItem(wxWindow& source, wxWindow& target)
{
    const int from = IndexOf(&source);
    const int to = IndexOf(&target);
    if (from < 0 || to < 0 || from == to)
        return;
    items_.erase(items_.begin() + from);
    // `to` is not adjusted after the erase, so the source ends at the target's old index. With A,
    // B, C, D, moving A onto C gives B, C, A, D, and moving D onto B gives A, D, B, C.
    items_.insert(items_.begin() + to, &source);
    OnObjectMoved(source, from, to);
    Relayout(true);
}

void SelectableContainer::NotifyParent(int id) { container_ids::NotifyParentOf(*this, id); }

void container_ids::NotifyParentOf(wxWindow& source, int id)
{
    wxWindow* parent = source.GetParent();
    if (!parent)
        return;
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(&source);
    // Processing starts at the parent, so handlers bound on the source itself do not see the
    // command; as a command event it then climbs the window parents until one handles it.
    parent->GetEventHandler()->ProcessEvent(event);
}
