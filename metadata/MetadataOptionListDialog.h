#pragma once

#include "model/metadata/MetadataOptionList.h"

#include <wx/dialog.h>

#include <string>
#include <vector>

class HoverBitmapButton;
class wxButton;
class wxCheckListBox;

// MetadataOptionListDialog: the options of an option key in a check list,
// a check marking a default selection, with small buttons that add, edit
// and delete options (through MetadataValueEntryDialog). In single choice
// at most one option is checked. "OK" is enabled while at least one option
// is checked. The caller fills it (SetOptions), runs it modally and after
// 1005 "OK" reads it back (GetOptions); 1006 "Cancel" and closing the
// window (wxID_CANCEL) leave the caller's lists alone. Stores nothing.
class MetadataOptionListDialog : public wxDialog {
public:
    static constexpr int kOk = 1005;
    static constexpr int kCancel = 1006;
    static constexpr int kNew = 1002;
    static constexpr int kDelete = 1003;
    static constexpr int kEdit = 1004;

    MetadataOptionListDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                             const wxPoint& position = wxDefaultPosition, const wxSize& size = wxSize(350, 250),
                             long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

    // Copies the lists (one check per option from `checks`) and shows them.
    void SetOptions(const std::vector<std::string>& texts, const std::vector<std::string>& comments,
                    const std::vector<std::string>& suffixes, const std::vector<bool>& checks, bool singleChoice);
    // Replaces the caller's lists by the dialog's; `selected` gets the
    // checked indices, ascending.
    void GetOptions(std::vector<std::string>& texts, std::vector<std::string>& comments,
                    std::vector<std::string>& suffixes, std::vector<int>& selected) const;

    const MetadataOptionList& Options() const { return options_; }
    wxCheckListBox* List() const { return list_; }
    wxButton* OkButton() const { return ok_; }
    HoverBitmapButton* NewButton() const { return new_; }
    HoverBitmapButton* EditButton() const { return edit_; }
    HoverBitmapButton* DeleteButton() const { return delete_; }

    void FillList(bool reset);
    void UpdateState();

private:
    void OnCheckToggled(wxCommandEvent& event);
    void OnNew(wxCommandEvent& event);
    void OnEdit(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    // Tells the user why an edit was refused: a message for a duplicate, a
    // beep for an empty text.
    void ReportRefusal(OptionEditOutcome outcome);
    HoverBitmapButton* MakeButton(int id, const char* resource, const char* tooltip);

    bool updating_ = false;
    MetadataOptionList options_;
    wxCheckListBox* list_ = nullptr;
    wxButton* ok_ = nullptr;
    HoverBitmapButton* new_ = nullptr;
    HoverBitmapButton* edit_ = nullptr;
    HoverBitmapButton* delete_ = nullptr;
    bool singleChoice_ = false;
    bool inToggle_ = false;
};
