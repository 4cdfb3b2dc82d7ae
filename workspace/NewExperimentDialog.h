#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

class wxCheckBox;
class wxRadioBox;
class wxTextCtrl;

// "New Experiment": the name of a new experiment and its type, for a folder
// named in the dialog. Ends with 5100 on OK; the caller then reads the name
// as typed (blanks included; the caller checks it) and the chosen type's
// index, which it maps to its own values.
class NewExperimentDialog : public wxDialog {
public:
    NewExperimentDialog(wxWindow* parent, const std::string& folderName, const std::vector<std::string>& typeLabels);

    std::string GetEnteredText() const;
    int GetSelectedType() const;

    wxTextCtrl* NameField() const { return name_; }
    wxRadioBox* TypeBox() const { return types_; }

private:
    wxTextCtrl* name_ = nullptr;
    wxRadioBox* types_ = nullptr;
};

// A question with a check box below it and the buttons "Yes" (2) and "No"
// (8, the default). The modal run ends with the pressed button's id, or the
// standard cancel id when the window is closed; the caller then reads the
// box.
class YesNoCheckDialog : public wxDialog {
public:
    static constexpr int kYes = 2;
    static constexpr int kNo = 8;

    YesNoCheckDialog(wxWindow* parent, const std::string& message, const std::string& checkLabel,
                     const std::string& caption);

    bool IsChecked() const;
    wxCheckBox* CheckBox() const { return check_; }

private:
    wxCheckBox* check_ = nullptr;
};
