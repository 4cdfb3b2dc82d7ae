#pragma once

#include <functional>

#include <wx/checkbox.h>
#include <wx/font.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

class SettingDefinition;

// The controls of the settings pages. Each edits one setting's live value in
// place and stores every accepted change at once as its own journaled
// operation; each shows the current value again whenever the window's values
// are transferred to it.

// Bold labels and check boxes; normal help texts and radio boxes.
const wxFont& SettingsLabelFont();
const wxFont& SettingsHelpFont();

// Told after a change was committed, so that the page shows every value again
// (a change of the resolution changes other values too).
using SettingCommitted = std::function<void()>;

class SettingCheckBox : public wxCheckBox {
public:
    SettingCheckBox(wxWindow* parent, SettingDefinition& definition, SettingCommitted committed);
    bool TransferDataToWindow() override;

    const SettingDefinition& Definition() const { return definition_; }

private:
    void OnClick(wxCommandEvent& event);

    SettingDefinition& definition_;
    SettingCommitted committed_;
};

class SettingRadioBox : public wxRadioBox {
public:
    SettingRadioBox(wxWindow* parent, SettingDefinition& definition, SettingCommitted committed);
    bool TransferDataToWindow() override;

private:
    void OnSelect(wxCommandEvent& event);

    SettingDefinition& definition_;
    SettingCommitted committed_;
};

// A number field 60 pixels wide. Leaving it stores the typed value, or says
// why it cannot, and then shows the current value again.
class SettingNumberText : public wxTextCtrl {
public:
    SettingNumberText(wxWindow* parent, SettingDefinition& definition, SettingCommitted committed);
    bool TransferDataToWindow() override;

    // What leaving the field does; the focus handler calls it.
    void ApplyText();

    const SettingDefinition& Definition() const { return definition_; }

private:
    void OnKillFocus(wxFocusEvent& event);

    SettingDefinition& definition_;
    SettingCommitted committed_;
};

// The three kinds of number field differ only in how the live value takes
// the number, which the definition knows.
class SettingIntText : public SettingNumberText {
public:
    using SettingNumberText::SettingNumberText;
};

class SettingFloatText : public SettingNumberText {
public:
    using SettingNumberText::SettingNumberText;
};

class SettingDoubleText : public SettingNumberText {
public:
    using SettingNumberText::SettingNumberText;
};
