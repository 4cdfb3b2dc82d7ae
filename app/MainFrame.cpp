#include "app/MainFrame.h"

#include "app/Artwork.h"
#include "app/BatchStopSignals.h"
#include "app/FrameSpotToolBar.h"
#include "app/CommandDispatch.h"
#include "app/CommandEnable.h"
#include "app/CommandTable.h"
#include "app/ExperimentWindow.h"
#include "gui/CommandIds.h"
#include "app/ExperimentCommandTarget.h"
#include "app/GuiServices.h"
#include "app/LogoWindow.h"
#include "app/MainStatusBar.h"
#include "app/MenuTable.h"
#include "app/SpotCutterCommand.h"
#include "app/StartupNoticeDialog.h"
#include "app/StepRunner.h"
#include "app/StepToolSet.h"
#include "metadata/MetadataPanelDialog.h"
#include "app/ToolIcons.h"
#include "app/WallpaperWindow.h"
#include "app/WindowGeometry.h"
#include "app/WorkflowStepBar.h"
#include "gui/settings/SpotDetectionWizardDialog.h"
#include "gui/MenuKeys.h"
#include "gui/MessageBox.h"
#include "gui/StatusDialogScope.h"
#include "gui/Unattended.h"
#include "gui/WindowHelpers.h"
#include "core/base/ConfigStore.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentPages.h"
#include "core/journal/WorkflowSteps.h"
#include "core/base/ProgressScope.h"
#include "workspace/ExperimentFrame.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <stack>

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
const char* const kNotConnected = "Not connected to a database";

// Whether the program works on an open database. Without a database
// manager (none could be made for the engine, or start-up was handed a
// connection of its own) what the start-up's open reported stands.
bool IsConnected(const Core* core, bool openedAtStartup)
{
    const DatabaseManager* database = core != nullptr ? core->Database() : nullptr;
    return database != nullptr ? database->IsOpen() : openedAtStartup;
}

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
    // The menus' keys work whatever window of the frame has the focus.
    GiveMenuKeysPriority(*this);
    // The timers ask whether a dialog is open before they touch anything.
    WatchModalDialogs();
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
    spotTools_.reset();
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
    LoadDefaultColorScheme();
}

wxStatusBar* MainFrame::OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name)
{
    auto* bar = new MainStatusBar(this, id, style, name);
    bar->SetFieldsCount(number);
    return bar;
}

