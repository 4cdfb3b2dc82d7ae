#pragma once

#include <vector>

#include <wx/notebook.h>
#include <wx/panel.h>

class CoreSettings;
class Core;

// The "Settings" page of an experiment window: a notebook with one page per
// settings tab, built from the settings' definitions (one row per setting:
// label, control, help). Every change is stored at once as its own journaled
// operation; there is no Apply. The page "Miscellaneous" also leads to the
// defaults and to the settings profiles.
class SettingsPanel : public wxPanel {
public:
    // Window ids of the two buttons on "Miscellaneous".
    static constexpr int kLoadDefaultId = 15;
    static constexpr int kManageProfilesId = 16;

    SettingsPanel(wxWindow* parent, wxWindowID id, CoreSettings& settings);

    // Deletes every page and builds them again from the definitions.
    void BuildPages();
    // Every control shows its current value again.
    void RefreshValues();
    // Selects the page of that tab id; false when there is none.
    bool SelectPage(int pageId);

    wxNotebook* Notebook() const { return notebook_; }
    CoreSettings& Settings() const { return settings_; }

private:
    void OnLoadDefault(wxCommandEvent& event);
    void OnManageProfiles(wxCommandEvent& event);
    // A page with a row per definition of the tab; null when it has none.
    wxPanel* BuildPage(int pageId);

    CoreSettings& settings_;
    wxNotebook* notebook_ = nullptr;
};

// The pages in notebook order: tab id and title.
struct SettingsPageInfo {
    int id;
    const char* title;
};
const std::vector<SettingsPageInfo>& SettingsPages();
