/*
 * Adds image files to a group as gels and turns drags of gel panels into moves within the
 * experiment. Both kinds of drop let OperationManager change the gels first and touch the windows
 * only if it agreed; AfterMove then refreshes the groups and queues a rebuild of their panels.
 * While a drag is under way, GiveDragFeedback keeps the height of a marker line in markerY_, and
 * OnPaint draws it.
 */
#include "workspace/GelPanelList.h"

#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentView.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/operation/OperationManager.h"
#include "gui/CommandIds.h"
#include "gui/ListMessageDialog.h"
#include "workspace/GelPanel.h"
#include "workspace/GroupContainer.h"
#include "workspace/GroupPanel.h"
#include "workspace/PanelTexts.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/weakref.h>

namespace {

// What the file dialog remembers while the program runs.
struct ImageFileChoice {
    wxString folder;
    // An index into the entries of kImageFileFilter; 0 is the first, all loadable images.
    int filter = 0;
};

ImageFileChoice& LastImageFileChoice()
{
    // One object for all lists, so the folder chosen for one group is offered for the next one
    // too.
    static ImageFileChoice choice;
    return choice;
}

// Pairs of a description and its patterns, split by "|". The remembered filter is a position in
// this order, so 2 means the linear image files.
const char* const kImageFileFilter =
    "Loadable image files (*.tif,*.jpg,*.png,*.1sc,*.gsc,*.inf,*.pcb,*.tsr,*.gel)|"
    "*.tif;*.jpg;*.png;*.1sc;*.gsc;*.inf;*.pcb;*.gel;*.tsr|"
    "Marvello scan files (*.1sc,*.gsc)|*.1sc;*.gsc|"
    "Linear image files (*.tif,*.jpg,*.png)|*.tif;*.jpg;*.png|"
    "FLA-series scanner files (*.inf,*pcb)|*.inf;*.pcb|"
    "Typhoon-series scanner files (*.tsr,*.gel)|*.gel;*.tsr|"
    "Files (*.*)|*.*";

}  // namespace

GelPanelList::GelPanelList(GroupPanel& owner, GelGroup& group)
    : SelectableContainer(&owner, 0, kColumn, false, wxString()), owner_(owner), group_(group)
{
    Bind(wxEVT_PAINT, &GelPanelList::OnPaint, this);
}

// Null also for an item that is not a gel panel.
GelPanel* GelPanelList::GetGelPanel(int index) const { return dynamic_cast<GelPanel*>(GetItem(index)); }

void GelPanelList::AddImageFiles()
{
    ImageFileChoice& last = LastImageFileChoice();
    wxFileDialog dialog(this, "Select image file", last.folder, wxString(), kImageFileFilter,
                        wxFD_OPEN | wxFD_MULTIPLE);
    dialog.SetFilterIndex(last.filter);
    // Cancelling leaves the remembered folder and filter as they were.
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxArrayString paths;
    dialog.GetPaths(paths);
    if (paths.empty())
        return;
    last.folder = wxFileName(paths[0]).GetPath();
    last.filter = dialog.GetFilterIndex();
    std::vector<std::string> files;
    for (const wxString& path : paths)
        files.push_back(path.utf8_string());
    AddImageFilesChosen(files);
}

void GelPanelList::AddImageFilesChosen(const std::vector<std::string>& paths)
{
    // A file that cannot become a gel (a typing error in the dialog, a file
    // that is no image) is not added: the gel would be stored with an image
    // of 0 x 0 pixels. The user is told which files and why.
    std::vector<std::pair<std::string, std::string>> refused;
    {
        // The cursor's block ends before the message about refused files opens, so the user does
        // not answer it under a busy pointer.
        wxBusyCursor busy;
        // Hidden until all files are through, so no state in between is drawn.
        Hide();
        for (const std::string& file : paths) {
            if (const std::optional<std::string> problem = GelImageFileProblem(file)) {
                refused.emplace_back(file, *problem);
                // A refused file does not stop the others: if the second of three is refused, the
                // first and third are still added.
                continue;
            }
            // Null when the operation was refused or failed, which it has
            // told; an image that could not be copied into the experiment's
            // folder has been told about too ("Cannot save gel: ..."), and
            // its gel reads the chosen file, which loads.
            static_cast<void>(group_.AddGelForFile(file));
        }
        Show();
        // Once for all the files, and not once per gel.
        owner_.RebuildGelPanels();
    }
    if (!refused.empty())
        ShowListMessage(this, UnaddedImagesMessage(refused));
}

void GelPanelList::AcceptComponent(ComponentPanel& panel)
{
    auto* dragged = dynamic_cast<GelPanel*>(&panel);
    if (!dragged || !dragged->GetGel())
        return;
    wxBusyCursor busy;
    // No target gel is named here, unlike in MoveComponent. The panel itself is not moved by hand
    // either: the rebuild queued by AfterMove makes it appear in this list.
    if (OperationManager::MoveGels(group_, {dragged->GetGel()}, nullptr))
        AfterMove();
}

