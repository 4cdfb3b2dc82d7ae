/*
 * Edits the name, URL suffix and comment of one option in a modal dialog. The texts live twice, in
 * the controls and in three member strings. SetValues fills the strings and then the controls;
 * each edit by the user copies all three controls back and judges OK again by the name. A caller
 * sets the values, shows the dialog modally and reads the getters once it ends with kOk.
 */
#include "metadata/MetadataValueEntryDialog.h"

#include "metadata/KeyDialogLayout.h"
#include "gui/WindowHelpers.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

// An empty text has no such character either, so "" counts as blank just like " \t".
bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

}  // namespace

MetadataValueEntryDialog::MetadataValueEntryDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                                                   const wxPoint& position, long style, const wxString& name)
    : wxDialog(parent, id, title, position, wxSize(250, 250), style, name)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto addLabel = [&](const char* label) {
        column->Add(SetStandardFont(new wxStaticText(this, wxID_ANY, label)), 0, wxLEFT | wxRIGHT | wxTOP, 4);
    };
    // GTK's own heights for the single-line fields: 22 pixels cut the text.
    nameField_ = new wxTextCtrl(this, kNameField, "", wxDefaultPosition, wxSize(240, -1));
    commentField_ = new wxTextCtrl(this, kCommentField, "", wxDefaultPosition, wxSize(240, 60), wxTE_MULTILINE);
    suffixField_ = new wxTextCtrl(this, kSuffixField, "", wxDefaultPosition, wxSize(240, -1));
    addLabel("Name:");
    column->Add(nameField_, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    addLabel("Suffix:");
    column->Add(suffixField_, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    addLabel("Comment:");
    column->Add(commentField_, 1, wxEXPAND | wxLEFT | wxRIGHT, 4);

    ok_ = AddOkCancelRow(*this, *column, kOk, kCancel);
    FinishColumnLayout(*this, column);

    // Text events are command events and climb from the fields to the dialog, so one handler
    // serves all three.
    Bind(wxEVT_TEXT, &MetadataValueEntryDialog::OnTextChanged, this);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        ReadControls();
        EndModal(kOk);
    }, kOk);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kCancel); }, kCancel);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(wxID_CANCEL); });
}

void MetadataValueEntryDialog::SetValues(const std::string& name, const std::string& comment, const std::string& suffix)
{
    name_ = name;
    comment_ = comment;
    suffix_ = suffix;
    TransferToControls();
}

void MetadataValueEntryDialog::TransferToControls()
{
    // Filled under the flag: a text put there is no change of the user's.
    updating_ = true;
    // ChangeValue, unlike SetValue, sends no wxEVT_TEXT, so filling the fields leaves OK's state
    // alone.
    nameField_->ChangeValue(wxString::FromUTF8(name_));
    commentField_->ChangeValue(wxString::FromUTF8(comment_));
    suffixField_->ChangeValue(wxString::FromUTF8(suffix_));
    updating_ = false;
    Refresh();
}

void MetadataValueEntryDialog::ReadControls()
{
    name_ = Utf8(nameField_->GetValue());
    comment_ = Utf8(commentField_->GetValue());
    suffix_ = Utf8(suffixField_->GetValue());
}

void MetadataValueEntryDialog::OnTextChanged(wxCommandEvent& event)
{
    event.Skip();
    if (updating_)
        return;
    // The strings follow every edit, so after Cancel the getters give the typed text too; a caller
    // must go by the return code.
    ReadControls();
    ok_->Enable(!IsBlank(name_));
}
