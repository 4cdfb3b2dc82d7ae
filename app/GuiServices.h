#pragma once

#include "core/experiment/Core.h"

#include <functional>

class MainFrame;

// The one concrete Core: carries the model's four user-interface operations
// out on the main window. Created by the main frame, which owns it; creating
// it makes it the global Core and the frame the owner of dialogs.
class GuiServices : public Core {
public:
    explicit GuiServices(MainFrame& frame);

    // Field 0 of the main window's status line.
    void SetStatusText(const std::string& text) override;
    // Whether the status line shows a text that long work put there; the
    // main frame clears such a text once no work runs any more, whichever
    // way the work ended.
    bool ShowsProgressText() const { return showsProgressText_; }
    // Runs work that has the busy cursor but no progress scope (Invert, the
    // flips): what it shows on the status line is a progress text too. Its
    // answer.
    bool RunBusyWork(const std::function<bool()>& work);
    // A message box captioned "Tessarune": Yes/No with No the default and a
    // question icon when `question`; else OK with a warning or information
    // icon. While it shows, the running operation does not yield. False only
    // for the answer No.
    bool Ask(const std::string& text, bool warning, bool question) override;
    void RefreshStepBar() override;
    // Asks with the "Enter Path..." dialog for the folder of a gel image
    // file that was not found: -1 when cancelled, else whether the folder is
    // to be stored (1) or not (0), with `path` then the folder. During an
    // unattended run nothing is asked: -1.
    int AskGelFolder(std::string& path) override;

    MainFrame& Frame() const { return frame_; }

private:
    MainFrame& frame_;
    bool showsProgressText_ = false;
    int busyWork_ = 0;
};

