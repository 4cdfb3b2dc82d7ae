#include "app/MainFrame.h"

#include "app/AboutDialog.h"
#include "app/Artwork.h"
#include "app/FrameSpotToolBar.h"
#include "app/CommandDispatch.h"
#include "app/CommandEnable.h"
#include "gui/CommandIds.h"
#include "app/DatabaseCommands.h"
#include "app/ExperimentCommandTarget.h"
#include "app/GuiServices.h"
#include "app/IdentificationServerDialog.h"
#include "app/LogoWindow.h"
#include "app/MainStatusBar.h"
#include "app/MenuTable.h"
#include "app/DeleteOperationHistoryDialog.h"
#include "app/OperationHistoryDialog.h"
#include "app/ProteinScapeLoginDialog.h"
#include "app/ReplicateQualityCommand.h"
#include "app/SpotCutterCommand.h"
#include "app/StepRunner.h"
#include "app/StepToolSet.h"
#include "metadata/MetadataPanelDialog.h"
#include "app/ToolIcons.h"
#include "app/WallpaperWindow.h"
#include "app/WindowGeometry.h"
#include "app/WorkflowStepBar.h"
#include "compare/ColourSchemeDialog.h"
#include "gui/settings/SpotDetectionWizardDialog.h"
#include "metadata/SuperSpotMetadataImportCommand.h"
#include "export/HtmlReportCommand.h"
#include "export/ImportIdentificationDialog.h"
#include "export/SendPlateDialog.h"
#include "gui/widgets/SystemConfigCommand.h"
#include "gui/MenuKeys.h"
#include "gui/MessageBox.h"
#include "gui/StatusDialogScope.h"
#include "gui/Unattended.h"
#include "gui/WindowHelpers.h"
#include "core/base/ConfigStore.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/base/ProgressScope.h"
#include "model/results/AnalysisSetList.h"
#include "viewer/ImageView.h"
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
            if (row.kind != MenuKind::Separator)
                commandIds_.push_back(row.id);
            if (row.id == cmd::kAcquireBrukerPickerImage) {
                const bool imageTool = hooks_.imageToolAvailable && hooks_.imageToolAvailable();
                menu->Enable(cmd::kAcquireBrukerPickerImage, imageTool);
            }
        }
        closeTo(0);
        bar->Append(open.front().menu, spec.title);
    }
    bar->Enable(cmd::kPickListToProteinScape, proteinScape);
    bar->Enable(cmd::kProteinScapeLogin, proteinScape);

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

    BindCloseWindowCommand(*this, cmd::kExit);
    Bind(wxEVT_MENU, &MainFrame::OnAbout, this, cmd::kAbout);
    Bind(wxEVT_MENU, &MainFrame::OnConnectToDatabase, this, cmd::kConnectToDatabase);
    for (const int id : cmd::OptionsCommandIds())
        Bind(wxEVT_MENU, &MainFrame::OnOptionsCommand, this, id);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnDumpSystemConfiguration(this); }, cmd::kDumpSystemConfiguration);
    Bind(wxEVT_MENU, &MainFrame::OnOpenExperiment, this, cmd::kOpenExperiment);
    Bind(wxEVT_MENU, &MainFrame::OnOpenExperiment, this, cmd::kNewExperiment);
    Bind(wxEVT_MENU, &MainFrame::OnImportExperiment, this, cmd::kImportExperiment);
    Bind(wxEVT_MENU, &MainFrame::OnExportExperiment, this, cmd::kExportExperiment);
    Bind(wxEVT_MENU, &MainFrame::OnHtmlReportSettings, this, cmd::kHtmlReportSettings);
    Bind(wxEVT_MENU, &MainFrame::OnLabelProperties, this, cmd::kLabelProperties);
    Bind(wxEVT_MENU, &MainFrame::OnMetadataKeys, this, cmd::kMetadataKeys);
    Bind(wxEVT_MENU, &MainFrame::OnMetadataPanel, this, cmd::kMetadataPanel);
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
        toolBar_->AddTool(tool.id, tool.label, artwork::ToolIcon(tool.icon), tool.shortHelp, wxITEM_NORMAL);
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

