#pragma once

#include <array>
#include <functional>
#include <string>
#include <memory>

#include <wx/wizard.h>

class Experiment;
class Gel;
class SarnoquelSession;
class wxChoice;
class wxGrid;
class wxRadioBox;

// SpotCutterWizard: one run of a spot cutter for one gel, page by page:
// choose the cutter, load its camera image, export the cut list, import the
// list the cutter wrote, send the sample plates to the identification
// server and import the curated identifications. The pages trigger the main
// window's commands (cmd::kLoadPickerImage, cmd::kPickListToCortinel) and
// the identification-server session the wizard owns. It runs modeless and
// destroys itself when finished or cancelled.
class SpotCutterWizard : public wxWizard {
public:
    // Button ids of the pages.
    static constexpr int kLoadButton = 6001;
    static constexpr int kExportButton = 6002;
    static constexpr int kImportCutListButton = 6003;
    static constexpr int kSendPlateButton = 6004;
    static constexpr int kImportAnnotationsButton = 6005;
    static constexpr int kPlateRows = 11;

    // The selection of the active experiment window at the moment of asking:
    // the one selected gel (null for none or several) and the experiment.
    struct Selection {
        std::function<Gel*()> selectedGel;
        std::function<Experiment*()> activeExperiment;
    };

    // `mainWindow` is the parent and receives the commands the pages send.
    SpotCutterWizard(wxWindow* mainWindow, Selection selection);
    ~SpotCutterWizard() override;

    // Shows the first page and the wizard, without waiting.
    void Run();

    Gel* GetSelectedGel() const;
    wxWizardPageSimple* GetPage(int index) const { return pages_[static_cast<std::size_t>(index)]; }
    wxGrid* PlateGrid() const { return plateGrid_; }
    wxChoice* PlateType() const { return plateType_; }
    wxRadioBox* SpotPickers() const { return spotPickers_; }
    SarnoquelSession& Session() { return *session_; }

    // The work of buttons 6003 and 6004 (the cut list of `path`).
    bool ImportCutList(const std::string& path);
    bool SendPlates();

private:
    void BuildPages(const std::string& gelName);
    void SendToMainWindow(int id);
    void SetMainStatus(const wxString& text);
    void OnLoadPickerImage(wxCommandEvent& event);
    void OnExportCutList(wxCommandEvent& event);
    void OnImportCutList(wxCommandEvent& event);
    void OnSendPlates(wxCommandEvent& event);
    void OnImportAnnotations(wxCommandEvent& event);
    void OnFinished(wxWizardEvent& event);
    void OnCancelled(wxWizardEvent& event);

    wxWindow* mainWindow_;
    Selection selection_;
    std::unique_ptr<SarnoquelSession> session_;
    std::array<wxWizardPageSimple*, 6> pages_{};
    wxRadioBox* spotPickers_ = nullptr;
    wxGrid* plateGrid_ = nullptr;
    wxChoice* plateType_ = nullptr;
};
