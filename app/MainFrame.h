#pragma once

#include "app/CommandLine.h"
#include "app/ShellHooks.h"

#include <memory>
#include <string>
#include <vector>

#include <wx/mdi.h>
#include <wx/timer.h>

class ExperimentCommandTarget;
class FrameSpotToolBar;
class GuiServices;
class LogoWindow;
class StepToolSet;
class WorkflowStepBar;
struct CommandCall;
struct CommandContext;
struct CommandRow;
class WallpaperWindow;
class wxPanel;
class wxToolBar;

// The program's one top-level window: the parent of the experiment windows
// (notebook tabs on GTK), owner of the GuiServices and so of the Core, with
// the menu bar, the top row (toolbar, work-flow step bar, logo), the status
// line and the wallpaper shown while no experiment window is open.
//
// Life: created hidden; CreateMenusAndToolbars() builds it under the splash;
// OnStartup() shows it, starts the timers, takes the connection options from
// the command line, opens the database and runs a batch file named there
// (unattended from the connection on; without a database such a run ends
// the program with a non-zero exit status).
// Its commands are the rows of the command table (app/CommandTable.h): this
// class builds the menus and tools from them, sets their states in the
// enable pass and dispatches them; the handlers are the table's.
// Closing it stores the window geometry; a close asked for while an operation
// runs cancels that operation and closes once it has ended, and one asked for
// while a modal dialog is open closes once the dialog has been answered.
class MainFrame : public wxMDIParentFrame {
public:
    MainFrame(const wxString& title, const wxPoint& position, const wxSize& size,
              ShellHooks hooks = DefaultShellHooks());
    ~MainFrame() override;

    // Creates the Core (GuiServices), the menus, the top row with toolbar and
    // logo, the status line and the layout.
    void CreateMenusAndToolbars();

    // Shows the frame and connects it. `args` are the process arguments, the
    // program file first. `notices` (already on stderr) go into the
    // protocol of a batch run, or are shown without a modal loop
    // (StartupNoticeDialog).
    void OnStartup(std::vector<std::string> args, bool maximized, std::vector<std::string> notices = {});

    // Asks the frame to close as the user's Exit does (may be refused).
    void RequestClose();

    // Repaints the work-flow step bar without erasing it.
    void RefreshStepBar();
    // RefreshStepBar, then the views of the active experiment window.
    void RefreshAfterCommand();
    void ShowStepBar(bool show);

    // The active experiment window, or null (also while it closes).
    ExperimentCommandTarget* ActiveExperimentWindow() const;
    // Sets every command's enabled state and the step bar from the active
    // experiment window. Runs from the idle handler: GTK reads a menu item's
    // state only when its menu opens, and a disabled accelerator must not
    // fire.
    void UpdateCommandStates();
    // The context of the commands now (database, window, selection).
    CommandContext BuildCommandContext(const ExperimentCommandTarget* window) const;

    // Whether the parameter wizard can run now: the enable rule of
    // cmd::kParameterWizard on the active window.
    bool WizardAvailable() const;
    // Whether the program works on an open database.
    bool IsConnected() const;
    // Counts the warnings about slow spot outlines; true for the first of
    // the run.
    bool FirstOutlineWarning() { return outlineWarnings_++ == 0; }

    // After a new experiment window was built (with the client area hidden):
    // in 20 ms the active experiment window is maximized and the client area
    // shown again.
    void StartMaximizeTimer();

    // Creates an experiment in the folder with its first group (or, for an
    // MFA experiment, its first MFA group set; nothing for one built from
    // other experiments) and a window for it. False when the database
    // refused it (the user was told).
    bool CreateExperimentWindow(const std::string& name, int folderId, bool builtFromOthers, bool mfa);
    // Opens a stored experiment in a window, or brings the window that shows
    // it already to the front; false when it cannot be opened.
    bool OpenExperimentWindow(int experimentId);
    // Imports experiment packages, in order, into the top-level folder
    // "Imported Experiments" (made when missing), telling the user about
    // each file. What "Import Experiment..." does after its file chooser.
    void ImportExperimentFiles(const std::vector<std::string>& files);
    // Writes the active experiment to the file, as a package or, for an
    // ".xml" file, as XML, after asking before a file is replaced. What
    // "Export Experiment..." does after its file chooser; false when nothing
    // was written.
    bool ExportActiveExperiment(const std::string& file);
    // Loads the user's default colour scheme; one that cannot be loaded is
    // forgotten, and the user told.
    void LoadDefaultColorScheme();

