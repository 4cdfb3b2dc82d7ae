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

// Room beside a line's text in the list: margins and the scroll bar.
constexpr int kLinePadding = 40;
constexpr int kMaxListWidth = 1100;

wxStaticText* WrappedText(wxWindow* parent, const std::string& text)
{
    // A label reads "&" as a mnemonic mark: "Run & 1" showed as "Run  1".
    auto* label = new wxStaticText(parent, wxID_ANY, wxControl::EscapeMnemonics(wxString::FromUTF8(text)));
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
    // As wide as the longest line needs, within what a 1280-pixel screen
    // holds beside the icon; a longer line scrolls sideways.
    int widest = kTextWidth;
    for (const wxString& line : lines)
        widest = std::max(widest, list_->GetTextExtent(line).x + kLinePadding);
    list_->SetMinSize(wxSize(std::min(widest, kMaxListWidth), rows * rowHeight + 8));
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
