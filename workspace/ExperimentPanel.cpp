/*
 * Builds an experiment's page around a container of group panels and turns its menu commands into
 * changes to the experiment. The experiment holds the groups and gels; the panels only follow it,
 * so after a change they are rebuilt or refreshed by walking from the container to the group
 * panels and on to their gel panels. AddGels passes the wizard's results to AddGelFiles, which
 * creates the gels, stores them in one operation and takes them out again when that fails. Before
 * a gel or the groups are freed, the matching forget method has to run, because the panels point
 * to them.
 */
#include "workspace/ExperimentPanel.h"

#include "core/experiment/Core.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentAttributes.h"
#include "core/experiment/ExperimentView.h"
#include "core/experiment/GelGroup.h"
#include "core/experiment/GroupRows.h"
#include "core/gel/Gel.h"
#include "core/operation/OperationManager.h"
#include "gui/CommandIds.h"
#include "gui/MessageBox.h"
#include "gui/StatusDialogScope.h"
#include "model/metadata/MetadataRegistry.h"
#include "workspace/GelGroupChooserDialog.h"
#include "workspace/GelPanel.h"
#include "workspace/GelPanelList.h"
#include "workspace/GroupContainer.h"
#include "workspace/GroupPanel.h"
#include "workspace/ImageLoadingWizard.h"
#include "workspace/PanelTexts.h"
#include "metadata/MetadataPanelDialog.h"

#include <algorithm>

#include <wx/menu.h>
#include <wx/tglbtn.h>

namespace {

constexpr int kShowHideId = 1010;
constexpr int kExperimentEntity = 2;
// The constructor shows this text and OnBackTextChanged recognises it by exact comparison, so both
// have to use the same constant.
const char* const kExperimentHint = "Type the experiment description here...";
const wxColour kCaptionColour(240, 240, 240);
const wxColour kPanelColour(180, 180, 180);

}  // namespace

ExperimentPanel::ExperimentPanel(wxWindow* parent, Experiment& experiment)
    : ComponentPanel(parent, nullptr, &experiment, wxSize(0, 400)), experiment_(experiment)
{
    wxToggleButton* caption = MakeCaptionButton(this);
    caption->SetBackgroundColour(kCaptionColour);
    SetCaptionButton(caption);
    groupContainer_ = new GroupContainer(this, experiment);
    // The attributes are read on the next line, so the experiment has to be loaded by then.
    experiment.EnsureLoaded();
    const std::string& description = experiment.Attributes().Annotation();
    SetBackTextControl(
        new ComponentText(*this, description.empty() ? wxString(kExperimentHint) : wxString::FromUTF8(description)));
    SetBackgroundColour(kPanelColour);
    groupContainer_->SetBackgroundColour(kPanelColour);
    UpdateTitle();
    CreateCaptionBar(0, 0, 0);
}

void ExperimentPanel::UpdateTitle()
{
    SetTitle(wxString::FromUTF8(ExperimentCaption(experiment_.Name(), experiment_.DatabaseId(), experiment_.ShowIds())),
             true);
}

ComponentContainer* ExperimentPanel::GetChildContainer() const { return groupContainer_; }

void ExperimentPanel::RebuildGroupPanels()
{
    const int count = experiment_.GetCount();
    // Panels match when their number is right and each one shows the very group object at its
    // index. With groups A, B, C and panels A, C, B the counts agree, but index 1 differs, so all
    // panels are made anew. An empty slot counts as a difference too.
    bool same = groupContainer_->GetCount() == count;
    for (int i = 0; same && i < count; ++i) {
        const GroupPanel* panel = groupContainer_->GetGroupPanel(i);
        same = panel && &panel->GetGroup() == experiment_.Item(i);
    }
    if (same)
        return;
    groupContainer_->DetachAll();
    for (int i = 0; i < count; ++i)
        groupContainer_->AddItem(*new GroupPanel(*groupContainer_, *experiment_.Item(i)), false);
}

void ExperimentPanel::RefreshGelPanels()
{
    for (int g = 0; g < groupContainer_->GetCount(); ++g) {
        GroupPanel* group = groupContainer_->GetGroupPanel(g);
        if (!group)
            continue;
        GelPanelList& list = group->GetGelList();
        for (int i = 0; i < list.GetCount(); ++i) {
            if (GelPanel* panel = list.GetGelPanel(i))
                panel->UpdateTexts();
        }
    }
}

void ExperimentPanel::ForgetGel(const Gel* gel)
{
    for (int g = 0; g < groupContainer_->GetCount(); ++g) {
        if (GroupPanel* group = groupContainer_->GetGroupPanel(g))
            group->ForgetGel(gel);
    }
}

