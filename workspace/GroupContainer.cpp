/*
 * Keeps a row of group panels in step with the experiment's groups. A drop moves the group through
 * OperationManager first, and the panel follows only if that succeeds. A removal cuts the panel
 * off from its group, detaches the gels and then hands the group to the experiment. During a drag,
 * GiveDragFeedback turns the mouse position into markerX_, which OnPaint draws.
 */
#include "workspace/GroupContainer.h"

#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentView.h"
#include "core/gel/Gel.h"
#include "core/operation/OperationManager.h"
#include "gui/CommandIds.h"
#include "workspace/GroupPanel.h"

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/utils.h>

namespace {

constexpr int kSpacing = 4;

}  // namespace

GroupContainer::GroupContainer(wxWindow* parent, Experiment& experiment)
    : SelectableContainer(parent, 0, kRow, experiment.IsBuiltFromOthers(), "group"), experiment_(experiment)
{
    Bind(wxEVT_PAINT, &GroupContainer::OnPaint, this);
}

GroupPanel* GroupContainer::GetGroupPanel(int index) const { return dynamic_cast<GroupPanel*>(GetItem(index)); }

void GroupContainer::AddGroupPanel(GelGroup* group)
{
    if (group == nullptr)
        return;
    auto* panel = new GroupPanel(*this, *group);
    AddItem(*panel, false);
    // Takes every panel to be as wide as the new one. With four items and a width of 330, x is 2 *
    // 334 = 668; Scroll counts in scroll units, so at 10 pixels per unit it goes to 66. With a
    // single item x is negative and becomes 0.
    const int x = (GetCount() - 2) * (panel->GetSize().x + kSpacing);
    int unitX = 1;
    int unitY = 1;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    Scroll(unitX > 0 ? std::max(x, 0) / unitX : 0, 0);
}

void GroupContainer::MoveComponent(ComponentPanel& dragged, ComponentPanel& target)
{
    auto* source = dynamic_cast<GroupPanel*>(&dragged);
    auto* onto = dynamic_cast<GroupPanel*>(&target);
    if (!source || !onto || source == onto)
        return;
    wxBusyCursor busy;
    if (OperationManager::MoveGroup(source->GetGroup(), &onto->GetGroup())) {
        // The experiment's order changed: the panels follow it.
        MoveItem(*source, *onto);
        if (GetParent())
            GetParent()->Refresh(true);
    }
}

void GroupContainer::OnObjectRemoved(wxWindow& item, bool deleteObject)
{
    auto* panel = dynamic_cast<GroupPanel*>(&item);
    if (!panel)
        return;
    GelGroup* group = &panel->GetGroup();
    // The panel lets go before the gels are detached, so a RebuildGelPanels call arriving
    // meanwhile returns at once instead of reading a group that is being taken apart.
    panel->ForgetGroup();
    // Views and comparisons of its gels go before the gels do.
    for (int i = group->GetCount() - 1; i >= 0; --i)
        experiment_.DetachGel(*group->Item(i), false);
    experiment_.Remove(group, deleteObject);
}

bool GroupContainer::GiveDragFeedback(ComponentPanel* panel)
{
    // -1 stands for no marker: a null panel, a mouse above or below the row, or a mouse still over
    // the dragged panel. With panels 330 wide at 0, 334 and 668, dragging the third to x 400 marks
    // 333, left of the second; dragging the first to 400 marks 665, right of the second.
    int position = -1;
    const wxPoint mouse = ScreenToClient(wxGetMousePosition());
    if (panel != nullptr && mouse.y >= 0 && mouse.y < GetSize().y) {
        const wxRect dragged = panel->GetRect();
        if (mouse.x < dragged.x) {
            for (int i = GetCount() - 1; i >= 0; --i) {
                const wxRect rect = GetItem(i)->GetRect();
                if (rect.x < mouse.x) {
                    position = rect.x - 1;
                    break;
                }
            }
        } else if (mouse.x > dragged.x + dragged.width) {
            for (int i = 0; i < GetCount(); ++i) {
                const wxRect rect = GetItem(i)->GetRect();
                if (rect.x + rect.width > mouse.x) {
                    position = rect.x + rect.width + 1;
                    break;
                }
            }
        }
    }
    // Repaints only when the marker moves, so mouse movement within one panel costs no redraw.
    if (position != markerX_) {
        markerX_ = position;
        Refresh(false);
    }
    return false;
}

void GroupContainer::OnPaint(wxPaintEvent&)
{
    // The marker is painted, not inverted onto the screen: drawing through
    // cairo cannot invert pixels. Children cover their own areas; the
    // marker lies in the gaps between them.
    wxPaintDC dc(this);
    if (markerX_ < 0)
        return;
    dc.SetPen(*wxRED_PEN);
    const int height = GetClientSize().y;
    dc.DrawLine(markerX_ - 1, 0, markerX_ - 1, height);
    dc.DrawLine(markerX_, 0, markerX_, height);
}

bool CanAddGroup(const Experiment& experiment)
{
    // The operation asked about depends on the kind of experiment: one built from others gets its
    // groups by ADD_GROUP, any other by CREATE_GROUP.
    return experiment.IsOperationAllowed(experiment.IsBuiltFromOthers() ? OperationCode::ADD_GROUP
                                                                        : OperationCode::CREATE_GROUP);
}

void GroupContainer::FillContextMenu(wxMenu& menu)
{
    menu.Append(cmd::kAddNewGroup, "Add New Group", "");
    menu.Enable(cmd::kAddNewGroup, CanAddGroup(experiment_));
}
