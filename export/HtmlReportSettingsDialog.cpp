/*
 * Builds a modal form over the stored report settings, fills it from the store and writes the
 * fields back together. Typed edits and folders picked by button both end in MarkModified, which
 * enables OK and sets the flag that Cancel and the close box consult. Filling runs under loading_
 * and before the handlers are bound, so a form just opened counts as unchanged. Both ways of
 * saving call Save before EndModal.
 */
#include "export/HtmlReportSettingsDialog.h"

#include "core/base/ConfigStore.h"
#include "export/HtmlReportSettings.h"
#include "export/ReportFolderChooser.h"
#include "gui/MessageBox.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

constexpr const char* kGeneratorMessage =
    "Please choose a directory for the Report Generator\n"
    "This directory will contain a subdirectory named 'xmltransform' with the Report Generator Files.";
constexpr const char* kReportMessage = "Please choose a default directory for the HTML-Reports.";

}  // namespace

// Text after the number is ignored: "12 spots" gives 12, while "abc" and "-3" give 0. A number too
// large for long is held at LONG_MAX, one too small becomes 0.
long ParseSpotsPerPage(const std::string& text)
{
    // strtol sets errno on overflow but never clears it, so a value left by an earlier call would
    // look like ERANGE here.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str())
        return 0;
    if (errno == ERANGE)
        return value < 0 ? 0 : LONG_MAX;
    return value < 0 ? 0 : value;
}

