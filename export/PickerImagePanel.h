#pragma once

#include "export/PickList.h"
#include "export/SpotPickerPage.h"

#include <functional>
#include <memory>
#include <string>

#include <wx/panel.h>

class PairMatchWindow;
class PickerImage;

// PickerImagePanel: the experiment window's "Spot Picker" page. It shows
// the match of a scanner gel and its picker image (the spot cutter's camera
// image) in a pair-match window, and writes the pick lists of the spot
// cutters: in picker image pixels while a picker image is shown, else in the
// gel's own pixels.
class PickerImagePanel : public wxPanel, public SpotPickerPage {
public:
    // `experimentWindow` receives the commands 1007 and 1008 that tell it the
    // page changed.
    PickerImagePanel(wxWindow* parent, wxWindowID id, wxWindow* experimentWindow);
    ~PickerImagePanel() override;

    // SpotPickerPage
    wxWindow* Window() override { return this; }
    bool RunPickerCommand(int id, Gel* commandGel) override;
    void ClosePickerImage(Gel* gel) override;
    bool HasPickerImage() const override { return view_ != nullptr; }
    PairMatchWindow* PickerWindow() const override { return view_; }

    // The picker image of a file chosen by the user ("Load Picker Image...").
    void LoadPickerImageFromFile(Gel& gel);
    // The picker image the Bruker image tool acquires.
    void AcquireBrukerPickerImage(Gel& gel);
    // Loads, scales, detects and matches; the shown picker image is replaced
    // only when the new one matched. False when it did not (nothing changed).
    bool LoadAndMatchPickerImage(Gel* gel, const std::string& path, const std::string& reference);
    void RedoPickerMatching();
    void TransformSpotsToPickerImage();

    // The pick lists of the command gel.
    bool WriteCortinelPickList(Gel& gel);
    bool WriteGelPixPickList(Gel& gel);
    bool WriteEttanPickList(Gel& gel);
    bool WriteXcisePickList(Gel& gel);
    bool WriteProPicPickList(Gel& gel);
    bool WriteExcelPickList(Gel& gel);
    bool SendToProteinScape(Gel& gel);
    bool ExportToProteineer(Gel& gel);

    // Replaces the file dialogs of the panel, the pick lists' save dialog and
    // the picker image's open dialog (tests; null restores them): given its
    // title, default file name and filter, the chosen path or the empty
    // text. Returns the previous one.
    using PathChooser =
        std::function<std::string(const std::string& title, const std::string& name, const std::string& filter)>;
    static PathChooser SetPathChooser(PathChooser chooser);

    PairMatchWindow* GetPickerView() const { return view_; }
    PickerState GetPickerState() const;
    double GetPickerScale() const;

private:
    // The spots to pick, after asking whether to take every active spot when
    // none is selected; the job is ready to write. False when declined.
    bool PrepareJob(Gel& gel, PickListJob& job);
    // The save dialog "Save pick list..."; the chosen path, empty when
    // cancelled.
    std::string AskPickListPath(Gel& gel, const std::string& extension, const std::string& filter);
    bool WriteTdsPickList(Gel& gel, const std::string& filter);
    void DropView();
    void SendToExperimentWindow(int id);

    wxWindow* experimentWindow_;
    PairMatchWindow* view_ = nullptr;  // a child window
    std::unique_ptr<PickerImage> picker_;
};

// "Cannot open the file+'" + path + "'!": the message of a pick list that
// cannot be written (its odd quoting is what users of the program know),
// with a non-empty reason on a line of its own ("cannot write '<path>': not
// a regular file").
std::string CannotOpenPickListMessage(const std::string& path, const std::string& reason = {});
// "Cannot write the file '" + path + "'!" and the reason on a line of its
// own: a pick list whose writing failed (a full disk); nothing was left
// under its name.
std::string CannotWritePickListMessage(const std::string& path, const std::string& reason);
