#pragma once

#include <wx/dialog.h>

#include <vector>

class SuperSpotGridTable;
class wxCheckBox;

// ColumnChooserDialog: one check box per table column (its window id the
// column id, its label the long title, checked when shown); OK and Cancel.
// The boxes scroll when they would make the dialog taller than the screen,
// so that OK and Cancel stay on it.
class ColumnChooserDialog : public wxDialog {
public:
    ColumnChooserDialog(wxWindow* parent, const wxString& title, const SuperSpotGridTable& table);

    const std::vector<wxCheckBox*>& Boxes() const { return boxes_; }

private:
    std::vector<wxCheckBox*> boxes_;
};
