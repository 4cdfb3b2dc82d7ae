// The frame's part of the main window's commands: the handlers that the
// command table names (CommandHandlers.h). Each runs the command with what
// the dispatch gave it; the window's own work is in
// ExperimentWindowCommands.cpp.
#include "app/CommandHandlers.h"

#include "app/AboutDialog.h"
#include "app/CommandDispatch.h"
#include "app/CommandEnable.h"
#include "app/DatabaseCommands.h"
#include "app/DeleteOperationHistoryDialog.h"
#include "app/ExperimentCommandTarget.h"
#include "app/ExperimentWindow.h"
#include "app/GuiServices.h"
#include "app/IdentificationServerDialog.h"
#include "app/MainFrame.h"
#include "app/OperationHistoryDialog.h"
#include "app/ProteinScapeLoginDialog.h"
#include "app/ReplicateQualityCommand.h"
#include "app/SpotCutterCommand.h"
#include "app/WallpaperWindow.h"
#include "compare/ColourSchemeDialog.h"
#include "core/base/ConfigStore.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "export/HtmlReportCommand.h"
#include "export/ImportIdentificationDialog.h"
#include "export/SendPlateDialog.h"
#include "gui/CommandIds.h"
#include "gui/widgets/SystemConfigCommand.h"
#include "metadata/SuperSpotMetadataImportCommand.h"
#include "model/results/AnalysisSetList.h"
#include "viewer/ImageView.h"

#include <wx/confbase.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

