/*
 * Turns a user's edit of a check box, radio box or number field into a stored setting. Each
 * handler that accepts a change writes the live value first, then commits the definition and runs
 * the page's callback, and last transfers the value back, so that the control shows what the
 * definition holds after the commit and not what was clicked or typed. The number field leaves the
 * judgement of its text to EvaluateSettingText and acts on the outcome.
 */
#include "gui/settings/SettingControls.h"

#include "gui/MessageBox.h"
#include "gui/settings/SettingValueText.h"
#include "core/settings/SettingDefinition.h"

#include <algorithm>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/msgdlg.h>

namespace {

wxArrayString Choices(const SettingDefinition& definition)
{
    wxArrayString choices;
    for (const std::string& option : definition.RadioOptions())
        choices.Add(wxString::FromUTF8(option));
    return choices;
}

// Expects the live value to be set already. The callback runs after the commit, so that it reads
// the values the commit left; an empty callback is passed over.
void Commit(SettingDefinition& definition, const SettingCommitted& committed)
{
    definition.Commit(-1);
    if (committed)
        committed();
}

}  // namespace

const wxFont& SettingsLabelFont()
{
    // Made on the first call and not at program start, because a font needs the toolkit to be
    // running.
    static const wxFont font(wxFontInfo(10).Bold());
    return font;
}

const wxFont& SettingsHelpFont()
{
    static const wxFont font(wxFontInfo(10));
    return font;
}

SettingCheckBox::SettingCheckBox(wxWindow* parent, SettingDefinition& definition, SettingCommitted committed)
    : wxCheckBox(parent, wxID_ANY, wxEmptyString), definition_(definition), committed_(std::move(committed))
{
    SetFont(SettingsLabelFont());
    Bind(wxEVT_CHECKBOX, &SettingCheckBox::OnClick, this);
}

bool SettingCheckBox::TransferDataToWindow()
{
    SetValue(definition_.GetLiveValue() != 0);
    return true;
}

void SettingCheckBox::OnClick(wxCommandEvent& event)
{
    definition_.SetLiveValue(GetValue() ? 1 : 0);
    Commit(definition_, committed_);
    TransferDataToWindow();
    event.Skip();
}

SettingRadioBox::SettingRadioBox(wxWindow* parent, SettingDefinition& definition, SettingCommitted committed)
    : wxRadioBox(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, Choices(definition), 1,
                 wxRA_SPECIFY_COLS),
      definition_(definition),
      committed_(std::move(committed))
{
    SetFont(SettingsHelpFont());
    Bind(wxEVT_RADIOBOX, &SettingRadioBox::OnSelect, this);
}

bool SettingRadioBox::TransferDataToWindow()
{
    const auto index = static_cast<int>(definition_.GetLiveValue());
    // SetSelection takes only existing items: with three choices 0 to 2 are selected, while 3 or
    // -1 leaves the selection as it was.
    if (index >= 0 && static_cast<unsigned>(index) < GetCount())
        SetSelection(index);
    return true;
}

void SettingRadioBox::OnSelect(wxCommandEvent& event)
{
    definition_.SetLiveValue(GetSelection());
    Commit(definition_, committed_);
    TransferDataToWindow();
    event.Skip();
}

SettingNumberText::SettingNumberText(wxWindow* parent, SettingDefinition& definition, SettingCommitted committed)
    : wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(60, -1)),
      definition_(definition),
      committed_(std::move(committed))
{
    // Room for the longest values shown ("84.6667" um per pixel) beside
    // the padding and frame of a GTK entry (9 pixels a side).
    constexpr int kEntryPadding = 18;
    SetMinSize(wxSize(std::max(60, GetTextExtent("-0000.0000").x + kEntryPadding), -1));
    Bind(wxEVT_KILL_FOCUS, &SettingNumberText::OnKillFocus, this);
}

bool SettingNumberText::TransferDataToWindow()
{
    // ChangeValue sends no text event, unlike SetValue, so a refresh is not taken for typing.
    ChangeValue(wxString::FromUTF8(FormatSettingValue(definition_)));
    return true;
}

void SettingNumberText::ApplyText()
{
    const SettingTextOutcome outcome = EvaluateSettingText(definition_, GetValue().utf8_string());
    switch (outcome.kind) {
    case SettingTextOutcome::Kind::Unchanged:
        // Passing through the field without an edit must not commit anything.
        return;
    case SettingTextOutcome::Kind::Empty:
        // Nothing is stored; the transfer below puts the current value back into the empty field.
        break;
    case SettingTextOutcome::Kind::Store:
        definition_.SetLiveValue(outcome.value);
        Commit(definition_, committed_);
        break;
    case SettingTextOutcome::Kind::TooLarge:
    case SettingTextOutcome::Kind::Unreadable:
        ShowMessageBox(wxString::FromUTF8(outcome.message), wxString::FromUTF8(outcome.caption),
                       wxOK | wxICON_ERROR, this);
        break;
    }
    TransferDataToWindow();
}

void SettingNumberText::OnKillFocus(wxFocusEvent& event)
{
    ApplyText();
    // The native control needs the focus event too, so it is passed on.
    event.Skip();
}