void ExperimentPanel::ForgetAllGroups()
{
    for (int g = 0; g < groupContainer_->GetCount(); ++g) {
        if (GroupPanel* group = groupContainer_->GetGroupPanel(g))
            group->ForgetGroup();
    }
    // Detaching comes last because the loop above reaches the panels through the container.
    groupContainer_->DetachAll();
}

void ExperimentPanel::RebuildGelPanels()
{
    for (int g = 0; g < groupContainer_->GetCount(); ++g) {
        if (GroupPanel* group = groupContainer_->GetGroupPanel(g))
            group->RebuildGelPanels();
    }
}

void ExperimentPanel::CollectSelectedGels(std::vector<Gel*>& gels) const
{
    for (int g = 0; g < groupContainer_->GetCount(); ++g) {
        if (const GroupPanel* group = groupContainer_->GetGroupPanel(g))
            group->CollectSelectedGels(gels);
    }
}

void ExperimentPanel::OnBackTextChanged(const wxString& text)
{
    // The hint stands for an empty description; it is no text to store.
    if (text == kExperimentHint)
        return;
    experiment_.EnsureLoaded();
    const std::string description = text.utf8_string();
    // Text equal to the stored description causes no write. An emptied field differs from a stored
    // text and so clears it.
    if (description != experiment_.Attributes().Annotation())
        experiment_.SetAnnotation(description);
}

void ExperimentPanel::OnEditCommand()
{
    // The panel's target and read-only state are set before the panel is shown for the same
    // experiment.
    SetDescriptionAnnotation("", "", "", kExperimentEntity, experiment_.DatabaseId(), experiment_.DatabaseId(), true,
                             experiment_.IsReadOnly());
    ShowMetadataPanel(experiment_.DatabaseId(), experiment_.DatabaseId(), kExperimentEntity);
}

void ExperimentPanel::FillContextMenu(wxMenu& menu)
{
    menu.Append(component_ids::kEdit, "Edit Metadata", "");
    menu.AppendSeparator();
    menu.Append(kShowHideId, "Show/Hide Experiment ID", "");
    menu.Append(cmd::kAddNewGroup, "Add New Group", "");
    // Greying out the entry does not replace the limit check in AddNewGroup, which is public and
    // can be called without this menu.
    menu.Enable(cmd::kAddNewGroup, CanAddGroup(experiment_));
}

void ExperimentPanel::OnCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case kShowHideId:
        experiment_.SetShowIds(!experiment_.ShowIds());
        UpdateTitle();
        // The caption above needs no view, but the charts do, and an experiment may have none.
        if (ExperimentView* view = experiment_.View())
            view->RefreshCharts();
        break;
    case cmd::kAddNewGroup:
        AddNewGroup();
        break;
    default:
        // Commands not handled here go on to the next handler.
        event.Skip();
        break;
    }
}

bool ExperimentPanel::AddNewGroup()
{
    if (experiment_.GetCount() >= kMaximumGroupCount) {
        ShowMessageBox(wxString::Format("The maximum number of groups is %i.", kMaximumGroupCount),
                       "Cannot Add Group", wxOK, this);
        return false;
    }
    // The result comes from comparing counts, since either branch can end without a new group:
    // CreateGroup may return null and the chooser may be cancelled. Going from 3 groups to 5 gives
    // true, staying at 3 gives false.
    const int before = experiment_.GetCount();
    if (!experiment_.IsBuiltFromOthers()) {
        if (GelGroup* group = experiment_.CreateGroup())
            groupContainer_->AddGroupPanel(group);
    } else {
        AddGroupsFromOtherExperiment();
    }
    return experiment_.GetCount() > before;
}

