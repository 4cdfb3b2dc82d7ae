#pragma once

#include <string>

#include <wx/dialog.h>

class wxCheckBox;
class wxTextCtrl;

// The folder part of a stored gel file path: the text before its last '/'
// or '\' (paths of older data use '\'); empty when it has neither.
std::string GelFileFolder(const std::string& gelFilePath);

// Pixel size of the path field for a path of `characters` characters: wide
// enough for the whole path at the font's average character width (plus a
// half pixel per character), and 1.75 lines high.
wxSize PathFieldSize(int averageCharWidth, int charHeight, std::size_t characters);

// ExperimentPathDialog: "Enter Path...", asked when a gel image file is
// neither where it was stored nor in the experiment's image folder: the
// folder to look in (starting as the stored path's folder, typed or chosen
// with "Browse..."), and whether that folder becomes the experiment's image
// folder in the database ("Update in Database", off at start). Enter in the
// path field ends it like OK.
class ExperimentPathDialog : public wxDialog {
public:
    static constexpr int kBrowseId = 1;
    static constexpr int kUpdateId = 2;
    static constexpr int kPathId = 3;

    ExperimentPathDialog(wxWindow* parent, const std::string& gelFilePath);

    // Runs the dialog. -1 when it did not end with OK (`path` empty);
    // otherwise `path` is the folder in the field and the result 1 with
    // "Update in Database" ticked, else 0.
    int ShowAndGetPath(std::string& path);

    wxTextCtrl* PathField() const { return pathField_; }
    wxCheckBox* UpdateBox() const { return updateBox_; }

private:
    void OnBrowse(wxCommandEvent& event);
    void OnEnter(wxCommandEvent& event);

    wxTextCtrl* pathField_ = nullptr;
    wxCheckBox* updateBox_ = nullptr;
};
