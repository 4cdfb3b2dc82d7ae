/*
 * Ends a one-column dialog: AddOkCancelRow comes first, so that the best size FinishColumnLayout
 * measures includes the row.
 */
#include "metadata/KeyDialogLayout.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

wxButton* AddOkCancelRow(wxDialog& dialog, wxSizer& column, int okId, int cancelId)
{
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(&dialog, okId, "OK");
    ok->Disable();
    buttons->Add(ok, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(&dialog, cancelId, "Cancel"));
    column.Add(buttons, 0, wxALIGN_CENTER | wxALL, 6);
    return ok;
}

void FinishColumnLayout(wxDialog& dialog, wxSizer* column)
{
    dialog.SetSizer(column);
    wxSize fitting = dialog.GetSize();
    // Takes the larger of each dimension: 300 x 200 against a best size of 280 x 240 gives 300 x
    // 240.
    fitting.IncTo(dialog.GetBestSize());
    dialog.SetSize(fitting);
    dialog.Layout();
}
