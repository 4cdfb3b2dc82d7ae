#pragma once

#include "model/metadata/MetadataAnnotation.h"
#include "model/metadata/MetadataKey.h"

#include <wx/dialog.h>

#include <vector>

class wxButton;
class wxListCtrl;
class wxListEvent;

// MetadataValueSelectDialog: the value or values of an option key for one
// object. It shows the key, lists its options (one line each: text, URL
// suffix, comment; one selectable line for a Single Select key, several for
// a Multi Select key), pre-selects the object's current values (trimmed,
// case-blind) or, without an annotation, the key's defaults, and ends with
// 1001 "OK" (Selected() filled, ascending), 1002 "Cancel" or 1004 "Clear";
// closing the window gives wxID_CANCEL. "OK" is enabled exactly while a line
// is selected. The caller stores.
class MetadataValueSelectDialog : public wxDialog {
public:
    static constexpr int kOk = 1001;
    static constexpr int kCancel = 1002;
    static constexpr int kOptionList = 1003;
    static constexpr int kClear = 1004;

    MetadataValueSelectDialog(const MetadataKey& key, const MetadataAnnotation& annotation, wxWindow* parent,
                              wxWindowID id, const wxString& title, const wxPoint& position = wxDefaultPosition,
                              const wxSize& size = wxSize(300, 600), long style = wxDEFAULT_DIALOG_STYLE,
                              const wxString& name = "dialogBox");

    const std::vector<int>& Selected() const { return selected_; }
    wxListCtrl* OptionList() const { return list_; }
    wxButton* OkButton() const { return ok_; }
    wxButton* ClearButton() const { return clear_; }

private:
    void OnButton(wxCommandEvent& event);
    void UpdateOk();

    std::vector<int> selected_;
    wxListCtrl* list_ = nullptr;
    wxButton* ok_ = nullptr;
    wxButton* clear_ = nullptr;
};