HtmlReportSettingsDialog::HtmlReportSettingsDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "HTML Report Settings", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER)
{
    // Keeps MarkModified from acting during construction, when ok_ is still null for the most part
    // and values come from the store, not the user.
    loading_ = true;
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* authorBox = new wxStaticBoxSizer(wxVERTICAL, this, "Author Information");
    auto* authorGrid = new wxFlexGridSizer(2, wxSize(6, 4));
    authorGrid->AddGrowableCol(1, 1);
    // The style also steers the layout: a multi-line field gets a height of 52 and its label at
    // the top, a single-line one the default size and a centred label.
    const auto addField = [&](const char* label, long style) {
        authorGrid->Add(new wxStaticText(authorBox->GetStaticBox(), wxID_ANY, label), 0,
                        (style & wxTE_MULTILINE) != 0 ? wxALIGN_TOP : wxALIGN_CENTER_VERTICAL);
        auto* field = new wxTextCtrl(authorBox->GetStaticBox(), wxID_ANY, "", wxDefaultPosition,
                                     (style & wxTE_MULTILINE) != 0 ? wxSize(-1, 52) : wxDefaultSize, style);
        authorGrid->Add(field, 1, wxEXPAND);
        return field;
    };
    name_ = addField("Name: ", wxTE_MULTILINE);
    job_ = addField("Job-Title: ", 0);
    address_ = addField("Address: ", wxTE_MULTILINE);
    mail_ = addField("Email: ", 0);
    home_ = addField("Homepage: ", 0);
    authorBox->Add(authorGrid, 1, wxEXPAND | wxALL, 4);
    column->Add(authorBox, 0, wxEXPAND | wxALL, 6);

    auto* settingsBox = new wxStaticBoxSizer(wxVERTICAL, this, "Settings");
    wxWindow* box = settingsBox->GetStaticBox();
    // The button id is what ties a row to its handler, so it must match one of the Bind calls at
    // the end of the constructor.
    const auto addFolder = [&](const char* label, int buttonId) {
        settingsBox->Add(new wxStaticText(box, wxID_ANY, label), 0, wxLEFT | wxRIGHT | wxTOP, 4);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* field = new wxTextCtrl(box, wxID_ANY, "");
        field->Disable();
        row->Add(field, 1, wxALIGN_CENTER_VERTICAL);
        row->Add(new wxButton(box, buttonId, " ... ", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 0,
                 wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
        settingsBox->Add(row, 0, wxEXPAND | wxALL, 4);
        return field;
    };
    generator_ = addFolder("Report Generator Directory: ", kBrowseGeneratorId);
    report_ = addFolder("Report Destination Directory: ", kBrowseReportId);
    auto* spotsRow = new wxBoxSizer(wxHORIZONTAL);
    spotsRow->Add(new wxStaticText(box, wxID_ANY, "Maximal number of spots per details page:   "), 0,
                  wxALIGN_CENTER_VERTICAL);
    spotsPerPage_ = new wxTextCtrl(box, wxID_ANY, "", wxDefaultPosition, wxSize(60, -1));
    spotsRow->Add(spotsPerPage_, 0, wxALIGN_CENTER_VERTICAL);
    settingsBox->Add(spotsRow, 0, wxALL, 4);
    column->Add(settingsBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer(1);
    buttons->Add(new wxButton(this, kCancelId, " Cancel "), 0, wxRIGHT, 6);
    ok_ = new wxButton(this, kOkId, "  OK  ");
    buttons->Add(ok_, 0);
    column->Add(buttons, 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(column);
    // Runs after SetSizerAndFit because it needs the fitted size. A fitted width of 300 is raised
    // to 360, one of 420 stays, and the user cannot shrink the window below the result.
    SetMinSize(wxSize(std::max(GetSize().x, 360), GetSize().y));
    SetSize(GetMinSize());

    ok_->Disable();
    const ConfigStore& store = GetConfigStore();
    const ReportAuthor author = ReadReportAuthor(store);
    spotsPerPage_->ChangeValue(
        wxString::Format("%ld", store.ReadLong(kSpotsPerPageKey, kDefaultSpotsPerPage)));
    std::string generatorFolder = store.ReadString(kTransformPathKey, "");
    // The default folder is shown in place of an empty setting. As Save writes whatever the field
    // shows, the next save stores this folder explicitly and the setting is no longer empty.
    generator_->ChangeValue(wxString::FromUTF8(generatorFolder.empty() ? DefaultGeneratorBase() : generatorFolder));
    report_->ChangeValue(wxString::FromUTF8(store.ReadString(kReportPathKey, "")));
    name_->ChangeValue(wxString::FromUTF8(author.name));
    job_->ChangeValue(wxString::FromUTF8(author.job));
    address_->ChangeValue(wxString::FromUTF8(author.address));
    mail_->ChangeValue(wxString::FromUTF8(author.mail));
    home_->ChangeValue(wxString::FromUTF8(author.home));
    loading_ = false;
    modified_ = false;

    Bind(wxEVT_BUTTON, &HtmlReportSettingsDialog::OnOK, this, kOkId);
    Bind(wxEVT_BUTTON, &HtmlReportSettingsDialog::OnCancel, this, kCancelId);
    Bind(wxEVT_BUTTON, &HtmlReportSettingsDialog::OnBrowseGeneratorFolder, this, kBrowseGeneratorId);
    Bind(wxEVT_BUTTON, &HtmlReportSettingsDialog::OnBrowseReportFolder, this, kBrowseReportId);
    // Bound without an id: text events are command events and travel up from the child controls,
    // so this one binding covers all the editable fields.
    Bind(wxEVT_TEXT, &HtmlReportSettingsDialog::OnTextChanged, this);
    Bind(wxEVT_CLOSE_WINDOW, &HtmlReportSettingsDialog::OnClose, this);
    CentreOnParent();
}

// Once set, the flag stays until Save clears it; typing the old text back does not disable OK
// again.
void HtmlReportSettingsDialog::MarkModified()
{
    if (loading_)
        return;
    ok_->Enable();
    modified_ = true;
}

void HtmlReportSettingsDialog::OnTextChanged(wxCommandEvent&) { MarkModified(); }

// Cancelling the chooser leaves both field and flag alone. Choosing the same folder again still
// counts as a change, since the old and new paths are not compared.
void HtmlReportSettingsDialog::Browse(wxTextCtrl& field, const char* message)
{
    const std::optional<std::string> chosen = ChooseReportFolder(this, message, field.GetValue().utf8_string());
    if (!chosen)
        return;
    // ChangeValue sends no text event, unlike SetValue, so MarkModified has to be called by hand;
    // otherwise OK could stay disabled after a folder was picked.
    field.ChangeValue(wxString::FromUTF8(*chosen));
    MarkModified();
}

void HtmlReportSettingsDialog::OnBrowseGeneratorFolder(wxCommandEvent&) { Browse(*generator_, kGeneratorMessage); }

void HtmlReportSettingsDialog::OnBrowseReportFolder(wxCommandEvent&) { Browse(*report_, kReportMessage); }

void HtmlReportSettingsDialog::Save()
{
    ConfigStore& store = GetConfigStore();
    // The text is parsed only here, so the user can type freely and an unusable entry turns into 0
    // when saved.
    store.WriteLong(kSpotsPerPageKey, ParseSpotsPerPage(spotsPerPage_->GetValue().utf8_string()));
    WriteReportAuthor(store, ReportAuthor{name_->GetValue().utf8_string(), job_->GetValue().utf8_string(),
                                          address_->GetValue().utf8_string(), mail_->GetValue().utf8_string(),
                                          home_->GetValue().utf8_string()});
    store.WriteString(kTransformPathKey, generator_->GetValue().utf8_string());
    store.WriteString(kReportPathKey, report_->GetValue().utf8_string());
    // The values hold for this session; a settings file that cannot be
    // written keeps the earlier ones.
    static_cast<void>(store.Flush());
    modified_ = false;
}

void HtmlReportSettingsDialog::OnOK(wxCommandEvent&)
{
    Save();
    EndModal(wxID_OK);
}

void HtmlReportSettingsDialog::OnCancel(wxCommandEvent&)
{
    // The question appears only after a change, and No is its default button, so nothing is stored
    // without an explicit Yes. The dialog ends with wxID_CANCEL even after saving, so the caller
    // cannot tell from the result whether settings changed.
    if (modified_ && ShowMessageBox("Do you want to save your changes ?", "HTML-Settings",
                                    wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) == wxYES)
        Save();
    EndModal(wxID_CANCEL);
}

void HtmlReportSettingsDialog::OnClose(wxCloseEvent&)
{
    // The close box takes the same path as Cancel, including the question. The event merely fits
    // the signature, as OnCancel reads nothing from it.
    wxCommandEvent event(wxEVT_BUTTON, kCancelId);
    OnCancel(event);
}
