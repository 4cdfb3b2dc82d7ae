/*
 * Shows one gel group as a coloured panel around a column of gel panels. The constructor builds
 * only the frame; RebuildGelPanels fills it, copying name, colour and annotation from the group
 * and then refreshing the gel panels or replacing them all. Edits travel the other way, through
 * the group's setters. After ForgetGroup, the forgotten_ flag stops rebuilding, editing, closing
 * and collecting before they touch the group.
 */
#include "workspace/GroupPanel.h"

#include "core/experiment/Core.h"
#include "core/base/ProgressScope.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentView.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/gel/GelLists.h"
#include "core/helpers/ColourModels.h"
#include "core/journal/OperationCodes.h"
#include "core/operation/OperationManager.h"
#include "gui/CommandIds.h"
#include "gui/MessageBox.h"
#include "gui/StatusDialogScope.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/results/CellColour.h"
#include "workspace/GelPanel.h"
#include "workspace/GelPanelList.h"
#include "workspace/GroupContainer.h"
#include "workspace/PanelTexts.h"
#include "metadata/MetadataPanelDialog.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/tglbtn.h>

namespace {

constexpr int kAddFromPicker = 1061;
constexpr int kGroupEntity = 3;
constexpr double kBodyLightness = 0.95;
// Borders of the gel list and of its panels, both sides.
constexpr int kGelPanelMargin = 12;
const char* const kGroupHint = "Type the group description here...";

wxColour ToWx(const RgbColour& colour) { return wxColour(colour.red, colour.green, colour.blue); }
RgbColour FromWx(const wxColour& colour) { return {colour.Red(), colour.Green(), colour.Blue()}; }

}  // namespace

GroupPanel::GroupPanel(GroupContainer& container, GelGroup& group)
    : ComponentPanel(&container, &container, &group, wxSize(kWidth, -1)), group_(&group)
{
    wxToggleButton* caption = MakeCaptionButton(this);
    SetCaptionButton(caption);
    gelList_ = new GelPanelList(*this, group);
    SetBackTextControl(new ComponentText(*this, wxString()));
    CreateCaptionBar(component_ids::kClose, component_ids::kFold, 0);

    const int height = caption->GetBestSize().y;
    // Carries the same command id as the "Add New Images" menu entry, so a single case in
    // OnCommand serves both.
    auto* add = new wxBitmapButton(this, cmd::kAddNewImages, wxArtProvider::GetBitmap(wxART_FILE_OPEN, wxART_BUTTON),
                                   wxDefaultPosition, wxSize(height - 1, height), wxBU_AUTODRAW,
                                   wxDefaultValidator, "button");
    add->SetToolTip("Add new gels");
    if (wxSizer* bar = caption->GetContainingSizer())
        bar->Insert(0, add);
    Layout();
}

void GroupPanel::SetColour(const wxColour& colour)
{
    wxToggleButton* caption = GetCaptionButton();
    // RebuildGelPanels calls this every time, and painting can ask for a rebuild: a Refresh for an
    // unchanged colour would bring on the next paint, and so on without end.
    if (!caption || caption->GetBackgroundColour() == colour)
        return;
    caption->SetBackgroundColour(colour);
    const wxColour body = ToWx(SetColourLightness(FromWx(colour), kBodyLightness));
    SetBackgroundColour(body);
    gelList_->SetBackgroundColour(body);
    // The text colour is chosen against the full caption colour, not against the light body tint.
    caption->SetForegroundColour(ToWx(TextColourOn(FromWx(colour))));
    Refresh();
}

void GroupPanel::RebuildGelPanels()
{
    if (forgotten_)
        return;
    GelGroup& group = *group_;
    group.EnsureLoaded();
    SetTitle(wxString::FromUTF8(group.Name()), false);
    SetColour(ToWx(GetGroupColour(&group)));
    SetBackText(group.Annotation().empty() ? wxString(kGroupHint) : wxString::FromUTF8(group.Annotation()));

    const int count = group.GetCount();
    // The panels are kept only if they show the same gels in the same order. For gels A, B, C and
    // panels A, C, B the counts agree but index 1 differs, so all panels are replaced.
    bool same = gelList_->GetCount() == count;
    for (int i = 0; same && i < count; ++i) {
        const GelPanel* panel = gelList_->GetGelPanel(i);
        same = panel && panel->GetGel() == group.Item(i);
    }
    if (same) {
        for (int i = 0; i < count; ++i)
            gelList_->GetGelPanel(i)->RefreshThumbnail(false);
        return;
    }
    // Painting asks for this while an operation yields; the gel panel that
    // runs the operation (deleting its gel) must outlive it: the panels
    // follow once it has ended.
    if (ProgressScope::Current() != nullptr)
        return;
    // Hidden while the gel panels are exchanged, so that a half-filled list is not drawn. The
    // container is laid out once at the end, when the new minimum width is known.
    Hide();
    gelList_->DetachAll();
    // Widest gel panel so far. A result of 340 gives a minimum width of 340 + 12 = 352; up to 318
    // the usual 330 stands.
    int widest = 0;
    for (int i = 0; i < count; ++i) {
        auto* panel = new GelPanel(*gelList_, *group.Item(i));
        gelList_->AddItem(*panel, false);
        widest = std::max(widest, panel->GetBestSize().x);
    }
    // The desktop's fonts may need more room than the panel's usual width:
    // the gel panels are never clipped.
    SetMinSize(wxSize(std::max(kWidth, widest + kGelPanelMargin), -1));
    Show();
    if (GetContainer())
        GetContainer()->Relayout(false);
}