void ExperimentPanel::AddGroupsFromOtherExperiment()
{
    int sourceExperiment = 0;
    int sourceGroup = 0;
    {
        // The block destroys the chooser before any further question or database work, so the two
        // ids are copied out of it first.
        GelGroupChooserDialog chooser(this, experiment_);
        if (chooser.ShowModal() != wxID_OK)
            return;
        sourceExperiment = chooser.GetSelectedExperimentId();
        sourceGroup = chooser.GetSelectedGroupId();
    }
    if (sourceExperiment < 1 || sourceGroup < 1)
        return;
    DatabaseManager* db = experiment_.GetOpenDatabase();
    if (!db)
        return;
    const bool mfa = ExperimentAttributes::HasMfaMode(*db, sourceExperiment);
    std::vector<int> groups;
    // The question appears only when the source is in MFA mode. Yes takes the groups loaded from
    // the source experiment; No, like a source without MFA mode, takes just the chosen group.
    if (mfa && ShowMessageBox("The selected group is a part of MFA set. Do you want to add other groups as well?",
                              kProductName, wxYES_NO, this) == wxYES) {
        GroupRowStore(*db).LoadGroups(sourceExperiment, groups, nullptr, nullptr, true);
    } else {
        if (experiment_.FindGroupBySource(sourceExperiment, sourceGroup) != nullptr) {
            if (Core* core = experiment_.GetOwnerCore())
                core->Ask("This group already exists in the experiment.", false, false);
            return;
        }
        groups.push_back(sourceGroup);
    }
    for (int group : groups) {
        // Groups already present are passed over silently here, unlike the single choice above,
        // which reports them. If the source has groups 4, 5 and 6 and 5 is present, only 4 and 6
        // are created.
        if (experiment_.FindGroupBySource(sourceExperiment, group) != nullptr)
            continue;
        // The panel is made for the last item, where a newly created group is expected. A failed
        // creation adds no panel, and the loop goes on with the next group.
        if (OperationManager::CreateGroup(experiment_, sourceExperiment, group, mfa))
            groupContainer_->AddGroupPanel(experiment_.Item(experiment_.GetCount() - 1));
    }
    // Both may have been loaded for the former set of groups, so they are unloaded once the loop
    // is through.
    experiment_.GetMatchMatrix().Unload();
    experiment_.GetMultiMatch().Unload();
}

bool ExperimentPanel::AddGelFiles(const std::vector<std::string>& files, const std::vector<int>& groupOfFile,
                                  const std::vector<std::pair<int, bool>>& mfa)
{
    // The panels of the target groups stay hidden while their gels change.
    std::vector<GroupPanel*> hidden;
    for (int index : groupOfFile) {
        if (index < 0 || index >= experiment_.GetCount())
            continue;
        for (int g = 0; g < groupContainer_->GetCount(); ++g) {
            GroupPanel* panel = groupContainer_->GetGroupPanel(g);
            // Several files may go to one group, so a panel is recorded only once: targets 0, 0, 2
            // hide two panels, not three.
            if (panel && &panel->GetGroup() == experiment_.Item(index) &&
                std::find(hidden.begin(), hidden.end(), panel) == hidden.end()) {
                panel->Hide();
                hidden.push_back(panel);
            }
        }
    }
    const bool mfaMode = experiment_.IsMfaMode();
    std::vector<Gel*> added;
    // The shorter list sets the end. The index runs over files, targets and MFA pairs together, so
    // a file skipped for a bad target does not shift the pairs of those after it.
    for (std::size_t i = 0; i < files.size() && i < groupOfFile.size(); ++i) {
        const int index = groupOfFile[i];
        if (index < 0 || index >= experiment_.GetCount())
            continue;
        // The gel joins its group before anything is stored; `added` remembers it for the
        // operation and for its removal on failure.
        Gel* gel = experiment_.Item(index)->AddNewGel(0);
        gel->SetFilePath(files[i]);
        added.push_back(gel);
        if (mfaMode && i < mfa.size())
            gel->Info().SetMfaInfo(-1, mfa[i].first, mfa[i].second);
    }
    bool done = false;
    {
        StatusDialogScope scope(this);
        // One ADD_MFA_GELS operation for the files of the wizard, in a
        // standard experiment too; the gels' MFA information (none there)
        // is stored with them.
        done = OperationManager::AddGels(experiment_, added, true);
    }
    if (!done) {
        for (Gel* gel : added) {
            // The experiment drops its references while the gel still exists, and the pointer is
            // not used again after Remove.
            experiment_.ForgetGel(*gel);
            if (GelGroup* group = gel->Group())
                group->Remove(gel, true);
        }
    }
    // This runs after success and failure alike, or the panels would stay hidden. Each is rebuilt
    // from its group before it is shown again.
    for (GroupPanel* panel : hidden) {
        panel->RebuildGelPanels();
        panel->Show();
    }
    groupContainer_->Relayout(false);
    return done;
}

void ExperimentPanel::AddGels()
{
    ImageLoadingWizard wizard(experiment_);
    // A wizard that was not completed leaves the experiment unchanged.
    if (!wizard.Run(this))
        return;
    std::vector<std::string> files;
    std::vector<int> groups;
    std::vector<std::pair<int, bool>> mfa;
    for (const ImageWizardEntry& entry : wizard.Results()) {
        // Stored paths join folders with '/' on every system.
        files.push_back(wizard.ImageFolder() + "/" + entry.file);
        // The three lists grow in step, so one index means the same file in each. The MFA pair is
        // added in every case; AddGelFiles uses it only in an MFA experiment.
        groups.push_back(entry.groupIndex);
        mfa.emplace_back(entry.mfaIndex, entry.ips);
    }
    AddGelFiles(files, groups, mfa);
}
