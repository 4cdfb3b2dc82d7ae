/*
 * Fills a tree with the gels of an experiment and lets the user pick one. Gel items carry a
 * pointer to their gel as item data, while the root and group items carry none, and that
 * difference decides what can be selected. The choice is kept in the tree's selected_, set by the
 * constructor, a selection change or a double click, and the dialog reads it from there.
 */
#include "export/GelSelectionDialog.h"

#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "gui/MessageBox.h"

#include <wx/sizer.h>

namespace {

// The tree control owns this object and deletes it with its item, but the Gel is only pointed to
// and must outlive the tree's use of it.
class GelItemData : public wxTreeItemData {
public:
    explicit GelItemData(Gel* gel) : gel_(gel) {}
    Gel* GetGel() const { return gel_; }

private:
    Gel* gel_;
};

}  // namespace

GelSelectionTree::GelSelectionTree(wxWindow* parent, Experiment& experiment, Gel* current)
    : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(300, 300), wxTR_HAS_BUTTONS | wxTR_SINGLE)
{
    const wxTreeItemId root = AddRoot(wxString::FromUTF8(experiment.Name()));
    wxTreeItemId currentItem;
    // A group that cannot be loaded shows no gels; the manager has reported why.
    static_cast<void>(experiment.EnsureGroupsLoaded());
    for (int g = 0; g < experiment.GetCount(); ++g) {
        GelGroup* group = experiment.Item(g);
        if (group == nullptr)
            continue;
        const wxTreeItemId groupItem = AppendItem(root, wxString::FromUTF8(group->Name()));
        for (int i = 0; i < group->GetCount(); ++i) {
            Gel* gel = group->Item(i);
            if (gel == nullptr)
                continue;
            const wxTreeItemId item =
                AppendItem(groupItem, wxString::FromUTF8(gel->GetName()), -1, -1, new GelItemData(gel));
            if (gel == current)
                currentItem = item;
        }
        Expand(groupItem);
    }
    Expand(root);
    Bind(wxEVT_TREE_SEL_CHANGED, &GelSelectionTree::OnSelChanged, this);
    Bind(wxEVT_TREE_SEL_CHANGING, &GelSelectionTree::OnSelChanging, this);
    Bind(wxEVT_LEFT_DCLICK, &GelSelectionTree::OnLeftDoubleClick, this);
    // A current gel that is null or not found in a group leaves nothing chosen, so OK then shows
    // the message until a gel is picked.
    if (currentItem.IsOk()) {
        selected_ = current;
        SelectItem(currentItem);
    }
}

Gel* GelSelectionTree::GelOf(const wxTreeItemId& item) const
{
    if (!item.IsOk())
        return nullptr;
    const auto* data = dynamic_cast<const GelItemData*>(GetItemData(item));
    return data ? data->GetGel() : nullptr;
}

wxTreeItemId GelSelectionTree::FindGelItem(const Gel* gel) const
{
    std::vector<wxTreeItemId> pending{GetRootItem()};
    while (!pending.empty()) {
        const wxTreeItemId item = pending.back();
        pending.pop_back();
        if (!item.IsOk())
            continue;
        // The root and the groups yield null from GelOf, so without the second test a search for
        // null would return the root.
        if (GelOf(item) == gel && gel != nullptr)
            return item;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie))
            pending.push_back(child);
    }
    return {};
}

void GelSelectionTree::OnSelChanged(wxTreeEvent& event)
{
    if (Gel* gel = GelOf(event.GetItem()))
        selected_ = gel;
}

void GelSelectionTree::OnSelChanging(wxTreeEvent& event)
{
    // Groups and the root are not gels.
    if (GelOf(event.GetItem()) == nullptr)
        event.Veto();
}

void GelSelectionTree::OnLeftDoubleClick(wxMouseEvent& event)
{
    int flags = 0;
    Gel* gel = GelOf(HitTest(event.GetPosition(), flags));
    if (gel == nullptr) {
        // Away from a gel the tree keeps its own handling, such as opening or closing a group.
        event.Skip();
        return;
    }
    selected_ = gel;
    // EndModal is valid only while the dialog is shown modally; otherwise the double click just
    // records the gel.
    if (auto* dialog = dynamic_cast<wxDialog*>(wxGetTopLevelParent(this)); dialog && dialog->IsModal())
        dialog->EndModal(wxID_OK);
}

GelSelectionDialog::GelSelectionDialog(Experiment& experiment, Gel* current, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Select Gel", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    tree_ = new GelSelectionTree(this, experiment, current);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(tree_, 1, wxEXPAND | wxALL, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    Centre(wxBOTH);
    Bind(wxEVT_BUTTON, &GelSelectionDialog::OnOk, this, wxID_OK);
}

// The event is not skipped, so the default handling of OK does not run and the dialog stays open
// after the message.
void GelSelectionDialog::OnOk(wxCommandEvent&)
{
    if (tree_->GetSelectedGel() != nullptr)
        EndModal(wxID_OK);
    else
        ShowMessageBox("No gel selected.", kProductName, wxOK | wxICON_INFORMATION, this);
}
