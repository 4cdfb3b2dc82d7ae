#include "workspace/ExperimentFrame.h"

#include "gui/WindowHelpers.h"
#include "core/base/Core.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/base/LazyObject.h"
#include "core/journal/OperationCodes.h"
#include "core/operation/OperationManager.h"

#include <algorithm>

#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/button.h>

namespace {

constexpr int kGelColumn = 1;
constexpr int kSpotsColumn = 2;
constexpr int kFileColumn = 3;

// Menu ids of commands that are no operation codes of their own.
constexpr int kRecalculatePreMatchNormalization = 12431;
constexpr int kNewMfaGroupSet = 12357;
constexpr int kMfaGroupSetSize = 3;

wxString Utf8(const std::string& text) { return wxString::FromUTF8(text); }

bool Contains(const std::vector<Gel*>& gels, const Gel* gel)
{
    return std::find(gels.begin(), gels.end(), gel) != gels.end();
}

}  // namespace

ExperimentFrame::ExperimentFrame(wxMDIParentFrame* parent, Core& core, Experiment& experiment)
    : wxMDIChildFrame(parent, wxID_ANY, Utf8(experiment.Name()), wxDefaultPosition, wxDefaultSize,
                      wxDEFAULT_FRAME_STYLE, "experiment"),
      core_(core), experiment_(experiment)
{
    auto* panel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    list_ = new wxListCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxBORDER_NONE);
    list_->AppendColumn("Group", wxLIST_FORMAT_LEFT, 160);
    list_->AppendColumn("Gel", wxLIST_FORMAT_LEFT, 200);
    list_->AppendColumn("Spots", wxLIST_FORMAT_RIGHT, 80);
    list_->AppendColumn("Image file", wxLIST_FORMAT_LEFT, 360);
    sizer->Add(list_, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(panel, kAddGelsId, "Add Gels..."), 0, wxALL, 4);
    sizer->Add(buttons, 0);
    panel->SetSizer(sizer);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseAndAddGels(); }, kAddGelsId);
    Bind(wxEVT_CLOSE_WINDOW, &ExperimentFrame::OnClose, this);
    Bind(wxEVT_ACTIVATE, &ExperimentFrame::OnActivate, this);

    experiment_.SetView(this);
    Rebuild();
    Show();
}

ExperimentFrame::~ExperimentFrame()
{
    experiment_.SetView(nullptr);
    // The experiment goes with its window; its destructor releases the lock.
    core_.Experiments().Remove(&experiment_, true);
}

void ExperimentFrame::OnClose(wxCloseEvent& event)
{
    closing_ = true;
    event.Skip();  // the framework destroys the window
}

void ExperimentFrame::OnActivate(wxActivateEvent& event)
{
    event.Skip();
    HideAutohideDialogs();
}

void ExperimentFrame::CloseWindow() { Close(false); }

// ---- The list ------------------------------------------------------------

