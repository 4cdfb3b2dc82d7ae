#pragma once

#include <wx/dialog.h>

class wxTextCtrl;

// MetadataTextValueDialog: one value of a text key: its text, URL suffix and
// comment. The caller fills the three fields, runs the dialog modally and
// reads them back by the result: 1001 "OK", 1002 "Cancel", 1006 "Clear"
// (present only when asked for); closing the window gives wxID_CANCEL
// (5101). Nothing is checked or stored here.
class MetadataTextValueDialog : public wxDialog {
public:
    static constexpr int kOk = 1001;
    static constexpr int kCancel = 1002;
    static constexpr int kTextField = 1003;
    static constexpr int kCommentField = 1004;
    static constexpr int kUrlField = 1005;
    static constexpr int kClear = 1006;

    MetadataTextValueDialog(bool singleLine, wxWindow* parent, wxWindowID id, const wxString& title, bool withClear,
                            const wxPoint& position = wxDefaultPosition, const wxSize& size = wxSize(300, 450),
                            long style = wxDEFAULT_DIALOG_STYLE, const wxString& name = "dialogBox");

    wxTextCtrl* TextField() const { return text_; }
    wxTextCtrl* UrlField() const { return url_; }
    wxTextCtrl* CommentField() const { return comment_; }

private:
    wxTextCtrl* text_ = nullptr;
    wxTextCtrl* url_ = nullptr;
    wxTextCtrl* comment_ = nullptr;
};
