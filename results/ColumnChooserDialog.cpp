#include "results/ColumnChooserDialog.h"

#include "model/results/SuperSpotGridTable.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

ColumnChooserDialog::ColumnChooserDialog(wxWindow* parent, const wxString& title, const SuperSpotGridTable& table)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialog")
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "");
    for (int id : table.GetColumnIds()) {
        const TableColumn* tableColumn = table.FindColumn(id);
        auto* check = new wxCheckBox(box->GetStaticBox(), id, wxString::FromUTF8(tableColumn->longTitle));
        check->SetValue(tableColumn->visible);
        box->Add(check, 0, wxALL, 2);
        boxes_.push_back(check);
    }
    column->Add(box, 1, wxEXPAND | wxALL, 6);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    buttons->Add(ok, 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
    column->Add(buttons, 0, wxALIGN_CENTRE);
    SetSizerAndFit(column);
}
