/*
 * Lets the user pick one id from a list and edit that list in place. The panel keeps references to
 * the caller's two vectors, so both must outlive it. Combo entry 0 is the blank one, which puts
 * list index n at entry n + 1; ChosenIndex undoes that shift for GetValue, ShowDescription and
 * OnEdit. Whatever changes the selection or the chosen description ends in ShowDescription, which
 * keeps the text field in step.
 */
#include "workspace/PuzzleIdPanel.h"

#include "gui/TextValueDialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/toplevel.h>

namespace {

constexpr const char* kCaption = "Puzzle info";
constexpr int kDescriptionWidth = 200;

// The boxes this panel asks with belong to the dialog that holds it: on GTK
// a box owned by the window under a modal dialog may open behind it.
wxWindow* AskingParent(wxWindow* panel) { return wxGetTopLevelParent(panel); }

}  // namespace

// A newline at the end is replaced too: "a\nb\n" gives "a, b, ".
std::string PuzzleDescriptionLine(const std::string& description)
{
    std::string line;
    for (const char c : description) {
        if (c == '\n')
            line += ", ";
        else
            line += c;
    }
    return line;
}

PuzzleIdPanel::PuzzleIdPanel(wxWindow* parent, const std::string& label, std::vector<std::string>& ids,
                             std::vector<std::string>& descriptions)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE),
      ids_(ids), descriptions_(descriptions)
{
    // An index found through ids_ is used on descriptions_ without another check, so the shorter
    // list must be filled up before anything can be chosen.
    if (descriptions_.size() < ids_.size())
        descriptions_.resize(ids_.size());
    choice_ = new wxComboBox(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                             wxCB_READONLY);
    choice_->SetMinSize(wxSize(12 * GetCharWidth(), -1));
    choice_->Append(wxString());
    for (const std::string& id : ids_)
        choice_->Append(wxString::FromUTF8(id));
    description_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(kDescriptionWidth, -1));
    // The field only displays the description on one line; changes go through OnEdit, which works
    // on the stored text with its line breaks.
    description_->Disable();

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(label)), 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(choice_, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    sizer->Add(description_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    sizer->Add(new wxButton(this, kEditId, "Edit"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    sizer->Add(new wxButton(this, kNewId, "New"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    SetSizerAndFit(sizer);

    choice_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { ShowDescription(); });
    Bind(wxEVT_BUTTON, &PuzzleIdPanel::OnEdit, this, kEditId);
    Bind(wxEVT_BUTTON, &PuzzleIdPanel::OnNew, this, kNewId);
}

void PuzzleIdPanel::SelectId(const std::string& id)
{
    if (id.empty()) {
        choice_->SetSelection(0);
    } else {
        // The id at index 2 selects entry 3. An id missing from the list clears the selection, and
        // GetValue then returns an empty string, just as for entry 0.
        const auto found = std::find(ids_.begin(), ids_.end(), id);
        choice_->SetSelection(found == ids_.end() ? wxNOT_FOUND : static_cast<int>(found - ids_.begin()) + 1);
    }
    // Setting the selection from code sends no wxEVT_COMBOBOX, so the handler bound in the
    // constructor does not run and the description must be refreshed here.
    ShowDescription();
}

std::string PuzzleIdPanel::GetValue() const
{
    const int index = ChosenIndex();
    return index < 0 ? std::string() : ids_[static_cast<std::size_t>(index)];
}

int PuzzleIdPanel::ChosenIndex() const
{
    const int selection = choice_->GetSelection();
    // No selection (wxNOT_FOUND, -1) and the blank entry 0 both fall below 1 and give -1. With
    // three ids, entries 1 to 3 become indexes 0 to 2.
    if (selection < 1 || selection > static_cast<int>(ids_.size()))
        return -1;
    return selection - 1;
}

void PuzzleIdPanel::ShowDescription()
{
    const int index = ChosenIndex();
    // ChangeValue, unlike SetValue, sends no text event.
    description_->ChangeValue(
        index < 0 ? wxString() : wxString::FromUTF8(PuzzleDescriptionLine(descriptions_[static_cast<std::size_t>(index)])));
}

void PuzzleIdPanel::OnEdit(wxCommandEvent&)
{
    const int index = ChosenIndex();
    if (index < 0)
        return;
    // This is a reference into the caller's list, so the assignment below changes that list at
    // once.
    std::string& description = descriptions_[static_cast<std::size_t>(index)];
    const std::string answer = AskTextValue(AskingParent(this), kCaption,
                                            "Enter new value for " + ids_[static_cast<std::size_t>(index)],
                                            description);
    // An empty answer leaves the description as it was.
    if (answer.empty())
        return;
    description = answer;
    ShowDescription();
}

void PuzzleIdPanel::OnNew(wxCommandEvent&)
{
    wxTextEntryDialog ask(AskingParent(this), "Enter new ID:", kCaption, wxEmptyString,
                          wxOK | wxCANCEL | wxCENTRE);
    if (ask.ShowModal() != wxID_OK)
        return;
    const std::string id = ask.GetValue().utf8_string();
    if (id.empty())
        return;
    // The two lists and the choice grow together; otherwise later indexes would pair an id with
    // another's description. Because of the blank entry, the new id's entry number equals the new
    // list size: a third id is entry 3.
    ids_.push_back(id);
    descriptions_.emplace_back();
    choice_->Append(wxString::FromUTF8(id));
    choice_->SetSelection(static_cast<int>(ids_.size()));
    ShowDescription();
}
