#include "workspace/ExperimentManagerDialog.h"

#include "gui/MessageBox.h"
#include "core/base/Core.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/ExperimentSearch.h"
#include "workspace/ExperimentChooser.h"

#include <unordered_map>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

constexpr int kNewExperimentResult = 1;
constexpr int kStoredExperimentsResult = 0;
constexpr int kCancelledResult = -1;

constexpr const char* kTopLevelLabel = "(top level)";

}  // namespace

ExperimentManagerDialog::ExperimentManagerDialog(wxWindow* parent, Core& core)
    : wxDialog(parent, wxID_ANY, "Experiment Manager", wxDefaultPosition, wxSize(560, 480),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      core_(core)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    sizer->Add(new wxStaticText(this, wxID_ANY, "Stored experiments:"), 0, wxLEFT | wxRIGHT | wxTOP, 8);
    list_ = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 220), wxLC_REPORT | wxBORDER_SUNKEN);
    list_->AppendColumn("Experiment", wxLIST_FORMAT_LEFT, 260);
    list_->AppendColumn("Folder", wxLIST_FORMAT_LEFT, 240);
    sizer->Add(list_, 1, wxEXPAND | wxALL, 8);
    open_ = new wxButton(this, kOpenId, "Open");
    sizer->Add(open_, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT, 8);

    auto* fresh = new wxStaticBoxSizer(wxVERTICAL, this, "New experiment");
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(fresh->GetStaticBox(), wxID_ANY, "Name:"), 0, wxALIGN_CENTER_VERTICAL);
    name_ = new wxTextCtrl(fresh->GetStaticBox(), wxID_ANY);
    grid->Add(name_, 1, wxEXPAND);
    grid->Add(new wxStaticText(fresh->GetStaticBox(), wxID_ANY, "Folder:"), 0, wxALIGN_CENTER_VERTICAL);
    folder_ = new wxChoice(fresh->GetStaticBox(), wxID_ANY);
    grid->Add(folder_, 1, wxEXPAND);
    fresh->Add(grid, 0, wxEXPAND | wxALL, 4);
    wxArrayString types;
    for (const std::string& label : ExperimentTypeLabels())
        types.Add(wxString::FromUTF8(label));
    type_ = new wxRadioBox(fresh->GetStaticBox(), wxID_ANY, "Type", wxDefaultPosition, wxDefaultSize, types, 1);
    fresh->Add(type_, 0, wxEXPAND | wxALL, 4);
    create_ = new wxButton(fresh->GetStaticBox(), kCreateId, "Create");
    fresh->Add(create_, 0, wxALIGN_RIGHT | wxALL, 4);
    sizer->Add(fresh, 0, wxEXPAND | wxALL, 8);

    sizer->Add(CreateButtonSizer(wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizer(sizer);

    LoadFolders();
    LoadExperiments();

    Bind(wxEVT_BUTTON, &ExperimentManagerDialog::OnOpen, this, kOpenId);
    Bind(wxEVT_BUTTON, &ExperimentManagerDialog::OnCreate, this, kCreateId);
    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) { OnOpen(event); });
    open_->SetDefault();
    CentreOnParent();
}

void ExperimentManagerDialog::LoadFolders()
{
    folder_->Append(kTopLevelLabel);
    folderIds_ = {0};
    folder_->SetSelection(0);
    DatabaseManager* db = core_.Database();
    if (db == nullptr)
        return;
    const std::vector<FolderEntry> folders = LoadFolderEntries(*db);
    const std::vector<std::string> labels = FolderPathLabels(folders);
    for (std::size_t i = 0; i < folders.size(); ++i) {
        folder_->Append(wxString::FromUTF8(labels[i]));
        folderIds_.push_back(folders[i].id);
    }
}

void ExperimentManagerDialog::LoadExperiments()
{
    list_->DeleteAllItems();
    rowIds_.clear();
    DatabaseManager* db = core_.Database();
    if (db == nullptr || !db->IsOpen())
        return;
    std::unordered_map<int, wxString> folderLabels;
    for (std::size_t i = 0; i < folderIds_.size(); ++i)
        folderLabels[folderIds_[i]] = folder_->GetString(static_cast<unsigned>(i));
    const ExperimentSearchResult found = ExperimentSearch(*db).Search(nullptr, -1, false);
    for (std::size_t i = 0; i < found.ids.size() && i < found.names.size(); ++i) {
        const long row = list_->InsertItem(list_->GetItemCount(), wxString::FromUTF8(found.names[i]));
        const int folder = i < found.folderIds.size() ? found.folderIds[i] : 0;
        const auto label = folderLabels.find(folder);
        list_->SetItem(row, 1, label != folderLabels.end() ? label->second : wxString());
        rowIds_.push_back(found.ids[i]);
    }
}

void ExperimentManagerDialog::StartNewExperiment()
{
    create_->SetDefault();
    name_->SetFocus();
}

int ExperimentManagerDialog::ShowAndGetSelection(std::vector<int>& ids, std::string& name)
{
    ids.clear();
    name.clear();
    const int result = ShowModal();
    if (result != kOpenId && result != kCreateId)
        return kCancelledResult;
    ids = chosenIds_;
    name = chosenName_;
    return result == kCreateId ? kNewExperimentResult : kStoredExperimentsResult;
}

int ExperimentManagerDialog::ExperimentType() const
{
    const int type = type_->GetSelection();
    return type < 0 ? 0 : type;
}

void ExperimentManagerDialog::OnOpen(wxCommandEvent&)
{
    chosenIds_.clear();
    for (long row = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = list_->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        if (row < static_cast<long>(rowIds_.size()))
            chosenIds_.push_back(rowIds_[static_cast<std::size_t>(row)]);
    }
    if (chosenIds_.empty()) {
        ShowMessageBox("Please select an experiment to open.", kProductName, wxOK | wxICON_INFORMATION, this);
        return;
    }
    chosenName_.clear();
    EndModal(kOpenId);
}

void ExperimentManagerDialog::OnCreate(wxCommandEvent&)
{
    const std::string name = name_->GetValue().utf8_string();
    if (const std::string refusal = CheckNewExperimentName(name); !refusal.empty()) {
        ShowMessageBox(wxString::FromUTF8(refusal), kProductName, wxOK | wxICON_INFORMATION, this);
        name_->SetFocus();
        return;
    }
    const int choice = folder_->GetSelection();
    chosenIds_ = {choice > 0 && choice < static_cast<int>(folderIds_.size()) ? folderIds_[static_cast<std::size_t>(choice)]
                                                                              : 0};
    chosenName_ = name;
    EndModal(kCreateId);
}