void ExperimentFrame::Rebuild()
{
    // Selection is kept by ids: the gel objects of the old rows may be gone.
    std::vector<std::pair<int, int>> selected;
    for (long row = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = list_->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        if (row < static_cast<long>(rows_.size()))
            selected.push_back(rows_[static_cast<std::size_t>(row)]);
    }
    list_->Freeze();
    list_->DeleteAllItems();
    rows_.clear();
    for (int g = 0; g < experiment_.GetCount(); ++g) {
        GelGroup* group = experiment_.Item(g);
        // The group's own row names it in the first column.
        long row = list_->InsertItem(list_->GetItemCount(), Utf8(group->Name()));
        rows_.emplace_back(group->Id(), 0);
        for (int i = 0; i < group->GetCount(); ++i) {
            Gel* gel = group->Item(i);
            row = list_->InsertItem(list_->GetItemCount(), wxString());
            list_->SetItem(row, kGelColumn, Utf8(gel->GetName()));
            list_->SetItem(row, kSpotsColumn, wxString::Format("%d", gel->Spots().GetCount()));
            list_->SetItem(row, kFileColumn, Utf8(gel->FilePath()));
            rows_.emplace_back(group->Id(), gel->DatabaseId());
        }
    }
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        if (std::find(selected.begin(), selected.end(), rows_[row]) != selected.end())
            list_->SetItemState(static_cast<long>(row), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    list_->Thaw();
    stale_ = false;
}

void ExperimentFrame::RefreshViews()
{
    if (!closing_)
        Rebuild();
}

void ExperimentFrame::ReloadExperiment()
{
    // What the database shows changed as a whole (a history view, an undo):
    // every loaded object reads itself again on its next use, the groups'
    // gel lists too, which an unload of the experiment alone would keep.
    UnloadAllObjects();
    Rebuild();
}

void ExperimentFrame::OnObjectChanged(Gel*, bool)
{
    // Told while an operation changes the gels: the rows are built again
    // once it has ended, not under it.
    if (!stale_) {
        stale_ = true;
        CallAfter([this] {
            if (stale_)
                RefreshViews();
        });
    }
}

void ExperimentFrame::RefreshGelViews() { OnObjectChanged(nullptr, true); }

void ExperimentFrame::OnMatchesReset() { OnObjectChanged(nullptr, true); }

Gel* ExperimentFrame::GelOfRow(long row)
{
    if (row < 0 || row >= static_cast<long>(rows_.size()))
        return nullptr;
    const auto [groupId, gelId] = rows_[static_cast<std::size_t>(row)];
    return gelId == 0 ? nullptr : experiment_.FindGel(groupId, gelId);
}

std::vector<Gel*> ExperimentFrame::SelectedGels()
{
    if (stale_)
        Rebuild();
    std::vector<Gel*> gels;
    for (long row = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = list_->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        if (Gel* gel = GelOfRow(row)) {
            if (!Contains(gels, gel))
                gels.push_back(gel);
            continue;
        }
        // A group's row: all its gels.
        const int groupId = rows_[static_cast<std::size_t>(row)].first;
        for (int g = 0; g < experiment_.GetCount(); ++g) {
            GelGroup* group = experiment_.Item(g);
            if (group->Id() != groupId)
                continue;
            for (int i = 0; i < group->GetCount(); ++i) {
                if (!Contains(gels, group->Item(i)))
                    gels.push_back(group->Item(i));
            }
        }
    }
    return gels;
}

std::vector<Gel*> ExperimentFrame::AllGels()
{
    std::vector<Gel*> gels;
    for (int g = 0; g < experiment_.GetCount(); ++g) {
        GelGroup* group = experiment_.Item(g);
        for (int i = 0; i < group->GetCount(); ++i)
            gels.push_back(group->Item(i));
    }
    return gels;
}

std::vector<Gel*> ExperimentFrame::CommandGels()
{
    std::vector<Gel*> gels = SelectedGels();
    return gels.empty() ? AllGels() : gels;
}

// ---- Gels ------------------------------------------------------------------

GelGroup* ExperimentFrame::TargetGroup()
{
    if (stale_)
        Rebuild();
    const long row = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row >= 0 && row < static_cast<long>(rows_.size())) {
        const int groupId = rows_[static_cast<std::size_t>(row)].first;
        for (int g = 0; g < experiment_.GetCount(); ++g) {
            if (experiment_.Item(g)->Id() == groupId)
                return experiment_.Item(g);
        }
    }
    if (experiment_.GetCount() > 0)
        return experiment_.Item(0);
    return experiment_.CreateGroup();
}

int ExperimentFrame::AddGelsFromFiles(const std::vector<std::string>& files)
{
    GelGroup* group = files.empty() ? nullptr : TargetGroup();
    int added = 0;
    if (group != nullptr) {
        for (const std::string& file : files) {
            // Each file is one ADD_GEL operation: a refused or failed one
            // stops the rest, which would be refused alike.
            if (group->AddGelForFile(file) == nullptr)
                break;
            ++added;
        }
    }
    Rebuild();
    return added;
}