    // The frame's own commands, as their rows of the command table run them.
    // New (`startNew`) and Open: the experiment chooser, then the windows of
    // its choice.
    void ChooseExperiment(bool startNew);
    void ImportExperiment();
    void ExportExperiment();
    // The tool windows: one of each, brought to the front when open.
    void ShowHtmlReportSettings();
    void ShowMetadataKeys();
    void ShowMetadataPanel();
    void ShowLabelProperties();
    void ConnectToDatabase();
    // The tool row (tools, step bar and logo) hidden or shown again, giving
    // its height to the windows below.
    void ToggleTopRow();

    GuiServices* Services() const { return services_.get(); }
    const ConnectionOptions& Connection() const { return connection_; }
    // True when the open at start-up succeeded.
    bool DatabaseOpened() const { return databaseOpened_; }
    wxToolBar* ToolBar() const { return toolBar_; }
    WorkflowStepBar* StepBar() const { return stepBar_; }
    StepToolSet* StepTools() const { return stepTools_.get(); }
    wxPanel* TopPanel() const { return topPanel_; }
    LogoWindow* Logo() const { return logo_; }
    WallpaperWindow* Wallpaper() const { return wallpaper_; }
    bool HasExperimentWindows() const;

protected:
    // The status line is a MainStatusBar.
    wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) override;

private:
    void BuildMenuBar();
    void BuildTopRow();
    // `startMessages`: what the connection told meanwhile, for the protocol.
    void RunBatchFile(const std::string& file, const std::vector<std::string>& startMessages);
    // A batch named on the command line when no database could be reached:
    // the reasons go to stderr and the protocol, and the program ends with
    // kExitNoDatabase instead of waiting for someone to connect.
    void EndBatchWithoutDatabase(const std::string& file, std::vector<std::string> reasons);
    void ShowWallpaperOrWindows();
    // Gives the hidden client window the room the wallpaper has, which it
    // takes when it shows: a new experiment window is laid out in it.
    void GiveClientWindowItsRoom();
    // No operation runs and no modal dialog is open.
    static bool CanCloseNow();

    void OnClose(wxCloseEvent& event);
    void OnTimer(wxTimerEvent& event);
    // The step bar's width follows the frame's width and the step tools'
    // (StepBarWidth), so that the logo beside it stays whole.
    void OnSize(wxSizeEvent& event);
    void SizeStepBar();
    void OnIdle(wxIdleEvent& event);
    // Every command of the command table: one lookup of its row, then its
    // rule, need, question, wrap and handler (app/CommandTable.h).
    void OnCommand(wxCommandEvent& event);
    // The row's need, refusal, question and wrap around its handler; false
    // when it did not run or failed.
    bool RunCommandRow(const CommandRow& row, CommandCall& call);
    // The step bar's run (StepBarRun.cpp).
    void OnWorkflowBar(wxCommandEvent& event);
    // The folder imported experiments go into (made when missing); 0 when
    // there is none.
    int ImportFolderId();
    void ImportFilesInto(const std::vector<std::string>& files, int folderId);
    void ShowPageAfterSteps(ExperimentCommandTarget& window);

    ShellHooks hooks_;
    std::unique_ptr<GuiServices> services_;
    wxTimer maximizeTimer_;
    wxTimer commitTimer_;
    wxPanel* topPanel_ = nullptr;
    wxToolBar* toolBar_ = nullptr;
    WorkflowStepBar* stepBar_ = nullptr;
    std::unique_ptr<StepToolSet> stepTools_;
    // Where the gel views find the spot tools of the step tools.
    std::unique_ptr<FrameSpotToolBar> spotTools_;
    std::vector<int> commandIds_;  // menu items and tools, for the updates
    int outlineWarnings_ = 0;
    LogoWindow* logo_ = nullptr;
    WallpaperWindow* wallpaper_ = nullptr;
    ConnectionOptions connection_;
    bool databaseOpened_ = false;
    bool closePending_ = false;
};

// Width of the step bar in the top row: the frame width less the logo, the
// step tools and 35 pixels, at most 300.
int StepBarWidth(int frameWidth, int logoWidth, int stepToolsWidth);