void GelPanelList::MoveComponent(ComponentPanel& dragged, ComponentPanel& target)
{
    auto* source = dynamic_cast<GelPanel*>(&dragged);
    auto* onto = dynamic_cast<GelPanel*>(&target);
    if (!source || !onto || source == onto || !source->GetGel() || !onto->GetGel())
        return;
    wxBusyCursor busy;
    // The gels move first. If that is refused, the panels keep their order and still match the
    // group.
    if (OperationManager::MoveGels(group_, {source->GetGel()}, onto->GetGel())) {
        MoveItem(*source, *onto);
        AfterMove();
    }
}

void GelPanelList::AfterMove()
{
    // The parent is the group panel, and its parent the container of all groups.
    wxWindow* groups = GetParent() ? GetParent()->GetParent() : nullptr;
    if (groups)
        groups->Refresh(true);
    // The group has to belong to an experiment here, as the pointer is not tested.
    if (ExperimentView* view = group_.GetExperiment()->View())
        view->ReloadStatistics();
    // Several panels may move in one drop: the panels are rebuilt once the
    // drop has been handled.
    if (auto* container = dynamic_cast<GroupContainer*>(groups)) {
        // The container may be destroyed before the queued call runs, hence the weak reference.
        // This list is not captured, because the rebuild must not depend on it still being there.
        container->CallAfter([weak = wxWeakRef<GroupContainer>(container)] {
            if (!weak)
                return;
            // All groups are rebuilt, since the one that gave up the gel has changed as well as
            // the one that took it.
            for (int i = 0; i < weak->GetCount(); ++i) {
                if (GroupPanel* panel = weak->GetGroupPanel(i))
                    panel->RebuildGelPanels();
            }
        });
    }
}

void GelPanelList::OnObjectRemoved(wxWindow& item, bool deleteObject)
{
    auto* panel = dynamic_cast<GelPanel*>(&item);
    // A panel that has already forgotten its gel, as after a successful close, leaves the group
    // alone, so a deleted gel is not removed again.
    if (panel && panel->GetGel())
        group_.Remove(panel->GetGel(), deleteObject);
}

bool GelPanelList::GiveDragFeedback(ComponentPanel* panel)
{
    // -1 means no marker. It stays so without a panel, with the pointer left or right of the list,
    // or level with the dragged panel itself, where a drop would change nothing.
    int position = -1;
    const wxPoint mouse = ScreenToClient(wxGetMousePosition());
    if (panel != nullptr && mouse.x >= 0 && mouse.x < GetSize().x) {
        const wxRect dragged = panel->GetRect();
        if (mouse.y < dragged.y) {
            // Above the dragged panel the marker goes to the top edge of the panel under the
            // pointer, searched from the bottom up. With panels 100 high at 0, 100 and 200,
            // dragging the third to 130 passes over 200 and stops at 100.
            for (int i = GetCount() - 1; i >= 0; --i) {
                const wxRect rect = GetItem(i)->GetRect();
                if (rect.y < mouse.y) {
                    position = rect.y;
                    break;
                }
            }
        } else if (mouse.y > dragged.y + dragged.height) {
            // Below it the marker goes to the bottom edge, searched from the top down. Dragging
            // the first of the same panels to 130 passes over the bottom edge at 100 and stops at
            // 200.
            for (int i = 0; i < GetCount(); ++i) {
                const wxRect rect = GetItem(i)->GetRect();
                if (rect.y + rect.height > mouse.y) {
                    position = rect.y + rect.height;
                    break;
                }
            }
        }
    }
    // Repainted only when the marker moves, appears or goes.
    if (position != markerY_) {
        markerY_ = position;
        Refresh(false);
    }
    return false;
}

void GelPanelList::OnPaint(wxPaintEvent&)
{
    // Painted, not inverted: cairo cannot invert pixels.
    wxPaintDC dc(this);
    // The paint DC is created even when there is nothing to draw, because wxWidgets needs one in a
    // paint handler to mark the area as painted.
    if (markerY_ < 0)
        return;
    dc.SetPen(*wxRED_PEN);
    const int width = GetClientSize().x;
    // Two lines make the marker two pixels thick: at 100 it covers the rows 99 and 100.
    dc.DrawLine(0, markerY_ - 1, width, markerY_ - 1);
    dc.DrawLine(0, markerY_, width, markerY_);
}

bool CanAddGels(const GelGroup& group)
{
    const Experiment* experiment = group.GetExperiment();
    // A group without an experiment cannot take gels.
    return experiment != nullptr && experiment->IsOperationAllowed(OperationCode::ADD_GEL);
}

void GelPanelList::FillContextMenu(wxMenu& menu)
{
    menu.Append(cmd::kAddNewImages, "Add new gels", "");
    // The entry stays visible but greyed when adding is not allowed.
    menu.Enable(cmd::kAddNewImages, CanAddGels(group_));
}
