/*
 * Lays out a small form with a text, a URL suffix and a comment field above a row of buttons, and
 * ends its modal run with the id of the button pressed. The fields start empty and are reached
 * through the accessors. "Clear" empties nothing itself: acting on that result is up to the
 * caller.
 */
#include "metadata/MetadataTextValueDialog.h"

#include "gui/WindowHelpers.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

MetadataTextValueDialog::MetadataTextValueDialog(bool singleLine, wxWindow* parent, wxWindowID id,
                                                 const wxString& title, bool withClear, const wxPoint& position,
                                                 const wxSize& size, long style, const wxString& name)
    : wxDialog(parent, id, title, position, size, style, name)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto addLabel = [&](const char* label) {
        column->Add(SetStandardFont(new wxStaticText(this, wxID_ANY, label)), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 2);
    };
    // Leaves 2 pixels on each side: a width of 300 gives fields of 296. A default width of -1
    // stays -1, so wxWidgets picks the size.
    const int fieldWidth = size.x > 4 ? size.x - 4 : -1;
    addLabel("Text: ");
    text_ = new wxTextCtrl(this, kTextField, "", wxDefaultPosition, wxSize(fieldWidth, 33),
                           singleLine ? 0 : wxTE_MULTILINE);
    // A single-line field keeps its height; a multi-line one shares spare height equally with the
    // comment field.
    column->Add(text_, singleLine ? 0 : 1, wxEXPAND | wxLEFT | wxRIGHT, 2);
    addLabel("URL-Suffix: ");
    url_ = new wxTextCtrl(this, kUrlField, "", wxDefaultPosition, wxSize(fieldWidth, 22));
    column->Add(url_, 0, wxEXPAND | wxLEFT | wxRIGHT, 2);
    addLabel("Comment: ");
    comment_ = new wxTextCtrl(this, kCommentField, "", wxDefaultPosition, wxSize(fieldWidth, 33), wxTE_MULTILINE);
    column->Add(comment_, 1, wxEXPAND | wxLEFT | wxRIGHT, 2);

    auto* buttons = new wxGridSizer(1, withClear ? 3 : 2, 0, 4);
    buttons->Add(new wxButton(this, kOk, "OK"), 0, wxEXPAND);
    buttons->Add(new wxButton(this, kCancel, "Cancel"), 0, wxEXPAND);
    if (withClear)
        buttons->Add(new wxButton(this, kClear, "Clear"), 0, wxEXPAND);
    column->Add(buttons, 0, wxEXPAND | wxALL, 4);
    SetSizer(column);
    Layout();

    // Every button ends the dialog with its own id.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { EndModal(event.GetId()); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(wxID_CANCEL); });
}
