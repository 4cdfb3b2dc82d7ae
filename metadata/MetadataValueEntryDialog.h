#pragma once

#include <wx/dialog.h>

#include <string>

class wxButton;
class wxTextCtrl;

// MetadataValueEntryDialog: one option of an option key: its name (the
// option's text), URL suffix and comment. "OK" is enabled exactly while the
// name is not blank, and stays disabled until the user changes a field. Ends
// with 1001 "OK" (the three texts read back) or 1002 "Cancel"; closing the
// window gives wxID_CANCEL. Always 250 x 250 (or larger when the fields
// need it); nothing is checked against other options here.
class MetadataValueEntryDialog : public wxDialog {
public:
    static constexpr int kOk = 1001;
    static constexpr int kCancel = 1002;
    static constexpr int kNameField = 1003;
    static constexpr int kCommentField = 1004;
    static constexpr int kSuffixField = 1005;

    MetadataValueEntryDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                             const wxPoint& position = wxDefaultPosition, long style = wxDEFAULT_DIALOG_STYLE,
                             const wxString& name = "dialogBox");

    // Sets the three texts and shows them; "OK" stays as it is.
    void SetValues(const std::string& name, const std::string& comment, const std::string& suffix);
    const std::string& GetValueName() const { return name_; }
    const std::string& GetComment() const { return comment_; }
    const std::string& GetSuffix() const { return suffix_; }

    wxTextCtrl* NameField() const { return nameField_; }
    wxTextCtrl* SuffixField() const { return suffixField_; }
    wxTextCtrl* CommentField() const { return commentField_; }
    wxButton* OkButton() const { return ok_; }

    void TransferToControls();
    void ReadControls();

private:
    void OnTextChanged(wxCommandEvent& event);

    bool updating_ = false;
    wxTextCtrl* nameField_ = nullptr;
    wxTextCtrl* commentField_ = nullptr;
    wxTextCtrl* suffixField_ = nullptr;
    wxButton* ok_ = nullptr;
    std::string name_;
    std::string comment_;
    std::string suffix_;
};
