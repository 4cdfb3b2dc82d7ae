/*
 * Shows the database's settings profiles in a list and carries out the buttons' actions on the
 * selected one. Each row carries its profile's id as client data, which the handlers get back
 * through SelectedId. Saving and deleting go to the database and then read the list anew, while
 * loading ends the dialog with a result of its own, so that the caller knows to refresh. The id of
 * the default profile is kept in the configuration store, not with the profiles.
 */
#include "gui/settings/SettingsProfilesDialog.h"

#include "gui/MessageBox.h"
#include "gui/WindowHelpers.h"
#include "gui/settings/ProfileComparisonPage.h"
#include "core/base/ConfigStore.h"
#include "core/experiment/Core.h"
#include "core/base/OutputFile.h"
#include "core/settings/CoreSettings.h"
#include "core/experiment/Experiment.h"
#include "core/settings/SettingsProfiles.h"

#include <sstream>

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

namespace {

// FillList reads this key and OnSetDefault writes it; 0 stands for no default.
constexpr const char* kDefaultProfileKey = "profile_id";

}  // namespace

SettingsProfilesDialog::SettingsProfilesDialog(wxWindow* parent, CoreSettings& settings)
    : wxDialog(parent, wxID_ANY, "Settings profiles", wxDefaultPosition, wxSize(400, 300),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      settings_(settings)
{
    list_ = new wxListBox(this, wxID_ANY);
    defaultField_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    defaultField_->SetBackgroundColour(GetBackgroundColour());

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(list_, 1, wxEXPAND | wxALL, 5);
    left->Add(defaultField_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    auto* right = new wxBoxSizer(wxVERTICAL);
    const auto addButton = [&](int id, const char* label) {
        right->Add(new wxButton(this, id, label), 0, wxEXPAND | wxBOTTOM, 10);
    };
    addButton(kSaveAsId, "Save As...");
    addButton(kLoadId, "Load");
    addButton(kCompareId, "Compare");
    addButton(kDeleteId, "Delete");
    right->AddStretchSpacer();
    right->Add(new wxButton(this, kSetDefaultId, "Set as Default"), 0, wxEXPAND);

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(left, 1, wxEXPAND);
    sizer->Add(right, 0, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    CentreOnParent();

    Bind(wxEVT_BUTTON, &SettingsProfilesDialog::OnSaveAs, this, kSaveAsId);
    Bind(wxEVT_BUTTON, &SettingsProfilesDialog::OnLoad, this, kLoadId);
    Bind(wxEVT_BUTTON, &SettingsProfilesDialog::OnDelete, this, kDeleteId);
    Bind(wxEVT_BUTTON, &SettingsProfilesDialog::OnCompare, this, kCompareId);
    Bind(wxEVT_BUTTON, &SettingsProfilesDialog::OnSetDefault, this, kSetDefaultId);
    // Save As and Set as Default stay enabled without a selection: the first needs none, and the
    // second then clears the default.
    for (const int id : {kLoadId, kDeleteId, kCompareId})
        Bind(wxEVT_UPDATE_UI, &SettingsProfilesDialog::OnUpdateSelectionButtons, this, id);
    // Needs both the list and the default field, so it comes after they are made.
    FillList();
}

// Null when the settings have no owner core; callers check before each use.
DatabaseManager* SettingsProfilesDialog::Database() const
{
    CoreServices* core = settings_.OwnerCore();
    return core != nullptr ? core->Database() : nullptr;
}

void SettingsProfilesDialog::FillList()
{
    const long defaultId = GetConfigStore().ReadLong(kDefaultProfileKey, 0);
    list_->Clear();
    // Emptied before the search, so a default id that no listed profile has leaves the field
    // blank.
    defaultField_->Clear();
    DatabaseManager* db = Database();
    if (db == nullptr)
        return;
    for (const SettingsProfile& profile : ListSettingsProfiles(*db)) {
        const wxString name = wxString::FromUTF8(profile.name);
        // The id itself is stored as the pointer's value, so there is no memory behind it to free:
        // id 7 becomes the pointer value 7, and SelectedId casts it back the same way.
        list_->Append(name, reinterpret_cast<void*>(static_cast<intptr_t>(profile.id)));
        if (profile.id == defaultId)
            defaultField_->ChangeValue(name);
    }
}

int SettingsProfilesDialog::SelectedId() const
{
    const int selection = list_->GetSelection();
    // 0 can mean "none" only as long as no profile has that id.
    if (selection == wxNOT_FOUND)
        return 0;
    return static_cast<int>(reinterpret_cast<intptr_t>(list_->GetClientData(static_cast<unsigned>(selection))));
}

// Answers no when there is no core, so an action that needs consent does not run without it.
bool SettingsProfilesDialog::Ask(const char* question) const
{
    CoreServices* core = settings_.OwnerCore();
    return core != nullptr && core->Ask(question, false, true);
}

void SettingsProfilesDialog::OnSaveAs(wxCommandEvent&)
{
    wxTextEntryDialog entry(this, "Enter a name for the new profile:", kProductName, wxEmptyString);
    entry.CentreOnParent();
    if (entry.ShowModal() != wxID_OK)
        return;
    const std::string name = entry.GetValue().utf8_string();
    DatabaseManager* db = Database();
    if (name.empty() || db == nullptr || settings_.GetExperiment() == nullptr)
        return;
    // A duplicate name is the one result handled apart; after any other the list is read again and
    // shows what the database holds.
    if (SaveSettingsProfile(*db, *settings_.GetExperiment(), name) == SaveProfileResult::DuplicateName) {
        ShowMessageBox(wxString::FromUTF8(DuplicateProfileMessage(name)), kProductName, wxOK | wxICON_EXCLAMATION,
                       this);
        return;
    }
    FillList();
}

void SettingsProfilesDialog::OnLoad(wxCommandEvent&)
{
    const int id = SelectedId();
    // The order matters: the question comes up only when a profile is selected.
    if (id == 0 || !Ask("Are you sure you want to overwrite current settings for this experiment\n"
                        "with the selected profile?"))
        return;
    settings_.LoadProfile(id);
    // The close box ends the dialog with wxID_CANCEL, so the caller can tell a load from a plain
    // close.
    EndModal(kProfileLoaded);
}

void SettingsProfilesDialog::OnDelete(wxCommandEvent&)
{
    const int id = SelectedId();
    DatabaseManager* db = Database();
    if (id == 0 || db == nullptr || !Ask("Are you sure you want to delete the selected profile?"))
        return;
    // A refusal is reported and fails a batch line; the list shows what is stored.
    static_cast<void>(DeleteSettingsProfile(*db, id));
    FillList();
}

void SettingsProfilesDialog::OnSetDefault(wxCommandEvent&)
{
    const int id = SelectedId();
    // Without a selection the field is emptied and 0 is written, which removes the default.
    defaultField_->ChangeValue(id != 0 ? list_->GetStringSelection() : wxString());
    GetConfigStore().WriteLong(kDefaultProfileKey, id);
}

void SettingsProfilesDialog::OnCompare(wxCommandEvent&)
{
    const int id = SelectedId();
    DatabaseManager* db = Database();
    if (id == 0 || db == nullptr)
        return;
    const std::vector<ProfileDifference> differences = CompareWithProfile(*db, settings_, id);
    // Made before the page is written, so that the random name is already taken by this program.
    const std::optional<std::filesystem::path> file = CreateComparisonFile();
    if (!file) {
        if (CoreServices* core = settings_.OwnerCore())
            core->Ask("Cannot open temporary file\n", true, false);
        return;
    }
    // The page replaces the empty file made for its name, whole or not at
    // all: a page cut short by a full disk is not shown.
    std::ostringstream page;
    // Rendered in memory first, so that the file can be written in a single call.
    WriteProfileComparison(page, list_->GetStringSelection().utf8_string(), differences);
    std::error_code ec;
    std::string error;
    if (!WriteWholeFile(file->string(), page.str(), error)) {
        // The overload with an error code does not throw, so a failed removal cannot leave the
        // handler as an exception.
        std::filesystem::remove(*file, ec);
        if (CoreServices* core = settings_.OwnerCore())
            core->Ask("Cannot write temporary file\n(" + error + ")", true, false);
        return;
    }
    // Tested only after the page was written, so the file exists by now and has to go on this path
    // too.
    if (differences.empty()) {
        std::filesystem::remove(*file, ec);
        ShowMessageBox("No differences detected.", kProductName, wxOK | wxICON_INFORMATION, this);
        return;
    }
    // The file stays, because whatever opens it may read it after this handler has returned.
    OpenGeneratedFile(*file);
}

void SettingsProfilesDialog::OnUpdateSelectionButtons(wxUpdateUIEvent& event)
{
    // Update events come again and again while the program is idle, so the buttons follow the
    // selection without a list handler, also after FillList has cleared it.
    event.Enable(list_->GetSelection() != wxNOT_FOUND);
}