void MainFrame::BuildMenuBar()
{
    const bool proteinScape = hooks_.proteinScapeAvailable && hooks_.proteinScapeAvailable();
    const bool imageTool = hooks_.imageToolAvailable && hooks_.imageToolAvailable();
    auto* bar = new wxMenuBar();
    for (const MenuSpec& spec : MainMenus()) {
        // The menus open one level deeper at each submenu row; a submenu is
        // filled first and appended to its parent when its level ends.
        struct Open {
            wxMenu* menu;
            const MenuRow* row;
        };
        std::vector<Open> open{{new wxMenu(), nullptr}};
        const auto closeTo = [&open](int level) {
            while (static_cast<int>(open.size()) > level + 1) {
                const Open done = open.back();
                open.pop_back();
                open.back().menu->Append(done.row->id, done.row->label, done.menu, done.row->help);
            }
        };
        for (const MenuRow& row : spec.rows) {
            closeTo(row.level);
            wxMenu* menu = open.back().menu;
            switch (row.kind) {
            case MenuKind::Separator: menu->AppendSeparator(); break;
            case MenuKind::Submenu: open.push_back({new wxMenu(), &row}); break;
            case MenuKind::Item: menu->Append(row.id, row.label, row.help, wxITEM_NORMAL); break;
            case MenuKind::Check: menu->Append(row.id, row.label, row.help, wxITEM_CHECK); break;
            case MenuKind::Radio: menu->Append(row.id, row.label, row.help, wxITEM_RADIO); break;
            }
            if (row.kind == MenuKind::Separator)
                continue;
            commandIds_.push_back(row.id);
            // Without its client program the item stays disabled for the
            // whole run.
            const CommandClient client = FindCommand(row.id)->client;
            if (client == CommandClient::ImageTool && row.kind != MenuKind::Submenu)
                menu->Enable(row.id, imageTool);
            if (client == CommandClient::ProteinScape && row.kind != MenuKind::Submenu)
                menu->Enable(row.id, proteinScape);
        }
        closeTo(0);
        bar->Append(open.front().menu, spec.title);
    }

    long background = 2;
    long matrixMode = 1;
    if (wxConfigBase* config = wxConfigBase::Get(false)) {
        config->Read("/BackgroundMode", &background, 2L);
        config->Read("/MatchMatrixMode", &matrixMode, 1L);
    }
    bar->Check(BackgroundItemForMode(background), true);
    bar->Check(cmd::kCompactMatchMatrix, matrixMode != 0);
    for (int id : InitiallyCheckedItems())
        bar->Check(id, true);
    SetMenuBar(bar);

    // Every command goes to the one dispatch: the table says which handler.
    Bind(wxEVT_MENU, &MainFrame::OnCommand, this, cmd::kFirstCommand, cmd::kLastCommand);
    // The experiment window's panels open the one metadata panel.
    RegisterSpotPickerPage();
    Bind(wxEVT_BUTTON, &MainFrame::OnWorkflowBar, this, cmd::kStepBar);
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
    for (const ToolRow& tool : FixedTools()) {
        const wxBitmap icon = artwork::ToolIcon(tool.icon);
        toolBar_->AddTool(tool.id, tool.label, icon, artwork::DisabledToolIcon(icon), wxITEM_NORMAL, tool.shortHelp);
        commandIds_.push_back(tool.id);
    }
    toolBar_->Realize();
    stepTools_ = std::make_unique<StepToolSet>(toolBar_);
    for (const ToolRow& tool : ::StepTools()) {
        stepTools_->AddTool(tool.id, tool.stepId, tool.label, artwork::ToolIcon(tool.icon), tool.shortHelp,
                            tool.kind == ToolKind::Radio ? wxITEM_RADIO : wxITEM_NORMAL);
        commandIds_.push_back(tool.id);
    }
    spotTools_ = std::make_unique<FrameSpotToolBar>(*toolBar_);
    std::sort(commandIds_.begin(), commandIds_.end());
    commandIds_.erase(std::unique(commandIds_.begin(), commandIds_.end()), commandIds_.end());
    toolBar_->SetMinSize(wxSize(stepTools_->GetWidth(), -1));
    logo_ = new LogoWindow(topPanel_, wxID_ANY);
    stepBar_ = new WorkflowStepBar(topPanel_, cmd::kStepBar);
    stepBar_->Hide();

    // The step bar stands 20 pixels before the logo, the logo 15 before the
    // row's end; OnSize gives the bar the rest of the row, up to 300.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(toolBar_, 0, wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer(1);
    row->Add(stepBar_, 0, wxALIGN_CENTER_VERTICAL);
    row->AddSpacer(20);
    row->Add(logo_, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, 4);
    row->AddSpacer(15);
    topPanel_->SetSizer(row);
    Bind(wxEVT_SIZE, &MainFrame::OnSize, this);
    // The step tools widen the toolbar when a step needs more room.
    toolBar_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        SizeStepBar();
    });
}

void MainFrame::OnSize(wxSizeEvent& event)
{
    // Before the frame's own layout (skipped on to it), which then gives the
    // bar its new width.
    SizeStepBar();
    event.Skip();
}

void MainFrame::SizeStepBar()
{
    if (!stepBar_ || !logo_ || !topPanel_)
        return;
    // The client width: the frame's width inside its border, which the row
    // spans.
    const int toolsWidth = stepTools_ ? stepTools_->GetWidth() : 0;
    const int width = std::max(0, StepBarWidth(GetClientSize().x, logo_->GetMinSize().x, toolsWidth));
    if (stepBar_->GetMinSize().x == width)
        return;
    stepBar_->SetMinSize(wxSize(width, stepBar_->GetMinSize().y));
    topPanel_->Layout();
}

void MainFrame::OnStartup(std::vector<std::string> args, bool maximized, std::vector<std::string> notices)
{
    Show();
    commitTimer_.Start(kCommitIntervalMs, wxTIMER_CONTINUOUS);
    if (maximized)
        Maximize();

    connection_ = TakeConnectionOptions(args);
    const std::optional<std::string> batchFile = FindBatchFile(args);

    if (wxTheApp)
        wxTheApp->Yield(true);
    // A batch run has no one at the screen from its first line on: the
    // connection's errors and questions are answered as in the run itself,
    // and what they said goes into its protocol.
    std::vector<std::string> startMessages;
    for (const std::string& notice : notices) {
        if (batchFile)
            startMessages.push_back(std::string(kProductName) + ": " + notice);
        else
            (new StartupNoticeDialog(this, notice))->Show();
    }
    {
        std::optional<UnattendedRun> unattended;
        if (batchFile)
            unattended.emplace([&startMessages](const std::string& text) { startMessages.push_back(text); });
        wxBusyCursor busy;
        databaseOpened_ = hooks_.openDatabase && hooks_.openDatabase(*services_, connection_);
    }
    if (!databaseOpened_ && batchFile) {
        EndBatchWithoutDatabase(*batchFile, std::move(startMessages));
        return;
    }
    if (!databaseOpened_) {
        // Runs from the event loop, after start-up has finished.
        QueueEvent(new wxCommandEvent(wxEVT_MENU, cmd::kConnectToDatabase));
        return;
    }
    if (batchFile)
        RunBatchFile(*batchFile, startMessages);
}

