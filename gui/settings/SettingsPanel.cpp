/*
 * Builds the settings notebook from the definitions and keeps its controls in step with the live
 * values. BuildPages walks the page table, BuildPage makes a row for each editable definition of a
 * tab, and every control gets a callback to RefreshValues, so that one committed change shows on
 * all pages. The rows are made without values; RefreshValues fills them in at the end through each
 * control's TransferDataToWindow. Loading the defaults or a profile ends in the same refresh.
 */
#include "gui/settings/SettingsPanel.h"

#include "gui/settings/SettingControls.h"
#include "gui/settings/SettingsProfilesDialog.h"
#include "core/experiment/Core.h"
#include "core/settings/CoreSettings.h"
#include "core/experiment/Experiment.h"
#include "core/settings/SettingDefinition.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

constexpr int kCellBorder = 5;
constexpr int kButtonWidth = 100;

wxStaticText* Text(wxWindow* parent, const wxString& text, const wxFont& font)
{
    auto* label = new wxStaticText(parent, wxID_ANY, text);
    label->SetFont(font);
    // GTK keeps the size measured with the font the label was made with; a
    // bold label would be clipped or wrapped ("Borde", "Min") in it.
    wxClientDC dc(label);
    dc.SetFont(font);
    // The multi-line measure also covers a text with line breaks, which the plain one does not.
    label->SetMinSize(dc.GetMultiLineTextExtent(text));
    return label;
}

// A button at least kButtonWidth wide, and as wide as its text needs.
wxButton* Button(wxWindow* parent, int id, const wxString& text)
{
    auto* button = new wxButton(parent, id, text);
    // A text that needs 140 pixels gets 140, one that needs 60 gets 100; -1 leaves the height to
    // the toolkit.
    button->SetMinSize(wxSize(std::max(kButtonWidth, button->GetBestSize().x), -1));
    return button;
}

// Fills one whole row of the three-column grid. Fewer cells would shift every later row sideways.
void AddSpacerRow(wxFlexGridSizer& grid)
{
    for (int i = 0; i < 3; ++i)
        grid.Add(20, 20);
}

}  // namespace

const std::vector<SettingsPageInfo>& SettingsPages()
{
    // The order here is the order of the tabs, not of the ids: 8 comes after 12. An id is matched
    // with a definition's Tab() and also becomes the window id of its page.
    static const std::vector<SettingsPageInfo> pages = {
        {1, "Miscellaneous"},    {2, "Source tuning"},     {4, "Spot detection"}, {5, "Crater-spot detection"},
        {9, "Match matrix"},     {10, "Primary matcher"},  {11, "Secondary matcher"},
        {12, "Multi matcher"},   {8, "Normalization"},     {13, "Average gels"},  {14, "Picker interface"},
    };
    return pages;
}