namespace commands {

namespace {

// The window dialogs of a command stand over: the experiment window, else
// the frame.
wxWindow* DialogParent(CommandCall& call)
{
    auto* window = dynamic_cast<wxWindow*>(call.target);
    return window != nullptr ? window : &call.frame;
}

}  // namespace

// ---- Commands on the active experiment window --------------------------------

bool RunOnWindow(CommandCall& call) { return call.target != nullptr && call.target->RunCommand(call.Id()); }

bool ViewsReadTheCheck(CommandCall&) { return true; }

bool CloseExperiment(CommandCall& call)
{
    if (call.target == nullptr)
        return false;
    call.target->CloseWindow();
    return true;
}

bool ResendToSelectedView(CommandCall& call)
{
    return call.target != nullptr && ResendEvent(call.frame, call.event, call.target->SelectedView());
}

bool ResendToCurrentComponent(CommandCall& call)
{
    return call.target != nullptr && ResendEvent(call.frame, call.event, call.target->CurrentComponent());
}

bool SwitchSpotTool(CommandCall& call)
{
    // At most one spot tool is on; the views read the chosen tool.
    wxToolBar* tools = call.frame.ToolBar();
    if (tools == nullptr)
        return false;
    for (int other = cmd::kSelectSpotsTool; other <= cmd::kDeleteSpotsTool; ++other) {
        if (other != call.Id() && tools->FindById(other))
            tools->ToggleTool(other, false);
    }
    return true;
}

bool OpenParameterWizard(CommandCall& call)
{
    // The wizard works on the gel views of the experiment window.
    OpenSpotDetectionWizard(&call.frame, dynamic_cast<SpotDetectionWizardViews*>(call.target),
                            CommandEnabled(call.Id(), call.context).value_or(false));
    return true;
}

bool ImportSuperSpotMetadata(CommandCall& call)
{
    if (call.target == nullptr)
        return false;
    ImportSuperSpotMetadataValues(&call.frame, call.target->GetExperiment());
    return true;
}

bool GenerateHtmlReport(CommandCall& call)
{
    AnalysisSetList* list = call.target != nullptr ? call.target->GetAnalysisSetList() : nullptr;
    if (list == nullptr)
        return false;
    ::GenerateHtmlReport(DialogParent(call), *list);
    return true;
}

bool RunReplicateQualityTest(CommandCall& call)
{
    ExperimentWindow* window = call.Window();
    if (window == nullptr)
        return false;
    ::RunReplicateQualityTest(&call.frame, window->GetActiveMatch(), window->SelectedGels());
    return true;
}

bool OpenSpotCutterWizard(CommandCall& call)
{
    if (call.target == nullptr)
        return false;
    MainFrame& frame = call.frame;
    ::OpenSpotCutterWizard(&frame, *call.target, [&frame] { return frame.ActiveExperimentWindow(); });
    return true;
}

bool SendPlateToIdentificationServer(CommandCall& call)
{
    if (call.target == nullptr)
        return false;
    SendPlateDialog(DialogParent(call), call.target->GetExperiment()).ShowModal();
    return true;
}

bool ImportIdentificationData(CommandCall& call)
{
    if (call.target == nullptr)
        return false;
    ImportIdentificationDialog(DialogParent(call), call.target->GetExperiment()).ShowModal();
    return true;
}

bool ShowColourScheme(CommandCall& call)
{
    // The selected grey gels change to colour display first (the window's
    // part). One colour scheme dialog for the process; its edits redraw the
    // views of the selected view's set.
    if (call.target == nullptr)
        return false;
    (void)call.target->RunCommand(call.Id());  // without a view set the dialog shows all the same
    ColourSchemeDialog::ShowShared(&call.frame, dynamic_cast<ImageView*>(call.target->SelectedView()));
    return true;
}

bool WarnAboutSpotOutlines(CommandCall& call)
{
    MainFrame& frame = call.frame;
    const DatabaseManager* database = frame.Services() != nullptr ? frame.Services()->Database() : nullptr;
    wxMenuBar* bar = frame.GetMenuBar();
    if (call.context.views == 0 || bar == nullptr || !bar->IsChecked(cmd::kShowSpotOutlines) ||
        database == nullptr || database->DatabaseType() != DatabaseManager::kSqlite)
        return true;
    // Once per run: outlines make the file database slow.
    if (frame.FirstOutlineWarning())
        (void)GetCore()->Ask("This option can be very slow when you are using the file based database.\n"
                             "It is recommended to use a database server (MariaDB, Microsoft SQL or Oracle).",
                             false, false);  // information only: there is nothing to decide
    return true;
}

// ---- The frame's own commands ----------------------------------------------------

bool ChooseExperiment(CommandCall& call)
{
    call.frame.ChooseExperiment(call.Id() == cmd::kNewExperiment);
    return true;
}

bool ImportExperiment(CommandCall& call)
{
    call.frame.ImportExperiment();
    return true;
}

bool ExportExperiment(CommandCall& call)
{
    call.frame.ExportExperiment();
    return true;
}

bool ShowMetadataKeys(CommandCall& call)
{
    call.frame.ShowMetadataKeys();
    return true;
}

bool ShowMetadataPanel(CommandCall& call)
{
    call.frame.ShowMetadataPanel();
    return true;
}

bool ShowLabelProperties(CommandCall& call)
{
    call.frame.ShowLabelProperties();
    return true;
}

bool ShowHtmlReportSettings(CommandCall& call)
{
    call.frame.ShowHtmlReportSettings();
    return true;
}

bool ExitProgram(CommandCall& call)
{
    // Not forced: the close may wait for running work or be refused.
    call.frame.RequestClose();
    return true;
}

bool ShowAbout(CommandCall& call)
{
    AboutDialog about(&call.frame);
    about.ShowModal();
    return true;
}

bool DumpSystemConfiguration(CommandCall& call)
{
    OnDumpSystemConfiguration(&call.frame);
    return true;
}

bool ChangeDatabaseSettings(CommandCall& call)
{
    MainFrame& frame = call.frame;
    if (frame.Services() == nullptr)
        return false;
    if (::ChangeDatabaseSettings(&frame, *frame.Services()))
        static_cast<wxEvtHandler&>(frame).QueueEvent(new wxCommandEvent(wxEVT_MENU, cmd::kExit));
    else if (!frame.IsConnected())
        // As at start-up: the login runs the connection again and shows why
        // it fails, instead of leaving the program silently offline.
        static_cast<wxEvtHandler&>(frame).QueueEvent(new wxCommandEvent(wxEVT_MENU, cmd::kConnectToDatabase));
    return true;
}

bool CreateDatabase(CommandCall& call)
{
    if (call.frame.Services() == nullptr)
        return false;
    ::CreateDatabase(&call.frame, *call.frame.Services());
    return true;
}

bool ConnectToDatabase(CommandCall& call)
{
    call.frame.ConnectToDatabase();
    return true;
}

bool ImportDatabase(CommandCall& call)
{
    if (call.frame.Services() == nullptr)
        return false;
    ::ImportDatabase(&call.frame, *call.frame.Services());
    return true;
}

bool SetDefaultImagesFolder(CommandCall& call)
{
    if (call.frame.Services() == nullptr)
        return false;
    ::SetDefaultImagesFolder(*call.frame.Services());
    return true;
}

bool ReloadExperiment(CommandCall& call)
{
    if (call.target != nullptr)
        call.target->ReloadExperiment();
    call.frame.RefreshAfterCommand();
    return true;
}

bool ShowOperationHistory(CommandCall& call)
{
    if (call.frame.Services() == nullptr)
        return false;
    // Modeless: it destroys itself when closed.
    new OperationHistoryDialog(&call.frame, *call.frame.Services(),
                               call.target != nullptr ? call.target->GetExperiment().DatabaseId() : 0);
    return true;
}

bool DeleteOperationHistory(CommandCall& call)
{
    if (call.frame.Services() == nullptr)
        return false;
    DeleteOperationHistoryDialog dialog(&call.frame, *call.frame.Services());
    dialog.ShowModal();
    return true;
}

bool SetProteinScapeLogin(CommandCall& call)
{
    ::SetProteinScapeLogin(&call.frame, GetConfigStore());
    return true;
}

bool SetupIdentificationServer(CommandCall& call)
{
    SetupSarnoquelConnection(&call.frame, GetConfigStore());
    return true;
}

bool ChooseBackground(CommandCall& call)
{
    if (wxConfigBase* config = wxConfigBase::Get(false))
        config->Write("/BackgroundMode", static_cast<long>(call.Id() - cmd::kNoBackground));
    if (WallpaperWindow* wallpaper = call.frame.Wallpaper()) {
        wallpaper->LoadBackground();
        wallpaper->Refresh(true);
    }
    return true;
}

bool SetCompactMatchMatrix(CommandCall& call)
{
    wxMenuBar* bar = call.frame.GetMenuBar();
    const bool checked = bar != nullptr && bar->IsChecked(cmd::kCompactMatchMatrix);
    if (wxConfigBase* config = wxConfigBase::Get(false))
        config->Write("/MatchMatrixMode", checked ? 1L : 0L);
    if (call.target != nullptr)
        call.target->RefreshViews();
    return true;
}

bool ToggleToolbars(CommandCall& call)
{
    // The toolbars of the active experiment window's gel views; without a
    // view set the frame's tool row (tools, step bar and logo), giving its
    // height to the windows below.
    if (call.target != nullptr && call.target->RunCommand(call.Id())) {
        call.frame.RefreshAfterCommand();
        return true;
    }
    call.frame.ToggleTopRow();
    return true;
}

}  // namespace commands