void MainFrame::OnStartup(std::vector<std::string> args, bool maximized)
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
        if (id == cmd::kParameterWizard || id == cmd::kPreMatchingFilter)
            wizardAvailable_ = enabled.value_or(false);
        if (!enabled)
            continue;
        if (wxMenuItem* item = bar->FindItem(id); item && item->IsEnabled() != *enabled)
            item->Enable(*enabled);
        if (toolBar_->FindById(id) && toolBar_->GetToolEnabled(id) != *enabled)
            toolBar_->EnableTool(id, *enabled);
        if (id == cmd::kEditReferenceMarker && !*enabled) {
            if (wxMenuItem* item = bar->FindItem(id); item && item->IsChecked())
                item->Check(false);
        }
    }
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
    // later commands) goes once nothing runs.
    if (services_ && services_->ShowsProgressText() && !ProgressScope::Current())
        ShowStatusText("");
    // Whatever failed or ended the connection, the status line says so
    // while it lasts (a failed connect leaves "Ready" there otherwise).
    if (wxStatusBar* status = GetStatusBar()) {
        const bool connected = IsConnected(services_.get(), databaseOpened_);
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

void MainFrame::OnOptionsCommand(wxCommandEvent& event)
{
    if (!services_)
        return;
    switch (event.GetId()) {
    case cmd::kDatabaseSettings:
        if (ChangeDatabaseSettings(this, *services_))
            QueueEvent(new wxCommandEvent(wxEVT_MENU, cmd::kExit));
        else if (!IsConnected(services_.get(), databaseOpened_))
            // As at start-up: the login runs the connection again and shows
            // why it fails, instead of leaving the program silently offline.
            QueueEvent(new wxCommandEvent(wxEVT_MENU, cmd::kConnectToDatabase));
        break;
    case cmd::kCreateDatabase:
        CreateDatabase(this, *services_);
        break;
    case cmd::kImportDatabase:
        ImportDatabase(this, *services_);
        break;
    case cmd::kSetDefaultImagesFolder:
        SetDefaultImagesFolder(*services_);
        break;
    case cmd::kReloadExperiment:
        if (ExperimentCommandTarget* window = ActiveExperimentWindow())
            window->ReloadExperiment();
        RefreshAfterCommand();
        break;
    case cmd::kOperationHistory: {
        // Modeless: it destroys itself when closed.
        ExperimentCommandTarget* window = ActiveExperimentWindow();
        new OperationHistoryDialog(this, *services_, window ? window->GetExperiment().DatabaseId() : 0);
        break;
    }
    case cmd::kDeleteOperationHistory: {
        DeleteOperationHistoryDialog dialog(this, *services_);
        dialog.ShowModal();
        break;
    }
    case cmd::kProteinScapeLogin:
        SetProteinScapeLogin(this, GetConfigStore());
        break;
    case cmd::kIdentificationServerSetup:
        SetupSarnoquelConnection(this, GetConfigStore());
        break;
    default:
        break;
    }
}

namespace {

constexpr int kFirstSpotTool = cmd::kSelectSpotsTool;
constexpr int kLastSpotTool = cmd::kDeleteSpotsTool;
constexpr int kExperimentPage = 17;

// The ids the frame binds to handlers of its own: they never reach the
// range handler's work.
bool FrameBindsItself(int id)
{
    const std::vector<int>& options = cmd::OptionsCommandIds();
    return id == cmd::kExit || id == cmd::kAbout || id == cmd::kConnectToDatabase ||
           id == cmd::kDumpSystemConfiguration || id == cmd::kOpenExperiment || id == cmd::kNewExperiment ||
           id == cmd::kImportExperiment || id == cmd::kExportExperiment || id == cmd::kHtmlReportSettings ||
           id == cmd::kLabelProperties || id == cmd::kMetadataKeys || id == cmd::kMetadataPanel ||
           std::find(options.begin(), options.end(), id) != options.end();
}

// The step runner's view of the frame and its active experiment window.
class FrameStepOperations : public StepOperations {
public:
    FrameStepOperations(MainFrame& frame, ExperimentCommandTarget& window) : frame_(frame), window_(window) {}

    bool RunStep(int stepId) override { return !StepRunsOperation(stepId) || window_.RunStepOperation(stepId); }
    bool StepRunsOperation(int stepId) const override
    {
        for (int id : {102, 104, 106, 107, 109, 110, 111}) {
            if (id == stepId)
                return true;
        }
        return false;
    }
    int CurrentOperationId() override { return window_.GetExperiment().CurrentOperationId(); }
    void ClearCurrentOperationId() override { window_.GetExperiment().SetCurrentOperationId(0); }
    void SaveStepCompleted(int operationId) override { window_.SaveStepCompleted(operationId); }
    void RefreshAfterCommand() override { frame_.RefreshAfterCommand(); }
    bool YieldAndCheckCancel() override
    {
        YieldForProgress();
        return !ProgressShouldContinue();
    }
    void SetBarBusy(bool busy) override
    {
        if (frame_.StepBar())
            frame_.StepBar()->SetBusy(busy);
    }
    void RepaintBar() override { frame_.RefreshStepBar(); }

private:
    MainFrame& frame_;
    ExperimentCommandTarget& window_;
};

}  // namespace

void MainFrame::OnCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (FrameBindsItself(id)) {
        event.Skip();
        return;
    }
    if (id >= cmd::kNoBackground && id <= cmd::kColoredBackground) {
        if (wxConfigBase* config = wxConfigBase::Get(false))
            config->Write("/BackgroundMode", static_cast<long>(id - cmd::kNoBackground));
        if (wallpaper_) {
            wallpaper_->LoadBackground();
            wallpaper_->Refresh(true);
        }
        return;
    }
    if (id == cmd::kToggleToolbars) {
        // The toolbars of the active experiment window's gel views; without
        // a view set the frame's tool row (tools, step bar and logo), giving
        // its height to the windows below.
        if (ExperimentCommandTarget* window = ActiveExperimentWindow(); window && window->RunCommand(id)) {
            RefreshAfterCommand();
            return;
        }
        if (topPanel_) {
            topPanel_->Show(!topPanel_->IsShown());
            Layout();
        }
        return;
    }
    if (id == cmd::kCompactMatchMatrix) {
        const bool checked = GetMenuBar() && GetMenuBar()->IsChecked(cmd::kCompactMatchMatrix);
        if (wxConfigBase* config = wxConfigBase::Get(false))
            config->Write("/MatchMatrixMode", checked ? 1L : 0L);
        if (ExperimentCommandTarget* window = ActiveExperimentWindow())
            window->RefreshViews();
        return;
    }
    ExperimentCommandTarget* window = ActiveExperimentWindow();
    if (!window)
        return;
    const CommandContext context = BuildCommandContext(window);
    // The enable rules again: a disabled item's accelerator may still fire.
    if (const std::optional<bool> enabled = CommandEnabled(id, context); enabled && !*enabled)
        return;
    if (id == cmd::kCloseExperiment) {
        window->CloseWindow();
        return;
    }
    if (id >= kFirstSpotTool && id <= kLastSpotTool) {
        // At most one spot tool is on; the views read the chosen tool.
        for (int other = kFirstSpotTool; other <= kLastSpotTool; ++other) {
            if (other != id && toolBar_->FindById(other))
                toolBar_->ToggleTool(other, false);
        }
    } else {
        RunExperimentCommand(event, *window, context);
    }
    if (ExperimentCommandTarget* still = ActiveExperimentWindow()) {
        RefreshStepBar();
        still->RefreshViews();
    }
}