SettingsPanel::SettingsPanel(wxWindow* parent, wxWindowID id, CoreSettings& settings)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER | wxTAB_TRAVERSAL), settings_(settings)
{
    notebook_ = new wxNotebook(this, wxID_ANY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(notebook_, 1, wxEXPAND | wxALL, 2);
    SetSizer(sizer);
    // Button events travel up from the page to the panel, so these two bindings outlast any
    // rebuilding of the pages.
    Bind(wxEVT_BUTTON, &SettingsPanel::OnLoadDefault, this, kLoadDefaultId);
    Bind(wxEVT_BUTTON, &SettingsPanel::OnManageProfiles, this, kManageProfilesId);
    BuildPages();
}

void SettingsPanel::BuildPages()
{
    // Deletes the controls with their pages, so this must not run from inside a control's own
    // event handler.
    notebook_->DeleteAllPages();
    for (const SettingsPageInfo& info : SettingsPages()) {
        // A tab without rows gets no page, so a notebook index need not match the index in
        // SettingsPages(); SelectPage therefore searches by window id.
        if (wxPanel* page = BuildPage(info.id))
            notebook_->AddPage(page, wxString::FromUTF8(info.title), false);
    }
    settings_.EnsureLoaded();
    RefreshValues();
}

wxPanel* SettingsPanel::BuildPage(int pageId)
{
    auto* page = new wxPanel(notebook_, pageId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    auto* grid = new wxFlexGridSizer(3, kCellBorder, kCellBorder);
    AddSpacerRow(*grid);
    int rows = 0;
    // Every control keeps a copy of this callback, which points at the panel. The controls are the
    // panel's descendants and go with it.
    const SettingCommitted refresh = [this] { RefreshValues(); };
    // Taken by reference, and the controls keep that reference: the definitions must stay in place
    // as long as the pages exist.
    for (SettingDefinition& definition : settings_.Definitions()) {
        settings_.EnsureLoaded();
        if (definition.Tab() != pageId)
            continue;
        wxWindow* control = nullptr;
        // Kept apart from `control` because its row is laid out differently: a blank middle cell
        // and the choices in the third column, where other rows have their help.
        SettingRadioBox* radio = nullptr;
        switch (definition.Type()) {
        case SettingType::Bool:
            control = new SettingCheckBox(page, definition, refresh);
            break;
        case SettingType::Int:
            if (definition.IsRadio())
                radio = new SettingRadioBox(page, definition, refresh);
            else
                control = new SettingIntText(page, definition, refresh);
            break;
        case SettingType::Float:
            control = new SettingFloatText(page, definition, refresh);
            break;
        case SettingType::Double:
            control = new SettingDoubleText(page, definition, refresh);
            break;
        default:
            // Goes on with the next definition, not just out of the switch, so a setting of
            // another type gets no row and is not counted.
            continue;
        }
        const int flags = wxALL;
        grid->Add(Text(page, wxString::FromUTF8(definition.Label()), SettingsLabelFont()), 0, flags, kCellBorder);
        if (radio != nullptr) {
            grid->Add(Text(page, " ", SettingsHelpFont()), 0, flags, kCellBorder);
            grid->Add(radio, 0, flags, kCellBorder);
        } else {
            grid->Add(control, 0, flags, kCellBorder);
            const std::string_view help = definition.Help();
            // A string_view need not end in a null character, so the length is passed along.
            grid->Add(Text(page, wxString::FromUTF8(help.data(), help.size()), SettingsHelpFont()), 0, flags,
                      kCellBorder);
        }
        ++rows;
    }
    if (rows == 0) {
        // The page is already a child of the notebook; left alive it would stay there as a stray
        // window.
        page->Destroy();
        return nullptr;
    }
    // Comes after the check for rows, so the buttons appear only when tab 1 has at least one
    // setting.
    if (pageId == 1) {
        AddSpacerRow(*grid);
        grid->Add(Text(page, "Settings profiles", SettingsLabelFont()), 0, wxALL, kCellBorder);
        grid->Add(Text(page, " ", SettingsHelpFont()), 0, wxALL, kCellBorder);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        buttons->Add(Button(page, kLoadDefaultId, " Load default "));
        buttons->AddSpacer(10);
        buttons->Add(Button(page, kManageProfilesId, " Manage profiles... "));
        grid->Add(buttons, 0, wxALL, kCellBorder);
    }
    page->SetSizer(grid);
    return page;
}

void SettingsPanel::RefreshValues()
{
    settings_.EnsureLoaded();
    notebook_->SetExtraStyle(notebook_->GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
    for (size_t i = 0; i < notebook_->GetPageCount(); ++i) {
        wxWindow* page = notebook_->GetPage(i);
        // Reaches only the direct children of a page, which is where BuildPage puts the controls.
        // A control nested deeper would not be refreshed by this loop.
        for (wxWindow* child : page->GetChildren())
            child->TransferDataToWindow();
    }
}

bool SettingsPanel::SelectPage(int pageId)
{
    if (notebook_ == nullptr)
        return false;
    for (size_t i = 0; i < notebook_->GetPageCount(); ++i) {
        if (notebook_->GetPage(i)->GetId() == pageId) {
            notebook_->SetSelection(i);
            return true;
        }
    }
    return false;
}

void SettingsPanel::OnLoadDefault(wxCommandEvent&)
{
    CoreServices* core = settings_.OwnerCore();
    // Without a core nobody can be asked, and nothing is overwritten.
    if (core == nullptr ||
        !core->Ask("Are you sure you want to overwrite current settings for this experiment\n"
                   "with the system default settings?",
                   false, true))
        return;
    settings_.ResetToDefaults();
    RefreshValues();
}

void SettingsPanel::OnManageProfiles(wxCommandEvent&)
{
    SettingsProfilesDialog dialog(this, settings_);
    // Loading a profile is what changes this experiment's values; after any other result the
    // controls stay as they are.
    if (dialog.ShowModal() == SettingsProfilesDialog::kProfileLoaded)
        RefreshValues();
}
