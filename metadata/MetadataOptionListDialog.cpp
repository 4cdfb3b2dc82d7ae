/*
 * Edits a list of options on a working copy, options_, which the check list mirrors line by line:
 * line i of the control stands for option i. A button or a toggle changes the copy first, through
 * AddOption, EditOption, DeleteOption or ToggleOption. FillList then writes the checks to the
 * control, and UpdateState reads them back and enables the buttons. Adding or deleting an option
 * therefore has to bring the number of lines in step before FillList(false) runs.
 */
#include "metadata/MetadataOptionListDialog.h"

#include "metadata/KeyDialogLayout.h"
#include "gui/MessageBox.h"
#include "metadata/HoverBitmapButton.h"
#include "metadata/MetadataBitmaps.h"
#include "metadata/MetadataValueEntryDialog.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/sizer.h>
#include <wx/utils.h>

namespace {

wxArrayString ToArray(const std::vector<std::string>& texts)
{
    wxArrayString lines;
    for (const std::string& text : texts)
        lines.Add(wxString::FromUTF8(text));
    return lines;
}

}  // namespace

MetadataOptionListDialog::MetadataOptionListDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                                                   const wxPoint& position, const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style, "New Metadata-Key")
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* tools = new wxBoxSizer(wxHORIZONTAL);
    new_ = MakeButton(kNew, "IDB_MKEY_OPTEDIT_NEW", "New");
    edit_ = MakeButton(kEdit, "IDB_MKEY_OPTEDIT_EDIT", "Edit");
    delete_ = MakeButton(kDelete, "IDB_MKEY_OPTEDIT_DELETE", "Delete");
    for (HoverBitmapButton* button : {new_, edit_, delete_})
        tools->Add(button, 0, wxRIGHT, 2);
    column->Add(tools, 0, wxALL, 4);

    list_ = new wxCheckListBox(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 120));
    column->Add(list_, 1, wxEXPAND | wxLEFT | wxRIGHT, 4);

    ok_ = AddOkCancelRow(*this, *column, kOk, kCancel);
    FinishColumnLayout(*this, column);

    // kOk and kCancel are the dialog's own ids, not wxID_OK and wxID_CANCEL, so wxDialog's
    // built-in button handling does not end the dialog for them.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kOk); }, kOk);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kCancel); }, kCancel);
    Bind(wxEVT_BUTTON, &MetadataOptionListDialog::OnNew, this, kNew);
    Bind(wxEVT_BUTTON, &MetadataOptionListDialog::OnEdit, this, kEdit);
    Bind(wxEVT_BUTTON, &MetadataOptionListDialog::OnDelete, this, kDelete);
    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateState(); });
    list_->Bind(wxEVT_CHECKLISTBOX, &MetadataOptionListDialog::OnCheckToggled, this);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(wxID_CANCEL); });
    // UpdateState dereferences the list, OK, Edit and Delete pointers, so it runs once all of them
    // exist. With no options yet it leaves Edit and Delete disabled.
    UpdateState();
}

// Derives all image names from one base name: "IDB_MKEY_OPTEDIT_NEW" also asks for the same name
// with _RAISED, _DISABLED and _SELECTED appended.
HoverBitmapButton* MetadataOptionListDialog::MakeButton(int id, const char* resource, const char* tooltip)
{
    const std::string name(resource);
    auto* button = new HoverBitmapButton(this, id, MetadataBitmap(name), MetadataBitmap(name + "_RAISED"),
                                         wxDefaultPosition, wxSize(26, 26));
    // The disabled and pressed images are optional: one that does not load is not handed to the
    // button.
    if (const wxBitmap disabled = MetadataBitmap(name + "_DISABLED"); disabled.IsOk())
        button->SetBitmapDisabled(disabled);
    if (const wxBitmap pressed = MetadataBitmap(name + "_SELECTED"); pressed.IsOk())
        button->SetBitmapPressed(pressed);
    button->SetToolTip(tooltip);
    return button;
}

void MetadataOptionListDialog::SetOptions(const std::vector<std::string>& texts,
                                          const std::vector<std::string>& comments,
                                          const std::vector<std::string>& suffixes, const std::vector<bool>& checks,
                                          bool singleChoice)
{
    options_.texts = texts;
    // The three lists travel together; a short one is padded, not trusted.
    options_.comments = comments;
    options_.comments.resize(texts.size());
    options_.suffixes = suffixes;
    options_.suffixes.resize(texts.size());
    options_.checks = checks;
    // Missing checks count as unchecked: three texts with checks {true} give {true, false, false}.
    // Surplus entries are cut off.
    options_.checks.resize(texts.size(), false);
    singleChoice_ = singleChoice;
    // The order matters: UpdateState copies the checks from the control into options_, so running
    // it before the control is filled would replace the new checks by those of the old lines.
    FillList(true);
    UpdateState();
}

void MetadataOptionListDialog::GetOptions(std::vector<std::string>& texts, std::vector<std::string>& comments,
                                          std::vector<std::string>& suffixes, std::vector<int>& selected) const
{
    texts = options_.texts;
    comments = options_.comments;
    suffixes = options_.suffixes;
    selected = options_.CheckedIndices();
}