void MainFrame::RunExperimentCommand(wxCommandEvent& event, ExperimentCommandTarget& window,
                                     const CommandContext& context)
{
    const int id = event.GetId();
    if (id == cmd::kParameterWizard) {
        // The wizard works on the gel views of the experiment window.
        OpenSpotDetectionWizard(this, dynamic_cast<SpotDetectionWizardViews*>(&window),
                                CommandEnabled(id, context).value_or(false));
        return;
    }
    if (id == cmd::kImportSuperSpotMetadataValues) {
        ImportSuperSpotMetadataValues(this, window.GetExperiment());
        return;
    }
    if (id == cmd::kGenerateHtmlReport) {
        if (AnalysisSetList* list = window.GetAnalysisSetList()) {
            auto* parent = dynamic_cast<wxWindow*>(&window);
            GenerateHtmlReport(parent ? parent : this, *list);
        }
        return;
    }
    if (id == cmd::kReplicateQualityTest) {
        if (auto* frame = dynamic_cast<ExperimentFrame*>(&window))
            RunReplicateQualityTest(this, frame->GetActiveMatch(), frame->SelectedGels());
        return;
    }
    if (id == cmd::kSpotCutterWizard) {
        OpenSpotCutterWizard(this, window, [this] { return ActiveExperimentWindow(); });
        return;
    }
    if (id == cmd::kSendPlateToSarnoquel || id == cmd::kImportIdentificationData) {
        // The identification-server dialogs, over the experiment window.
        auto* parent = dynamic_cast<wxWindow*>(&window);
        if (id == cmd::kSendPlateToSarnoquel)
            SendPlateDialog(parent ? parent : this, window.GetExperiment()).ShowModal();
        else
            ImportIdentificationDialog(parent ? parent : this, window.GetExperiment()).ShowModal();
        return;
    }
    if (id == cmd::kColorScheme) {
        // The selected grey gels change to colour display first. One colour
        // scheme dialog for the process; its edits redraw the views of the
        // selected view's set.
        window.RunCommand(id);
        ColourSchemeDialog::ShowShared(this, dynamic_cast<ImageView*>(window.SelectedView()));
        return;
    }
    if (id == cmd::kReactivateSelectedSpots || id == cmd::kDeactivateSelectedSpots) {
        if (!CommandNeedMet(CommandNeed::EditingStep, context))
            return;
        if (window.CountSelectedSuperSpots() >= 2 &&
            !GetCore()->Ask(id == cmd::kReactivateSelectedSpots ? "Are you sure you want to activate selected spots?"
                                                                 : "Are you sure you want to deactivate selected spots?",
                            false, true))
            return;
        wxBusyCursor busy;
        window.RunCommand(id);
        return;
    }
    if (id == cmd::kShowSpotOutlines && context.views >= 1 && GetMenuBar()->IsChecked(cmd::kShowSpotOutlines) &&
        services_->Database() && services_->Database()->DatabaseType() == DatabaseManager::kSqlite) {
        // Once per run: outlines make the file database slow.
        if (outlineWarnings_++ == 0)
            GetCore()->Ask("This option can be very slow when you are using the file based database.\n"
                           "It is recommended to use a database server (MariaDB, Microsoft SQL or Oracle).",
                           false, false);
    }
    const CommandAction* action = FindCommandAction(id);
    if (action && !CommandNeedMet(action->need, context))
        return;
    if (action && action->question && !GetCore()->Ask(action->question, false, true))
        return;
    const CommandWrap wrap = action ? action->wrap : CommandWrap::None;
    switch (wrap) {
    case CommandWrap::ResendToView:
        ResendEvent(*this, event, window.SelectedView());
        break;
    case CommandWrap::StatusDialog: {
        StatusDialogScope scope(this);
        window.RunCommand(id);
        break;
    }
    case CommandWrap::Busy: {
        wxBusyCursor busy;
        window.RunCommand(id);
        break;
    }
    case CommandWrap::None:
        if (id == cmd::kPrint)
            ResendEvent(*this, event, window.CurrentComponent());
        else
            window.RunCommand(id);
        break;
    }
}

