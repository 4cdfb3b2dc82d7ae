/*
 * Keeps gel views as the items of a selectable container. The selection is not stored here: the
 * two overrides read and write each view's own active flag, which the base's click rule then works
 * on.
 */
#include "viewer/GelGrid.h"

#include "viewer/GelView.h"

GelGrid::GelGrid(wxWindow* parent) : SelectableContainer(parent, 0, kGrid, false, wxString()) {}

GelView* GelGrid::GetView(int index) const { return dynamic_cast<GelView*>(GetItem(index)); }

void GelGrid::AddComponent(GelView& view, Gel*)
{
    InsertView(view, false);
    view.SetKeepAlive(true);
}

void GelGrid::InsertView(GelView& view, bool atFront) { AddItem(view, atFront); }

void GelGrid::OnComponentClicked(GelView& view, wxMouseEvent& event)
{
    ClickItem(view, event.ControlDown(), event.ShiftDown());
}

void GelGrid::RemoveGelViews(const Gel* gel)
{
    // Counting down keeps the indexes still to be visited valid when an item drops out.
    for (int i = GetCount() - 1; i >= 0; --i) {
        GelView* view = GetView(i);
        if (view && view->GetGel() == gel)
            RemoveItem(*view, false);
    }
}

void GelGrid::RemoveAll(bool notify)
{
    for (int i = GetCount() - 1; i >= 0; --i) {
        if (notify)
            RemoveItem(*GetItem(i), false);
        else
            DetachItem(*GetItem(i));
    }
}

bool GelGrid::IsItemSelected(const wxWindow& item) const
{
    const auto* view = dynamic_cast<const GelView*>(&item);
    // A window that is not a gel view counts as unselected, and SetItemSelected ignores it.
    return view && view->IsActive();
}

void GelGrid::SetItemSelected(wxWindow& item, bool selected)
{
    if (auto* view = dynamic_cast<GelView*>(&item))
        view->SetActive(selected);
}
