#include "app/MainFrame.h"

#include "app/AboutDialog.h"
#include "app/Artwork.h"
#include "app/CommandIds.h"
#include "app/GuiServices.h"
#include "app/LogoWindow.h"
#include "app/WallpaperWindow.h"
#include "app/WindowGeometry.h"
#include "app/gui/StatusDialogScope.h"
#include "app/gui/Unattended.h"
#include "app/gui/WindowHelpers.h"
#include "core/ProgressScope.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/confbase.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

namespace {

constexpr int kCommitIntervalMs = 500;
constexpr int kMaximizeDelayMs = 20;

// The experiment windows: on GTK they are children of the client window.
std::vector<wxMDIChildFrame*> ExperimentWindows(const wxMDIParentFrame& frame)
{
    std::vector<wxMDIChildFrame*> windows;
    if (const wxMDIClientWindowBase* client = frame.GetClientWindow()) {
        for (wxWindow* child : client->GetChildren()) {
            if (auto* mdiChild = dynamic_cast<wxMDIChildFrame*>(child); mdiChild && !mdiChild->IsBeingDeleted())
                windows.push_back(mdiChild);
        }
    }
    return windows;
}

}  // namespace

int StepBarWidth(int frameWidth, int logoWidth, int stepToolsWidth)
{
    return std::min(300, frameWidth - logoWidth - stepToolsWidth - 35);
}

MainFrame::MainFrame(const wxString& title, const wxPoint& position, const wxSize& size, ShellHooks hooks)
    : hooks_(std::move(hooks)), maximizeTimer_(this, cmd::kMaximizeTimer), commitTimer_(this, cmd::kCommitTimer)
{
    // Create() after construction, so that the client-window hook of this
    // class is the one called.
    Create(nullptr, wxID_ANY, title, position, size,
           wxDEFAULT_FRAME_STYLE | wxFULL_REPAINT_ON_RESIZE | wxFRAME_NO_WINDOW_MENU, "frame");
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnClose, this);
    Bind(wxEVT_TIMER, &MainFrame::OnTimer, this, cmd::kMaximizeTimer);
    Bind(wxEVT_TIMER, &MainFrame::OnTimer, this, cmd::kCommitTimer);
    Bind(wxEVT_IDLE, &MainFrame::OnIdle, this);
}

MainFrame::~MainFrame()
{
    Hide();
    commitTimer_.Stop();
    maximizeTimer_.Stop();
    // Each experiment window removes and deletes its experiment, which needs
    // the Core: they go first.
    for (wxMDIChildFrame* window : ExperimentWindows(*this))
        delete window;
    services_.reset();
}

