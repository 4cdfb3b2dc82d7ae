#pragma once

#include "workspace/ImageWizardData.h"

#include <memory>
#include <string>

class Experiment;
class wxCheckBox;
class wxCheckListBox;
class wxCommandEvent;
class wxChoice;
class wxComboBox;
class wxGrid;
class wxGridEvent;
class wxStaticText;
class wxTextCtrl;
class wxWindow;
class wxWizard;
class wxWizardEvent;
class wxWizardPageSimple;

// The image loading wizard: page 1 chooses the root folder, the file type
// and whether subfolders are searched, under a named profile; page 2 lists
// the image files found (checked ones are loaded) and the group patterns;
// page 3 shows which file goes to which group with which gel id. The wizard
// changes no experiment data: after Run returned true the caller reads the
// image folder and the results, in their order, and adds the gels.
class ImageLoadingWizard {
public:
    static constexpr int kBrowseId = 501;
    static constexpr int kRemoveProfileId = 502;
    static constexpr int kRelationRows = 256;

    explicit ImageLoadingWizard(Experiment& experiment);
    ~ImageLoadingWizard();

    // Runs the wizard modally from page 1; true when the user pressed Finish.
    bool Run(wxWindow* parent);

    ImageWizardData& Data() { return *data_; }
    const std::string& ImageFolder() const { return data_->ImageFolder(); }
    const std::vector<ImageWizardEntry>& Results() const { return data_->Results(); }

    // The windows while Run runs, for tests.
    wxWizard* Window() const { return wizard_; }
    wxWizardPageSimple* Page(int number) const;
    wxTextCtrl* FolderField() const { return folder_; }
    wxChoice* TypeChoice() const { return type_; }
    wxCheckBox* SubfoldersBox() const { return subfolders_; }
    wxComboBox* ProfileBox() const { return profiles_; }
    wxCheckListBox* FileList() const { return files_; }
    wxGrid* RelationTable() const { return relations_; }
    wxTextCtrl* GelIdField() const { return gelId_; }
    wxStaticText* IpsWarning() const { return ipsWarning_; }
    wxGrid* ResultTable() const { return results_; }
    // The notes of pages 2 and 3: no groups in the experiment, no image file
    // found, no file matching a pattern (hidden while they do not apply).
    wxStaticText* NoGroupsNote() const { return noGroups_; }
    wxStaticText* NoFilesNote() const { return noFiles_; }
    wxStaticText* NoResultsNote() const { return noResults_; }

    // A profile chosen in the combo box.
    void ChooseProfile(const std::string& name);
    void RemoveProfile();
    // After an edit of the relation table: rows without a pattern close up.
    void CloseTableGaps();
    // Sorts page 3 by a column as a click on its label does.
    void SortResultsBy(int column);

private:
    void BuildPage1();
    void BuildPage2();
    void BuildPage3();
    void ShowProfileSettings();
    // Leaving page 1 forward: stores its settings, searches the files and
    // fills page 2.
    void LeavePage1();
    // Leaving page 2: false when an MFA experiment has no IPS group yet.
    bool LeavePage2(bool forward);
    void FillResults();
    void OnPageChanging(wxWizardEvent& event);
    void OnPageShown(wxWizardEvent& event);
    void OnFileChecked(wxCommandEvent& event);
    // A "Group Name" cell takes only a group of the experiment; any other
    // typed name is refused with a message.
    void OnRelationChanging(wxGridEvent& event);

    std::unique_ptr<ImageWizardData> data_;
    wxWizard* wizard_ = nullptr;
    wxWizardPageSimple* pages_[3] = {};
    wxTextCtrl* folder_ = nullptr;
    wxChoice* type_ = nullptr;
    wxCheckBox* subfolders_ = nullptr;
    wxComboBox* profiles_ = nullptr;
    wxCheckListBox* files_ = nullptr;
    wxGrid* relations_ = nullptr;
    wxTextCtrl* gelId_ = nullptr;
    wxStaticText* ipsWarning_ = nullptr;
    wxGrid* results_ = nullptr;
    wxStaticText* noGroups_ = nullptr;
    wxStaticText* noFiles_ = nullptr;
    wxStaticText* noResults_ = nullptr;
    bool loadingProfile_ = false;
};
