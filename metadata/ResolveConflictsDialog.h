#pragma once

#include "model/metadata/MetadataKeyImport.h"

#include <wx/dialog.h>

#include <vector>

class wxCheckListBox;

// ResolveConflictsDialog: lists the imported keys that clash with existing
// keys of another definition, one check box each: a checked key is skipped
// on import, an unchecked one is merged into the existing key. It edits
// the caller's list in place (line i is entry i); its skip flags follow the
// check marks whatever button ends the dialog, and the import reads them
// only after OK. A toggle on one of several highlighted lines applies to
// all of them.
//
// Ends with 1101 (OK) or 1102 (Cancel); closing the window gives wxID_CANCEL.
class ResolveConflictsDialog : public wxDialog {
public:
    static constexpr int kOkId = 1101;
    static constexpr int kCancelId = 1102;

    ResolveConflictsDialog(std::vector<KeyConflict>& conflicts, wxWindow* parent, wxWindowID id = wxID_ANY,
                           const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                           long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
                           const wxString& name = wxASCII_STR("dialogBox"));

    wxCheckListBox& List() { return *list_; }

    // Line `line` was toggled by the user: the other highlighted lines take
    // its state, and every line's state goes to its entry's skip flag.
    void OnCheckToggled(int line);

private:
    void Fill();
    void OnButton(wxCommandEvent& event);

    bool updating_ = false;
    std::vector<KeyConflict>& conflicts_;
    wxCheckListBox* list_ = nullptr;
};

// Installs the dialog as the key import's conflict resolver (Cancel in an
// unattended run). Called once at start-up.
void InstallMetadataWindows();