void MainFrame::RunBatchFile(const std::string& file, const std::vector<std::string>& startMessages)
{
    int result = 0;
    {
        const BatchStopSignals stopSignals;
        const UnattendedRun unattended;
        StatusDialogScope scope(this);
        result = hooks_.runBatchFile ? hooks_.runBatchFile(*services_, file, startMessages) : 0;
    }
    if (result == -1)
        CallAfter([this] { Close(false); });
}

void MainFrame::EndBatchWithoutDatabase(const std::string& file, std::vector<std::string> reasons)
{
    {
        const UnattendedRun unattended([&reasons](const std::string& text) { reasons.push_back(text); });
        ReportUnattended(kProductName, "No database is connected; the batch file '" + file + "' did not run.");
    }
    if (hooks_.reportUnstartedBatch) {
        const UnattendedRun unattended;
        hooks_.reportUnstartedBatch(*services_, file, reasons);
    }
    // No one would answer the connection dialog: the program ends, and its
    // exit status tells the caller.
    SetProgramExitCode(kExitNoDatabase);
    CallAfter([this] { Close(false); });
}

void MainFrame::RequestClose() { Close(false); }

void MainFrame::RefreshStepBar()
{
    if (stepBar_)
        stepBar_->Refresh(false);
}

void MainFrame::RefreshAfterCommand()
{
    RefreshStepBar();
    if (ExperimentCommandTarget* window = ActiveExperimentWindow())
        window->RefreshViews();
}

void MainFrame::ShowStepBar(bool show)
{
    if (!stepBar_ || stepBar_->IsShown() == show)
        return;
    stepBar_->Show(show);
    topPanel_->Layout();
}

ExperimentCommandTarget* MainFrame::ActiveExperimentWindow() const
{
    auto* window = dynamic_cast<ExperimentCommandTarget*>(GetActiveChild());
    if (!window || window->IsClosing())
        return nullptr;
    if (auto* child = dynamic_cast<wxWindow*>(window); child && child->IsBeingDeleted())
        return nullptr;
    return window;
}

CommandContext MainFrame::BuildCommandContext(const ExperimentCommandTarget* window) const
{
    CommandContext context;
    if (const DatabaseManager* database = services_ ? services_->Database() : nullptr) {
        context.databaseOpen = database->IsOpen();
        // Only the SQL Server engine registers a data source of its own;
        // the others connect to what the settings name, so the connect and
        // create commands must not wait for a registration that never comes.
        context.dataSourceRegistered =
            database->IsDataSourceRegistered() || database->DatabaseType() != DatabaseManager::kSqlServer;
        context.sqlServerEngine = database->DatabaseType() == DatabaseManager::kSqlServer;
    }
    context.imageToolAvailable = hooks_.imageToolAvailable && hooks_.imageToolAvailable();
    if (!window)
        return context;
    auto& experiment = const_cast<ExperimentCommandTarget*>(window)->GetExperiment();
    context.windowActive = true;
    context.readOnly = experiment.IsReadOnly();
    context.mfaExperiment = experiment.IsMfaMode();
    const Workflow& workflow = experiment.GetWorkflow();
    context.currentStepId = workflow.StepCount() > 0 ? workflow.GetCurrentStep().id : 0;
    context.operationAllowed = [&experiment](int code) { return experiment.IsOperationAllowed(code); };
    window->FillContext(context);
    if (SpotDetectionWizardDialog::Current() != nullptr)
        context.wizardOpen = true;
    return context;
}

void MainFrame::UpdateCommandStates()
{
    wxMenuBar* bar = GetMenuBar();
    if (!bar || !toolBar_)
        return;
    ExperimentCommandTarget* window = ActiveExperimentWindow();
    if (window) {
        Workflow& workflow = window->GetExperiment().GetWorkflow();
        ShowStepBar(true);
        stepBar_->SetWorkflow(&workflow);
        stepTools_->ShowStep(workflow.StepCount() > 0 ? workflow.GetCurrentStep().id : -1);
    } else {
        ShowStepBar(false);
        stepBar_->SetWorkflow(nullptr);
        stepTools_->ShowStep(-1);
    }
    const CommandContext context = BuildCommandContext(window);
    if (auto* experimentWindow = dynamic_cast<ExperimentFrame*>(window))
        experimentWindow->UpdateCurrentGel();
    for (int id : commandIds_) {
        const std::optional<bool> enabled = CommandEnabled(id, context);
        if (!enabled)
            continue;
        if (wxMenuItem* item = bar->FindItem(id); item && item->IsEnabled() != *enabled)
            item->Enable(*enabled);
        if (toolBar_->FindById(id) && toolBar_->GetToolEnabled(id) != *enabled)
            toolBar_->EnableTool(id, *enabled);
        if (!*enabled && FindCommand(id)->uncheckWhenDisabled) {
            if (wxMenuItem* item = bar->FindItem(id); item && item->IsChecked())
                item->Check(false);
        }
    }
}

