/*
 * Asks for the folder of a gel image and returns the answer as a path with a result code. The
 * constructor cuts the folder from the stored path and uses it both to fill the field and to
 * compute its width. Typing and browsing change the same field, and ShowAndGetPath reads it only
 * after the dialog has ended with OK. The text is returned as entered, without a check that the
 * folder exists.
 */
#include "workspace/ExperimentPathDialog.h"

#include "export/ReportFolderChooser.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// The field grows with the path, but a very long or very short path must
// still give a dialog that fits a 1280 x 1024 screen and looks like one.
constexpr int kNarrowestField = 320;
constexpr int kWidestField = 900;

std::string NotFoundText(const std::string& gelFilePath)
{
    return "The path '" + gelFilePath +
           "' to the gel file is not valid.\nThe gel could not be found in the experiment directory also.\n"
           "Please enter the location of the gel file:";
}

}  // namespace

std::string GelFileFolder(const std::string& gelFilePath)
{
    // Either separator counts, whichever comes last: "C:\data/run/gel.tif" gives "C:\data/run".
    // For "/gel.tif" the separator is at 0 and the result is empty, as for a bare file name.
    const std::size_t separator = gelFilePath.find_last_of("/\\");
    return separator == std::string::npos ? std::string() : gelFilePath.substr(0, separator);
}

wxSize PathFieldSize(int averageCharWidth, int charHeight, std::size_t characters)
{
    const double width = (averageCharWidth + 0.5) * static_cast<double>(characters);
    // The width is capped before the cast, because converting a double beyond the range of int is
    // undefined.
    return {static_cast<int>(std::min(width, 1e9)), static_cast<int>(charHeight * 1.75)};
}

ExperimentPathDialog::ExperimentPathDialog(wxWindow* parent, const std::string& gelFilePath)
    : wxDialog(parent, wxID_ANY, "Enter Path...", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU, "ExperimentPathDialog")
{
    const std::string folder = GelFileFolder(gelFilePath);
    // Without escaping, an ampersand in the path would be taken as a mnemonic mark and not shown.
    auto* message = new wxStaticText(this, wxID_ANY, wxControl::EscapeMnemonics(wxString::FromUTF8(NotFoundText(gelFilePath))));

    auto* frame = new wxStaticBoxSizer(wxHORIZONTAL, this, "Experiment Path");
    // Characters are counted after decoding, as the UTF-8 bytes would count a letter such as ä
    // twice.
    const wxSize computed = PathFieldSize(GetCharWidth(), GetCharHeight(), wxString::FromUTF8(folder).length());
    // The field sends wxEVT_TEXT_ENTER, bound below, only with wxTE_PROCESS_ENTER.
    pathField_ = new wxTextCtrl(frame->GetStaticBox(), kPathId, wxString::FromUTF8(folder), wxDefaultPosition,
                                wxDefaultSize, wxTE_PROCESS_ENTER);
    // At 7 pixels per character, 40 characters need 300 and get 320, while 200 need 1500 and get
    // 900. The height never falls below the control's own best height.
    pathField_->SetMinSize(wxSize(std::clamp(computed.x, kNarrowestField, kWidestField),
                                  std::max(computed.y, pathField_->GetBestSize().y)));
    frame->Add(pathField_, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    frame->Add(new wxButton(frame->GetStaticBox(), kBrowseId, "Browse..."), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* update = new wxBoxSizer(wxHORIZONTAL);
    updateBox_ = new wxCheckBox(this, kUpdateId, wxEmptyString);
    update->Add(updateBox_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    update->Add(new wxStaticText(this, wxID_ANY,
                                 "Update in Database\n(all new gels for this Experiment will be stored in the given "
                                 "directory)"),
                0, wxALIGN_CENTER_VERTICAL);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(message, 0, wxALL, 10);
    sizer->Add(frame, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    sizer->Add(update, 0, wxALL, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    Centre();

    Bind(wxEVT_BUTTON, &ExperimentPathDialog::OnBrowse, this, kBrowseId);
    pathField_->Bind(wxEVT_TEXT_ENTER, &ExperimentPathDialog::OnEnter, this);
}

int ExperimentPathDialog::ShowAndGetPath(std::string& path)
{
    path.clear();
    if (ShowModal() != wxID_OK)
        return -1;
    path = pathField_->GetValue().utf8_string();
    return updateBox_->GetValue() ? 1 : 0;
}

void ExperimentPathDialog::OnBrowse(wxCommandEvent&)
{
    // The desktop's standard folder chooser, the one the report settings
    // use; it starts at the folder in the field.
    const std::optional<std::string> folder =
        ChooseReportFolder(this, "Choose Gel Directory...", pathField_->GetValue().utf8_string());
    // A cancelled chooser returns no value, and the field keeps its text.
    if (folder)
        pathField_->SetValue(wxString::FromUTF8(*folder));
}

void ExperimentPathDialog::OnEnter(wxCommandEvent&) { EndModal(wxID_OK); }