void MainFrame::CreateMenusAndToolbars()
{
    services_ = std::make_unique<GuiServices>(*this);
    SetIcon(artwork::ProgramIcon());
    BuildMenuBar();
    BuildTopRow();
    CreateStatusBar(1, wxSTB_DEFAULT_STYLE, wxID_ANY, "status_line");
    ShowStatusText(" ");

    wallpaper_ = new WallpaperWindow(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(topPanel_, 0, wxEXPAND);
    sizer->Add(GetClientWindow(), 1, wxEXPAND);
    sizer->Add(wallpaper_, 1, wxEXPAND);
    SetSizer(sizer);
    SetAutoLayout(true);
    ShowWallpaperOrWindows();
}

void MainFrame::BuildMenuBar()
{
    auto* file = new wxMenu();
    file->Append(cmd::kExit, "E&xit\tAlt-X");
    auto* options = new wxMenu();
    options->Append(cmd::kConnectToDatabase, "Connect to Database...",
                    "Provide login and password to connect to the database");
    auto* help = new wxMenu();
    help->Append(cmd::kAbout, "About...", "Show the about dialog");

    auto* bar = new wxMenuBar();
    bar->Append(file, "&File");
    bar->Append(options, "&Options");
    bar->Append(help, "&Help");
    SetMenuBar(bar);

    BindCloseWindowCommand(*this, cmd::kExit);
    Bind(wxEVT_MENU, &MainFrame::OnAbout, this, cmd::kAbout);
    Bind(wxEVT_MENU, &MainFrame::OnConnectToDatabase, this, cmd::kConnectToDatabase);
}

void MainFrame::BuildTopRow()
{
    // GTK puts a frame's own toolbar outside the client area, where no panel
    // can sit beside it; so the whole row is one panel: the toolbar, then the
    // step bar and the logo at the right end.
    topPanel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
                            "panel");
    toolBar_ = new wxToolBar(topPanel_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER);
    toolBar_->SetToolBitmapSize(wxSize(32, 32));
    toolBar_->Realize();
    logo_ = new LogoWindow(topPanel_, wxID_ANY);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(toolBar_, 0, wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer(1);
    row->Add(logo_, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, 4);
    row->AddSpacer(15);
    topPanel_->SetSizer(row);
}

void MainFrame::OnStartup(std::vector<std::string> args, bool maximized)
{
    Show();
    commitTimer_.Start(kCommitIntervalMs, wxTIMER_CONTINUOUS);
    if (maximized)
        Maximize();

    connection_ = TakeConnectionOptions(args);

    if (wxTheApp)
        wxTheApp->Yield(true);
    {
        wxBusyCursor busy;
        databaseOpened_ = hooks_.openDatabase && hooks_.openDatabase(*services_, connection_);
    }
    if (!databaseOpened_) {
        // Runs from the event loop, after start-up has finished.
        QueueEvent(new wxCommandEvent(wxEVT_MENU, cmd::kConnectToDatabase));
        return;
    }
    if (const auto file = FindBatchFile(args))
        RunBatchFile(*file);
}

void MainFrame::RunBatchFile(const std::string& file)
{
    int result = 0;
    {
        const UnattendedRun unattended;
        StatusDialogScope scope(this);
        result = hooks_.runBatchFile ? hooks_.runBatchFile(*services_, file) : 0;
    }
    if (result == -1)
        CallAfter([this] { Close(false); });
}

void MainFrame::RequestClose() { Close(false); }

void MainFrame::RefreshStepBar()
{
    // The step bar joins the top row with the work-flow commands.
}

bool MainFrame::CanCloseNow()
{
    // A modal dialog runs an event loop of its own inside the main one.
    return !ProgressScope::Current() && wxEventLoopBase::GetActive() == (wxTheApp ? wxTheApp->GetMainLoop() : nullptr);
}

void MainFrame::StartMaximizeTimer() { maximizeTimer_.StartOnce(kMaximizeDelayMs); }

bool MainFrame::HasExperimentWindows() const { return !ExperimentWindows(*this).empty(); }

void MainFrame::ShowWallpaperOrWindows()
{
    wxWindow* client = GetClientWindow();
    if (!client || !wallpaper_)
        return;
    const bool windows = HasExperimentWindows();
    if (client->IsShown() == windows && wallpaper_->IsShown() == !windows)
        return;
    client->Show(windows);
    wallpaper_->Show(!windows);
    Layout();
}

void MainFrame::OnClose(wxCloseEvent& event)
{
    if (!CanCloseNow() && event.CanVeto()) {
        // Nothing may close under running work or an open modal dialog (a
        // close asked for by a signal): stop the work, close after.
        if (ProgressScope* running = ProgressScope::Current())
            running->Cancel();
        closePending_ = true;
        event.Veto();
        return;
    }
    if (wxConfigBase* config = wxConfigBase::Get(false))
        SaveWindowGeometry(*config, *this);
    event.Skip();  // the framework destroys the frame
}

void MainFrame::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    ShowWallpaperOrWindows();
    if (closePending_ && CanCloseNow()) {
        closePending_ = false;
        Close(false);
    }
}

void MainFrame::OnTimer(wxTimerEvent& event)
{
    switch (event.GetId()) {
    case cmd::kMaximizeTimer:
        if (wxMDIChildFrame* child = GetActiveChild())
            child->Maximize();
        if (wxWindow* client = GetClientWindow())
            client->Show();
        break;
    case cmd::kCommitTimer:
        if (services_ && hooks_.commitPending)
            hooks_.commitPending(*services_);
        break;
    default:
        break;
    }
}

void MainFrame::OnAbout(wxCommandEvent&)
{
    AboutDialog about(this);
    about.ShowModal();
}

void MainFrame::OnConnectToDatabase(wxCommandEvent&)
{
    if (hooks_.connectToDatabase)
        hooks_.connectToDatabase(*this);
}