bool MainFrame::WizardAvailable() const
{
    return CommandEnabled(cmd::kParameterWizard, BuildCommandContext(ActiveExperimentWindow())).value_or(false);
}

bool MainFrame::IsConnected() const { return ::IsConnected(services_.get(), databaseOpened_); }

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

void MainFrame::GiveClientWindowItsRoom()
{
    wxWindow* client = GetClientWindow();
    if (client && wallpaper_ && wallpaper_->IsShown())
        client->SetSize(wallpaper_->GetRect());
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
    UpdateCommandStates();
    // A progress text that outlived its work ("Saving spots ..." through
    // later commands, "Inverting source ..." of a busy command) goes once
    // nothing runs; the window shows what it describes in its place.
    if (services_ && services_->ShowsProgressText() && !ProgressScope::Current()) {
        ShowStatusText("");
        if (ExperimentCommandTarget* window = ActiveExperimentWindow())
            window->ShowStatusAfterWork();
    }
    // Whatever failed or ended the connection, the status line says so
    // while it lasts (a failed connect leaves "Ready" there otherwise).
    if (wxStatusBar* status = GetStatusBar()) {
        const bool connected = IsConnected();
        const wxString shown = status->GetStatusText(0);
        if (!connected && shown != kNotConnected)
            ShowStatusText(kNotConnected);
        else if (connected && shown == kNotConnected)
            ShowStatusText("Ready");
    }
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
        // The timer fires in the loop of a message box and of a yield too,
        // in the middle of a command whose work is not complete: it commits
        // only statements that ran outside any command.
        if (services_ && hooks_.commitPending && IsBetweenCommands())
            hooks_.commitPending(*services_);
        break;
    default:
        break;
    }
}

void MainFrame::ConnectToDatabase()
{
    if (hooks_.connectToDatabase)
        hooks_.connectToDatabase(*this);
}

void MainFrame::ToggleTopRow()
{
    if (!topPanel_)
        return;
    topPanel_->Show(!topPanel_->IsShown());
    Layout();
}

void MainFrame::OnCommand(wxCommandEvent& event)
{
    const CommandRow* row = FindCommand(event.GetId());
    if (row == nullptr || row->handler == nullptr)
        return;
    ExperimentCommandTarget* window = ActiveExperimentWindow();
    if (row->scope == CommandScope::Frame) {
        // The frame's own commands: also without a window, and whatever
        // their rule said when the item was last updated (the connect that
        // start-up queues comes before any update). They ask nothing of the
        // window's selection, which may be stale here: the reload after an
        // undo comes before the window's panels let go of the gels that went.
        const CommandContext none;
        CommandCall call{*this, event, none, window};
        (void)row->handler(call);  // each handler tells the user what failed
        return;
    }
    if (window == nullptr)
        return;
    const CommandContext context = BuildCommandContext(window);
    CommandCall call{*this, event, context, window};
    // The rule again: a disabled item's accelerator may still fire.
    if (const std::optional<bool> enabled = CommandEnabled(row->id, context); enabled && !*enabled)
        return;
    (void)RunCommandRow(*row, call);  // the handlers tell the user what failed
    // The common end, unless the window went (Close Experiment).
    if (ExperimentCommandTarget* still = ActiveExperimentWindow()) {
        RefreshStepBar();
        still->RefreshViews();
    }
}

bool MainFrame::RunCommandRow(const CommandRow& row, CommandCall& call)
{
    if (!CommandNeedMet(row.need, call.context))
        return false;
    if (row.refusal != nullptr) {
        if (ExperimentWindow* window = call.Window()) {
            if (const std::string why = row.refusal(*window); !why.empty()) {
                ShowMessageBox(wxString::FromUTF8(why), kProductName, wxOK | wxICON_INFORMATION, window);
                return false;
            }
        }
    }
    if (row.question != nullptr) {
        const bool ask =
            row.askWhen == QuestionWhen::Always || call.target->CountSelectedSuperSpots() >= 2;
        if (ask && !GetCore()->Ask(row.question, false, true))
            return false;
    }
    switch (row.wrap) {
    case CommandWrap::StatusDialog: {
        StatusDialogScope scope(this);
        return row.handler(call);
    }
    case CommandWrap::Busy: {
        wxBusyCursor busy;
        return services_ ? services_->RunBusyWork([&row, &call] { return row.handler(call); }) : row.handler(call);
    }
    case CommandWrap::None: break;
    }
    return row.handler(call);
}
