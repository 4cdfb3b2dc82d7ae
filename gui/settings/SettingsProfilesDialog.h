#pragma once

#include <wx/dialog.h>

class CoreSettings;
class DatabaseManager;
class wxListBox;
class wxTextCtrl;

// "Settings profiles": the database's named snapshots of experiment settings.
// Saves the experiment's stored settings as a new profile, loads one into the
// experiment, compares one with it, deletes one, and picks the profile that
// new experiments start with ("profile_id").
class SettingsProfilesDialog : public wxDialog {
public:
    // The dialog's result when a profile was loaded into the experiment.
    static constexpr int kProfileLoaded = 1;

    // Button ids.
    static constexpr int kSaveAsId = 15;
    static constexpr int kLoadId = 16;
    static constexpr int kDeleteId = 17;
    static constexpr int kCompareId = 18;
    static constexpr int kSetDefaultId = 19;

    SettingsProfilesDialog(wxWindow* parent, CoreSettings& settings);

    // Lists the profiles again and shows the default's name.
    void FillList();

    wxListBox* List() const { return list_; }
    wxTextCtrl* DefaultField() const { return defaultField_; }

private:
    void OnSaveAs(wxCommandEvent& event);
    void OnLoad(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnCompare(wxCommandEvent& event);
    void OnSetDefault(wxCommandEvent& event);
    void OnUpdateSelectionButtons(wxUpdateUIEvent& event);

    // The selected profile's id, or 0.
    int SelectedId() const;
    bool Ask(const char* question) const;
    DatabaseManager* Database() const;

    CoreSettings& settings_;
    wxListBox* list_ = nullptr;
    wxTextCtrl* defaultField_ = nullptr;
};