// Writes options_ to the control. With `reset` the lines are made again from the texts, which
// drops their checks and the highlight; without it only the checks are set, so the control must
// already have one line per option.
void MetadataOptionListDialog::FillList(bool reset)
{
    // While this is set, UpdateState does not take checks from the half-filled control.
    updating_ = true;
    if (reset)
        list_->Set(ToArray(options_.texts));
    for (std::size_t i = 0; i < options_.Size(); ++i)
        list_->Check(static_cast<unsigned int>(i), i < options_.checks.size() && options_.checks[i]);
    ok_->Enable(options_.CanConfirm());
    updating_ = false;
}

// Takes the checks from the control into options_, then derives the button states from the result.
// Call it after each change of the lines, the checks or the highlight.
void MetadataOptionListDialog::UpdateState()
{
    if (!updating_) {
        options_.checks.resize(options_.Size(), false);
        // Bounded by both counts, so neither the check vector nor the control is read past its end
        // if they differ for a moment.
        for (std::size_t i = 0; i < options_.Size() && i < list_->GetCount(); ++i)
            options_.checks[i] = list_->IsChecked(static_cast<unsigned int>(i));
    }
    ok_->Enable(options_.CanConfirm());
    const int selection = list_->GetSelection();
    // Without a highlighted line the control returns wxNOT_FOUND (-1), which disables Edit and
    // Delete.
    const bool highlighted = selection >= 0 && static_cast<std::size_t>(selection) < options_.Size();
    edit_->Enable(highlighted);
    delete_->Enable(highlighted);
}

// The control has already flipped the box when this runs, so IsChecked gives the new state.
// ToggleOption applies it to options_ under the single-choice rule, and FillList(false) shows any
// other box that changed with it.
void MetadataOptionListDialog::OnCheckToggled(wxCommandEvent& event)
{
    if (inToggle_)
        return;
    inToggle_ = true;
    const int line = event.GetInt();
    if (line >= 0 && static_cast<std::size_t>(line) < options_.Size()) {
        ToggleOption(options_, line, list_->IsChecked(static_cast<unsigned int>(line)), singleChoice_);
        FillList(false);
    }
    UpdateState();
    inToggle_ = false;
}

void MetadataOptionListDialog::OnNew(wxCommandEvent&)
{
    MetadataValueEntryDialog entry(this, wxID_ANY, "Edit Metadata Default Value");
    entry.SetValues({}, {}, options_.NewOptionSuffix());
    if (entry.ShowModal() != MetadataValueEntryDialog::kOk)
        return;
    // The getters below are read after ReadControls has fetched what the user typed.
    entry.ReadControls();
    const OptionEditOutcome outcome =
        AddOption(options_, entry.GetValueName(), entry.GetSuffix(), entry.GetComment());
    if (outcome != OptionEditOutcome::Applied) {
        ReportRefusal(outcome);
        return;
    }
    // The new line goes in before FillList, which checks boxes by index and would otherwise
    // address a line that does not exist.
    list_->Append(wxString::FromUTF8(options_.texts.back()));
    FillList(false);
    UpdateState();
}

void MetadataOptionListDialog::OnEdit(wxCommandEvent&)
{
    const int selection = list_->GetSelection();
    if (selection < 0 || static_cast<std::size_t>(selection) >= options_.Size())
        return;
    const auto at = static_cast<std::size_t>(selection);
    MetadataValueEntryDialog entry(this, wxID_ANY, "Edit Metadata Default Value");
    entry.SetValues(options_.texts[at], options_.comments[at], options_.suffixes[at]);
    if (entry.ShowModal() != MetadataValueEntryDialog::kOk)
        return;
    entry.ReadControls();
    const OptionEditOutcome outcome =
        EditOption(options_, selection, entry.GetValueName(), entry.GetSuffix(), entry.GetComment());
    // A refusal does not return early: the lines are rebuilt from options_ either way.
    if (outcome != OptionEditOutcome::Applied)
        ReportRefusal(outcome);
    // The lines again, each with its check as before, the same line
    // highlighted.
    FillList(true);
    // Rebuilding the lines lost the highlight, and SetSelection sends no event, so UpdateState is
    // called by hand afterwards.
    list_->SetSelection(selection);
    list_->Refresh();
    UpdateState();
}

void MetadataOptionListDialog::OnDelete(wxCommandEvent&)
{
    const int selection = list_->GetSelection();
    // The selection may be -1 here; the cast to unsigned below is reached only once DeleteOption
    // has accepted the index.
    if (DeleteOption(options_, selection) != OptionEditOutcome::Applied)
        return;
    list_->Delete(static_cast<unsigned int>(selection));
    FillList(false);
    UpdateState();
}

void MetadataOptionListDialog::ReportRefusal(OptionEditOutcome outcome)
{
    if (outcome == OptionEditOutcome::Duplicate)
        ShowMessageBox("Entry already exists.", "Error", wxOK | wxICON_WARNING, this);
    else if (outcome == OptionEditOutcome::Empty)
        wxBell();
}
