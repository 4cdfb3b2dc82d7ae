#pragma once

#include <wx/dialog.h>

class wxBoxSizer;
class wxButton;
class wxStaticText;
class wxTextCtrl;

// The modal "Database Error" dialog: a short message, the technical details
// (driver error texts and the last SQL statement) behind ">> Details", and
// either Terminate and Ignore or OK. It decides nothing: ShowModal returns the
// pressed button's id (the close box and Escape give wxID_CANCEL, which
// callers treat like Ignore).
class DatabaseErrorDialog : public wxDialog {
public:
    enum : int {
        kDetailsId = 6000,
        kTerminateId = 6001,
        kIgnoreId = 6002,
        kOkId = 6003,
    };
    static constexpr int kStartWidth = 500;
    static constexpr int kStartHeight = 150;
    static constexpr int kDetailsHeight = 300;

    DatabaseErrorDialog(wxWindow* parent, const wxString& message, const wxString& details,
                        bool terminateOrIgnore);

    bool DetailsShown() const;
    int BaseHeight() const { return baseHeight_; }

private:
    void OnDetails(wxCommandEvent& event);
    void OnEnd(wxCommandEvent& event);

    int width_ = kStartWidth;
    int baseHeight_ = 0;
    wxStaticText* message_ = nullptr;
    wxTextCtrl* details_ = nullptr;
    wxButton* detailsButton_ = nullptr;
};
