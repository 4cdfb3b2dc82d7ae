#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

// AnalysisSetDependenciesDialog: asks before a set is deleted together with
// the set operations built on it, listing them. It ends with 1 "Yes", 2
// "Yes to all" (no further questions in the same command) or 3 "No", which
// closing the window gives too.
class AnalysisSetDependenciesDialog : public wxDialog {
public:
    static constexpr int kYes = 1;
    static constexpr int kYesToAll = 2;
    static constexpr int kNo = 3;

    AnalysisSetDependenciesDialog(wxWindow* parent, const std::string& name, const std::vector<std::string>& names);

    const std::vector<std::string>& Names() const { return names_; }

    // Shows the dialog modally; its answer (kNo when it ended otherwise).
    static int Ask(wxWindow* parent, const std::string& name, const std::vector<std::string>& names);

private:
    void OnButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    std::vector<std::string> names_;
};
