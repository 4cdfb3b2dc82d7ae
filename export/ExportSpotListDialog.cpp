/*
 * Lays out one row per entry of kPickFieldNames, then the sort controls and the buttons, and turns
 * the controls back into a PickFieldChoice on request. The starting ticks and sort field come from
 * a default-constructed PickFieldChoice. The field's index is the shared key: the same number
 * addresses the tick box, the spin control and the entry in the sort list.
 */
#include "export/ExportSpotListDialog.h"

#include "gui/MessageBox.h"
#include "gui/WindowHelpers.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

namespace {

wxStaticText* Label(wxWindow* parent, const char* text)
{
    auto* label = new wxStaticText(parent, wxID_ANY, text);
    SetStandardFont(label);
    return label;
}

}  // namespace

ExportSpotListDialog::ExportSpotListDialog(wxWindow* parent, const std::string& listName, bool withExtraColumns)
    : wxDialog(GetDialogParent(parent), wxID_ANY, "Export Spot List [" + wxString::FromUTF8(listName) + "]",
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialog")
{
    const int columns = withExtraColumns ? 2 : 1;
    auto* grid = new wxFlexGridSizer(columns, 0, 0);
    grid->Add(Label(this, "Field to Export"), 0, wxALIGN_CENTER_VERTICAL);
    if (withExtraColumns)
        grid->Add(Label(this, "Extra columns"), 0, wxALIGN_CENTER_VERTICAL);

    const PickFieldChoice initial;
    wxArrayString names;
    for (std::size_t i = 0; i < kPickFieldNames.size(); ++i) {
        names.Add(kPickFieldNames[i]);
        fieldBoxes_[i] = new wxCheckBox(this, wxID_ANY, kPickFieldNames[i]);
        fieldBoxes_[i]->SetValue(initial.ticked[i]);
        grid->Add(fieldBoxes_[i], 0, wxALIGN_CENTER_VERTICAL);
        if (withExtraColumns) {
            extraColumns_[i] = new wxSpinCtrl(this, wxID_ANY, "0", wxDefaultPosition, wxDefaultSize,
                                              wxSP_ARROW_KEYS, 0, 99, 0);
            grid->Add(extraColumns_[i], 0, wxALIGN_CENTER_VERTICAL);
        }
    }
    // The sizer fills its cells from left to right, so with two columns each single control below
    // needs a filler beside it. Without one the sort list would land to the right of its label.
    const auto emptyCell = [&] {
        if (withExtraColumns)
            grid->AddSpacer(0);
    };
    grid->Add(Label(this, "Sort by"), 0, wxTOP, 4);
    emptyCell();
    sortField_ = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, names);
    sortField_->SetSelection(initial.sortField);
    grid->Add(sortField_, 0, wxEXPAND);
    emptyCell();
    sortDescending_ = new wxCheckBox(this, wxID_ANY, "Sort Descending");
    grid->Add(sortDescending_, 0, wxTOP, 2);
    emptyCell();

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 12);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 8);
    SetSizerAndFit(top);
    CentreOnParent();
}

PickFieldChoice ExportSpotListDialog::Choice() const
{
    PickFieldChoice choice;
    for (std::size_t i = 0; i < fieldBoxes_.size(); ++i) {
        choice.ticked[i] = fieldBoxes_[i]->GetValue();
        // The spin controls exist only if the dialog was built with extra columns; otherwise the
        // pointers stay null and each field reports 0.
        choice.extraColumns[i] = extraColumns_[i] != nullptr ? extraColumns_[i]->GetValue() : 0;
    }
    // Without a selection the list gives a negative index (wxNOT_FOUND), which the intensity field
    // replaces.
    choice.sortField = sortField_->GetSelection() >= 0 ? sortField_->GetSelection() : pick_field::kIntensity;
    choice.sortDescending = sortDescending_->GetValue();
    return choice;
}
