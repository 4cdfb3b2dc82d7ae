#pragma once

#include <memory>
#include <string>

#include <wx/dialog.h>

class Experiment;
class Gel;
class SarnoquelSession;
class wxChoice;
class wxGrid;
class wxTextCtrl;

// "Send Plate to Sarnoquel": the spots cut from one gel, as a cut-list file
// describes them, go to the identification server as plates. The user picks
// the gel, loads the cut list (its plates fill the grid, whose names may be
// edited), chooses the plate type and sends.
class SendPlateDialog : public wxDialog {
public:
    static constexpr int kSelectGelId = 6001;
    static constexpr int kLoadId = 6002;
    static constexpr int kSendId = 6003;
    static constexpr int kGridRows = 10;

    SendPlateDialog(wxWindow* parent, Experiment& experiment);
    ~SendPlateDialog() override;

    // Chooses the gel as the Select button would (tests; the button asks
    // GelSelectionDialog).
    void SelectGel(Gel* gel);
    // Loads the cut list as the Load button does after its file dialog.
    void LoadCutList(const std::string& path);

    Gel* SelectedGel() const { return gel_; }
    SarnoquelSession& Session() { return *session_; }
    wxGrid* PlateGrid() const { return grid_; }
    wxChoice* PlateType() const { return plateType_; }
    wxTextCtrl* GelField() const { return gelText_; }
    wxTextCtrl* FileField() const { return fileText_; }

private:
    void OnSelectGel(wxCommandEvent& event);
    void OnLoad(wxCommandEvent& event);
    void OnSend(wxCommandEvent& event);
    void ClearGrid();
    // Asks the main window to open the server settings at once.
    void OpenServerSettings();

    Experiment& experiment_;
    std::unique_ptr<SarnoquelSession> session_;
    Gel* gel_ = nullptr;
    wxTextCtrl* gelText_ = nullptr;
    wxTextCtrl* fileText_ = nullptr;
    wxGrid* grid_ = nullptr;
    wxChoice* plateType_ = nullptr;
};

// Has the main window run its command "Setup Sarnoquel Connection..." at
// once (the server could not be reached); nothing without a main window.
void OpenIdentificationServerSettings();
