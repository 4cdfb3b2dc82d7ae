#pragma once

#include <wx/dialog.h>

class wxButton;
class wxTextCtrl;

// "HTML Report Settings": the author printed on every report page, the
// number of superspots per detail page and the folders of the report
// generator and of new reports, kept as program settings. The two folder
// fields change only through their " ... " buttons. OK stores every field
// (a negative or unreadable number of spots is stored as 0, which turns the
// detail pages off); Cancel asks "Do you want to save your changes ?" when
// a field was changed.
class HtmlReportSettingsDialog : public wxDialog {
public:
    static constexpr int kCancelId = 1001;
    static constexpr int kOkId = 1002;
    static constexpr int kBrowseGeneratorId = 1003;
    static constexpr int kBrowseReportId = 1004;

    explicit HtmlReportSettingsDialog(wxWindow* parent);

    wxTextCtrl* NameField() const { return name_; }
    wxTextCtrl* JobField() const { return job_; }
    wxTextCtrl* AddressField() const { return address_; }
    wxTextCtrl* MailField() const { return mail_; }
    wxTextCtrl* HomeField() const { return home_; }
    wxTextCtrl* GeneratorField() const { return generator_; }
    wxTextCtrl* ReportField() const { return report_; }
    wxTextCtrl* SpotsPerPageField() const { return spotsPerPage_; }
    wxButton* OkButton() const { return ok_; }
    bool IsModified() const { return modified_; }

private:
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnBrowseGeneratorFolder(wxCommandEvent& event);
    void OnBrowseReportFolder(wxCommandEvent& event);
    void OnTextChanged(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    void Browse(wxTextCtrl& field, const char* message);
    void MarkModified();
    void Save();

    wxTextCtrl* name_ = nullptr;
    wxTextCtrl* job_ = nullptr;
    wxTextCtrl* address_ = nullptr;
    wxTextCtrl* mail_ = nullptr;
    wxTextCtrl* home_ = nullptr;
    wxTextCtrl* generator_ = nullptr;
    wxTextCtrl* report_ = nullptr;
    wxTextCtrl* spotsPerPage_ = nullptr;
    wxButton* ok_ = nullptr;
    bool loading_ = false;
    bool modified_ = false;
};

// The number of spots per page as stored: the text's leading decimal
// integer (0 when it has none), negative values as 0.
long ParseSpotsPerPage(const std::string& text);
