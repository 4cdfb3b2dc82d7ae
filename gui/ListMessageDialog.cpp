#include "gui/ListMessageDialog.h"

#include "gui/MessageBox.h"
#include "gui/Unattended.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace {

wxStaticText* WrappedText(wxWindow* parent, const std::string& text)
{
    auto* label = new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(text));
    label->Wrap(ListMessageDialog::kTextWidth);
    return label;
}

}  // namespace

ListMessageDialog::ListMessageDialog(wxWindow* parent, const ListMessage& message)
    : wxDialog(parent, wxID_ANY, kProductName, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      text_(ListMessageText(message))
{
    auto* texts = new wxBoxSizer(wxVERTICAL);
    texts->Add(WrappedText(this, message.head), 0, wxBOTTOM, 6);
    wxArrayString lines;
    for (const std::string& item : message.items)
        lines.Add(wxString::FromUTF8(item));
    list_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, lines, wxLB_SINGLE | wxLB_HSCROLL);
    // Rows of the list's own font; GTK adds a few pixels of padding to each.
    const int rows = std::clamp(static_cast<int>(message.items.size()), 1, kVisibleRows);
    const int rowHeight = list_->GetCharHeight() + 8;
    list_->SetMinSize(wxSize(kTextWidth, rows * rowHeight + 8));
    texts->Add(list_, 1, wxEXPAND);
    if (!message.tail.empty())
        texts->Add(WrappedText(this, message.tail), 0, wxTOP, 8);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX)), 0,
             wxALL, 10);
    row->Add(texts, 1, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 10);

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(row, 1, wxEXPAND);
    main->Add(CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(main);
    SetEscapeId(wxID_OK);
    CentreOnParent();
}

void ShowListMessage(wxWindow* parent, const ListMessage& message)
{
    if (IsUnattended()) {
        ReportUnattended(kProductName, ListMessageText(message));
        return;
    }
    ListMessageDialog dialog(parent ? parent : GetDialogParent(nullptr), message);
    // The dialog has one answer; how it was closed changes nothing.
    static_cast<void>(dialog.ShowModal());
}
