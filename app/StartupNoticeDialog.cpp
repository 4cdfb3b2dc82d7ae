/*
 * Builds a warning notice from an icon beside wrapped text, with the OK button row below, and
 * sizes the window to fit.
 */
#include "app/StartupNoticeDialog.h"

#include "gui/MessageBox.h"

#include <wx/artprov.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

StartupNoticeDialog::StartupNoticeDialog(wxWindow* parent, const std::string& text)
    : wxDialog(parent, wxID_ANY, kProductName, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "startup_notice")
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX)), 0,
             wxALL, 10);
    auto* message = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(text));
    // Wrapped before the sizer fits the dialog, so that the height counts the wrapped lines.
    message->Wrap(FromDIP(kTextWidth));
    row->Add(message, 1, wxALL | wxEXPAND, 10);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 1, wxEXPAND);
    // OK hides a dialog that is not modal (wxDialog's own handling).
    if (wxSizer* buttons = CreateSeparatedButtonSizer(wxOK))
        column->Add(buttons, 0, wxALL | wxEXPAND, 10);
    SetSizerAndFit(column);
    // Centred last, because centring needs the fitted size.
    CentreOnParent();
}
