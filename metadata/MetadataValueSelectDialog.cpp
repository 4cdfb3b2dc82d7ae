/*
 * Shows an option key and lets the user pick among its options. The constructor builds the whole
 * window, selects the lines that PreselectedOptions names, and only then connects the events. From
 * there the list's selection alone decides whether OK is enabled, and OnButton turns it into
 * option indexes when OK ends the dialog. The result is a list of indexes into the key's
 * DefaultValues(), which must therefore not be reordered between building the dialog and using
 * Selected().
 */
#include "metadata/MetadataValueSelectDialog.h"

#include "gui/WindowHelpers.h"
#include "model/metadata/AnnotationGrid.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

MetadataValueSelectDialog::MetadataValueSelectDialog(const MetadataKey& key, const MetadataAnnotation& annotation,
                                                     wxWindow* parent, wxWindowID id, const wxString& title,
                                                     const wxPoint& position, const wxSize& size, long style,
                                                     const wxString& name)
    : wxDialog(parent, id, title, position, size, style, name)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    // The default width of 300 gives 296; a width of 4 or less, such as wxDefaultSize's -1, leaves
    // the choice to the control.
    const int fieldWidth = size.x > 4 ? size.x - 4 : -1;

    auto* info = new wxStaticBoxSizer(wxVERTICAL, this, " Key Information ");
    wxWindow* box = info->GetStaticBox();
    auto addLine = [&](const char* label, const std::string& value) {
        info->Add(SetStandardFont(new wxStaticText(box, wxID_ANY, label)), 0, wxEXPAND);
        // A static text takes "&" as a mnemonic mark, so it is escaped to show as typed: "R&D"
        // would otherwise lose its "&".
        info->Add(new wxStaticText(box, wxID_ANY, wxControl::EscapeMnemonics(wxString::FromUTF8(value)),
                                   wxDefaultPosition, wxSize(fieldWidth, 22),
                                   wxST_ELLIPSIZE_END),
                  0, wxEXPAND);
    };
    addLine("Name: ", key.GetName());
    addLine("Type: ", key.GetValueTypeName());
    addLine("URL-Prefix: ", key.GetUrlPrefix());
    info->Add(SetStandardFont(new wxStaticText(box, wxID_ANY, "Comment: ")), 0, wxEXPAND);
    info->Add(new wxTextCtrl(box, wxID_ANY, wxString::FromUTF8(key.GetComment()), wxDefaultPosition,
                             wxSize(fieldWidth, 44), wxTE_MULTILINE | wxTE_READONLY),
              0, wxEXPAND);
    column->Add(info, 0, wxEXPAND | wxALL, 2);

    auto* values = new wxStaticBoxSizer(wxVERTICAL, this, " Selected value(s) ");
    // Without wxLC_SINGLE_SEL a report list allows several selected lines, which is what a
    // multi-select key needs.
    list_ = new wxListCtrl(values->GetStaticBox(), kOptionList, wxDefaultPosition, wxSize(fieldWidth, 220),
                           wxLC_REPORT | (key.IsMultiSelect() ? 0 : wxLC_SINGLE_SEL));
    list_->InsertColumn(0, "Name", wxLIST_FORMAT_LEFT, 110);
    list_->InsertColumn(1, "Suffix", wxLIST_FORMAT_LEFT, 70);
    list_->InsertColumn(2, "Comment", wxLIST_FORMAT_LEFT, 110);
    const MetadataValueList& options = key.DefaultValues();
    for (std::size_t i = 0; i < options.size(); ++i) {
        // Options go in at their own index and the list is not sorted, so line i is option i. The
        // preselection and Selected() both rest on this.
        const long line = list_->InsertItem(static_cast<long>(i), wxString::FromUTF8(options[i].text));
        list_->SetItem(line, 1, wxString::FromUTF8(options[i].urlSuffix));
        list_->SetItem(line, 2, wxString::FromUTF8(options[i].comment));
    }
    values->Add(list_, 1, wxEXPAND);
    column->Add(values, 1, wxEXPAND | wxALL, 2);

    auto* buttons = new wxGridSizer(1, 3, 0, 4);
    ok_ = new wxButton(this, kOk, "OK");
    clear_ = new wxButton(this, kClear, "Clear");
    buttons->Add(ok_, 0, wxEXPAND);
    buttons->Add(new wxButton(this, kCancel, "Cancel"), 0, wxEXPAND);
    buttons->Add(clear_, 0, wxEXPAND);
    column->Add(buttons, 0, wxEXPAND | wxALL, 4);
    SetSizer(column);
    Layout();

    // The list's events are bound further down, so selecting lines here does not reach the
    // handlers and OK has to be set by hand.
    const std::vector<int> preselected = PreselectedOptions(key, annotation);
    for (int line : preselected)
        list_->SetItemState(line, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    ok_->Enable(!preselected.empty());
    ok_->SetFocus();

    list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { ok_->Enable(); });
    // Losing one line may leave others selected in a multi-select list, so the count is asked
    // again; a newly selected line needs no count.
    list_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateOk(); });
    Bind(wxEVT_BUTTON, &MetadataValueSelectDialog::OnButton, this);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(wxID_CANCEL); });
}

void MetadataValueSelectDialog::UpdateOk() { ok_->Enable(list_->GetSelectedItemCount() > 0); }

void MetadataValueSelectDialog::OnButton(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case kCancel: EndModal(kCancel); return;
    case kOk:
        selected_.clear();
        for (long line = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); line != -1;
             line = list_->GetNextItem(line, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
            selected_.push_back(static_cast<int>(line));
        EndModal(kOk);
        return;
    case kClear: EndModal(kClear); return;
    default: return;
    }
}
