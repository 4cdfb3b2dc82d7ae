/*
 * Lays out a framed text field above two buttons and wraps the dialog in a blocking call that
 * takes and returns UTF-8 strings.
 */
#include "gui/TextValueDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

TextValueDialog::TextValueDialog(wxWindow* parent, const std::string& title, const std::string& message,
                                 const std::string& value)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    auto* frame = new wxStaticBoxSizer(wxHORIZONTAL, this, wxString::FromUTF8(message));
    // The field is a child of the static box rather than of the dialog, as wxWidgets recommends
    // for controls inside a wxStaticBoxSizer.
    field_ = new wxTextCtrl(frame->GetStaticBox(), wxID_ANY, wxString::FromUTF8(value), wxDefaultPosition,
                            wxSize(200, 80), wxTE_MULTILINE);
    frame->Add(field_, 1, wxEXPAND | wxALL, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // The standard ids wxID_OK and wxID_CANCEL let wxDialog end the modal loop by itself, so no
    // handlers are bound here.
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    buttons->Add(ok, 0, wxRIGHT, 10);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(frame, 1, wxEXPAND | wxALL, 10);
    sizer->Add(buttons, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    CentreOnParent();
}

std::string AskTextValue(wxWindow* parent, const std::string& title, const std::string& message,
                         const std::string& value)
{
    auto* dialog = new TextValueDialog(parent, title, message, value);
    // The text is copied out while the field still exists; any result other than OK gives back the
    // value passed in.
    const std::string result = dialog->ShowModal() == wxID_OK ? dialog->Field()->GetValue().utf8_string() : value;
    // Destroyed once pending events are handled: the caller may be running
    // from one of the dialog's own events.
    dialog->Hide();
    dialog->Destroy();
    return result;
}