void ExperimentFrame::ChooseAndAddGels()
{
    const std::vector<std::string> files = ChooseFilesToOpen(
        this, "Add gel images",
        "Image files (*.tif;*.tiff;*.png;*.jpg;*.jpeg;*.bmp;*.gif;*.gel;*.1sc;*.gsc;*.inf)|"
        "*.tif;*.tiff;*.png;*.jpg;*.jpeg;*.bmp;*.gif;*.gel;*.1sc;*.gsc;*.inf|Files (*.*)|*.*",
        wxFD_FILE_MUST_EXIST);
    if (files.empty())
        return;
    wxBusyCursor busy;
    AddGelsFromFiles(files);
}

// ---- Commands --------------------------------------------------------------

bool ExperimentFrame::RunCommand(int id)
{
    using C = OperationCode;
    bool done = false;
    switch (id) {
    case C::DETECT_SPOTS: done = OperationManager::DetectSpots(experiment_, CommandGels()); break;
    case C::DELETE_SPOTS: done = OperationManager::DeleteSpots(experiment_, CommandGels()); break;
    // Deleting asks about the selected gels: never all of them unasked.
    case C::REMOVE_GELS: done = OperationManager::DeleteGels(experiment_, SelectedGels()); break;
    case C::CREATE_GROUP: done = experiment_.CreateGroup() != nullptr; break;
    case kNewMfaGroupSet: done = OperationManager::CreateMfaGroups(experiment_, kMfaGroupSetSize); break;
    case C::SET_MFA_TRIPLET: done = OperationManager::SetMfaTriplet(experiment_, SelectedGels()); break;
    case C::SET_MFA_IPS_IMAGES: done = OperationManager::SetMfaIpsImages(experiment_, SelectedGels()); break;
    case C::RESET_MFA_INFO: done = OperationManager::ResetMfaInfo(experiment_, SelectedGels()); break;
    case C::INVERT_IMAGES: done = OperationManager::InvertImages(experiment_, CommandGels()); break;
    case kRecalculatePreMatchNormalization:
        done = OperationManager::RenormalizeGels(experiment_, CommandGels()) >= 0;
        break;
    case C::CLEAR_MATRIX: done = OperationManager::ClearMatrix(experiment_, false); break;
    case C::RECALC_PRIM_VECTORS:
    case C::RECALC_SCND_VECTORS:
        done = OperationManager::RecalcVectors(experiment_.GetMultiMatch(), id == C::RECALC_PRIM_VECTORS);
        break;
    case C::PAIRMATCH_GELS: done = OperationManager::PairmatchGels(experiment_); break;
    case C::MFA_QUANTIFY: done = OperationManager::MfaQuantify(experiment_); break;
    case C::MULTIMATCH_SPOTS: done = OperationManager::MultimatchSpots(experiment_); break;
    case C::NORMALIZE_SPOTS: done = OperationManager::NormalizeSpots(experiment_, true); break;
    case C::NORMALIZE_MFA_GELS: done = OperationManager::NormalizeMfaGels(experiment_); break;
    case C::CREATE_AVERAGE_GELS: done = OperationManager::CreateAverageGels(experiment_); break;
    default: return false;
    }
    Rebuild();
    return done;
}

bool ExperimentFrame::RunStepOperation(int stepId)
{
    using C = OperationCode;
    switch (stepId) {
    case 102: {
        // The step works on the whole experiment, whatever is selected.
        const bool done = OperationManager::DetectSpots(experiment_, AllGels());
        Rebuild();
        return done;
    }
    case 104: return RunCommand(C::PAIRMATCH_GELS);
    case 106: return RunCommand(C::MFA_QUANTIFY);
    case 107: return RunCommand(C::MULTIMATCH_SPOTS);
    case 109: return RunCommand(experiment_.IsMfaMode() ? C::NORMALIZE_MFA_GELS : C::NORMALIZE_SPOTS);
    case 110: return RunCommand(C::CREATE_AVERAGE_GELS);
    default: return true;
    }
}