void GroupPanel::RefreshContent() { RebuildGelPanels(); }

void GroupPanel::ForgetGroup()
{
    // group_ keeps its old value, because GetGroup returns a reference and has no way to say
    // "none". A method that may run after this point must therefore test forgotten_, not the
    // pointer.
    forgotten_ = true;
    for (int i = 0; i < gelList_->GetCount(); ++i) {
        if (GelPanel* panel = gelList_->GetGelPanel(i))
            panel->ForgetGel();
    }
}

void GroupPanel::ForgetGel(const Gel* gel)
{
    for (int i = 0; i < gelList_->GetCount(); ++i) {
        GelPanel* panel = gelList_->GetGelPanel(i);
        // The gel is compared by address only and never read here.
        if (panel && panel->GetGel() == gel)
            panel->ForgetGel();
    }
}

ComponentContainer* GroupPanel::GetChildContainer() const { return gelList_; }

void GroupPanel::OnBackTextChanged(const wxString& text)
{
    // The hint stands in for an empty annotation. Getting it back means that nothing was typed,
    // and storing it would turn it into the group's real description.
    if (forgotten_ || text == kGroupHint)
        return;
    group_->EnsureLoaded();
    const std::string annotation = text.utf8_string();
    // Compared first, so that an unchanged text stores nothing.
    if (annotation != group_->Annotation())
        static_cast<void>(group_->SetAnnotation(annotation));  // a refused store has told the user
}

void GroupPanel::OnEditCommand()
{
    if (forgotten_)
        return;
    Experiment& experiment = *group_->GetExperiment();
    SetDescriptionAnnotation("", "", "", kGroupEntity, group_->Id(), experiment.DatabaseId(), true,
                             experiment.IsReadOnly());
    ShowMetadataPanel(group_->Id(), experiment.DatabaseId(), kGroupEntity);
}

void GroupPanel::AskGroupName()
{
    if (forgotten_)
        return;
    TextInputDialog dialog("Please select the group name ...", wxString::FromUTF8(group_->Name()));
    if (dialog.ShowModal() != wxID_OK)
        return;
    if (!group_->SetName(dialog.GetValue().utf8_string(), true))
        return;
    // The title is read back from the group rather than from the dialog, so it shows the name the
    // group really holds.
    SetTitle(wxString::FromUTF8(group_->Name()), false);
    if (ExperimentView* view = group_->GetExperiment()->View())
        view->RefreshCharts();
}

// The remove command renames the group here; deletion goes through CanClose.
void GroupPanel::OnRemoveCommand() { AskGroupName(); }

// More than a query: when the user agrees, this deletes the group itself and returns whether that
// succeeded, so it must not be called just to find out. An empty group, or an experiment without a
// core, is deleted without a question.
bool GroupPanel::CanClose() const
{
    if (forgotten_)
        return false;
    Experiment& experiment = *group_->GetExperiment();
    Core* core = experiment.GetOwnerCore();
    if (gelList_->GetCount() > 0 && core &&
        !core->Ask("This group is not empty! Are you sure you want to delete it?", false, true))
        return false;
    StatusDialogScope scope(const_cast<GroupPanel*>(this));
    return OperationManager::DeleteGroup(*group_);
}

void GroupPanel::FillContextMenu(wxMenu& menu)
{
    menu.Append(component_ids::kEdit, "Edit Metadata", "");
    menu.AppendSeparator();
    menu.Append(cmd::kSetGroupName, "Set Group Name", "");
    menu.Append(cmd::kAddNewImages, "Add New Images", "");
    menu.Enable(cmd::kSetGroupName, !group_->GetExperiment()->IsReadOnly());
    menu.Enable(cmd::kAddNewImages, CanAddGels(*group_));
}

void GroupPanel::OnCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case cmd::kAddNewImages:
        gelList_->AddImageFiles();
        break;
    case kAddFromPicker:
        break;
    default:
        // Skip lets wxWidgets go on looking for a handler for commands this panel does not know.
        event.Skip();
        break;
    }
}

void GroupPanel::CollectSelectedGels(std::vector<Gel*>& gels) const
{
    if (forgotten_)
        return;
    // A panel can still hold a gel that has left the experiment, since a rebuild is put off while
    // an operation runs. Each panel's gel is therefore looked up by address in the experiment's
    // current list before it is handed out. The results are appended; what the caller already has
    // in the vector stays.
    const GelList all = CollectExperimentGels(*group_->GetExperiment());
    for (int i = 0; i < gelList_->GetCount(); ++i) {
        const GelPanel* panel = gelList_->GetGelPanel(i);
        if (!panel || !panel->IsSelected() || !panel->GetGel())
            continue;
        if (std::find(all.begin(), all.end(), panel->GetGel()) != all.end())
            gels.push_back(panel->GetGel());
    }
}

void GroupPanel::OnFold() { SyncExpanded(); }

void GroupPanel::SyncExpanded()
{
    for (int i = 0; i < gelList_->GetCount(); ++i) {
        // ToggleExpanded flips the state, so only panels that differ may be toggled. In an open
        // group with panels open, folded, open, just the second one changes.
        if (GelPanel* panel = gelList_->GetGelPanel(i); panel && panel->IsExpanded() != IsExpanded())
            panel->ToggleExpanded();
    }
}
