#pragma once

#include "export/PickListFields.h"

#include <array>
#include <string>

#include <wx/dialog.h>

class wxCheckBox;
class wxChoice;
class wxSpinCtrl;

// ExportSpotListDialog: which fields a spot list export writes, the sort
// field and direction, and (for the spreadsheet export) how many empty
// columns follow each field. It only collects the choices; the export reads
// them after OK (Choice()).
class ExportSpotListDialog : public wxDialog {
public:
    ExportSpotListDialog(wxWindow* parent, const std::string& listName, bool withExtraColumns);

    // The state of the controls.
    PickFieldChoice Choice() const;

    wxChoice* SortField() const { return sortField_; }
    wxCheckBox* SortDescending() const { return sortDescending_; }
    wxCheckBox* FieldBox(int field) const { return fieldBoxes_[static_cast<std::size_t>(field)]; }
    // Null without extra columns.
    wxSpinCtrl* ExtraColumns(int field) const { return extraColumns_[static_cast<std::size_t>(field)]; }

private:
    wxChoice* sortField_ = nullptr;
    wxCheckBox* sortDescending_ = nullptr;
    std::array<wxCheckBox*, pick_field::kCount> fieldBoxes_{};
    std::array<wxSpinCtrl*, pick_field::kCount> extraColumns_{};
};
