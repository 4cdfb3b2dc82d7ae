/*
 * Builds a check box for each column of the table, stacks the boxes in a scrolled area above OK
 * and Cancel, and fits the dialog to them. The table is only read here: ticking a box changes
 * nothing in it, and the ticks stay in the boxes for whoever reads them after OK.
 */
#include "results/ColumnChooserDialog.h"

#include "gui/ScreenPlacement.h"
#include "model/results/SuperSpotGridTable.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/settings.h>
#include <wx/statbox.h>

ColumnChooserDialog::ColumnChooserDialog(wxWindow* parent, const wxString& title, const SuperSpotGridTable& table)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialog")
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "");
    auto* scroller = new wxScrolledWindow(box->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL,
                                          "panel");
    auto* checks = new wxBoxSizer(wxVERTICAL);
    for (int id : table.GetColumnIds()) {
        const TableColumn* tableColumn = table.FindColumn(id);
        auto* check = new wxCheckBox(scroller, id, wxString::FromUTF8(tableColumn->longTitle));
        check->SetValue(tableColumn->visible);
        checks->Add(check, 0, wxALL, 2);
        boxes_.push_back(check);
    }
    scroller->SetSizer(checks);
    const wxSize all = checks->GetMinSize();
    const int scrollBar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, scroller);
    // The width leaves room for the scroll bar, which would otherwise cover the longest title; the
    // metric is -1 where the platform does not know it.
    scroller->SetMinSize(wxSize(all.x + std::max(scrollBar, 0), all.y));
    // One scroll step is about one row: 40 boxes in 1000 pixels give 25. The two limits avoid a
    // division by zero without columns and a step of 0.
    scroller->SetScrollRate(0, std::max(all.y / std::max<int>(static_cast<int>(boxes_.size()), 1), 1));
    box->Add(scroller, 1, wxEXPAND);
    column->Add(box, 1, wxEXPAND | wxALL, 6);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    buttons->Add(ok, 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
    column->Add(buttons, 0, wxALIGN_CENTRE);
    SetSizerAndFit(column);
    // Taller than the screen, the boxes give up what is missing and scroll.
    const wxPoint near = parent != nullptr ? parent->GetScreenPosition() : wxPoint();
    const int excess = GetSize().y - UsableHeightAt(near);
    if (excess > 0) {
        // With boxes 1000 pixels high and 300 too many, 700 remain; 60 is the least.
        scroller->SetMinSize(wxSize(scroller->GetMinSize().x, std::max(all.y - excess, 60)));
        Fit();
    }
}