void MainFrame::OnWorkflowBar(wxCommandEvent&)
{
    ExperimentCommandTarget* window = ActiveExperimentWindow();
    if (!window)
        return;
    Workflow& workflow = window->GetExperiment().GetWorkflow();
    if (workflow.StepCount() == 0)
        return;
    const CommandContext context = BuildCommandContext(window);
    if (context.wizardOpen) {
        MoveViewedStep(workflow, workflow.CurrentIndex());
        return;
    }
    if (workflow.ReachedIndex() >= workflow.ViewedIndex()) {
        // Already reached: it only becomes current (the move did that).
        stepBar_->StartAnimation();
        return;
    }
    window->ShowPage(kExperimentPage);
    StepRunResult result;
    {
        StatusDialogScope scope(this);
        FrameStepOperations operations(*this, *window);
        result = RunWorkflowSteps(workflow, operations);
    }
    // The bar looks at the step the experiment got to.
    MoveViewedStep(workflow, workflow.CurrentIndex());
    stepBar_->StartAnimation();
    if (!result.succeeded) {
        stepBar_->SetHistoryEnabled(true);
        return;
    }
    ShowPageAfterSteps(*window);
}

void MainFrame::ShowPageAfterSteps(ExperimentCommandTarget& window)
{
    const Workflow& workflow = window.GetExperiment().GetWorkflow();
    switch (workflow.GetCurrentStep().id) {
    case 102: window.ShowPage(4); break;
    case 104: window.ShowPage(9); break;
    case 106:
    case 109: window.ShowPage(8); break;
    case 107: window.ShowPage(12); break;
    case 110: window.ShowPage(13); break;
    case 105: window.ShowPage(19); break;
    case 111: {
        CommandContext context = BuildCommandContext(&window);
        if (context.statisticsRows == 0) {
            window.IncludeAllGelsInAnalysis();
            RefreshAfterCommand();
        }
        break;
    }
    default: break;
    }
}
