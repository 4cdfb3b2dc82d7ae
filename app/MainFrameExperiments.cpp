// The main frame's own experiment commands: New and Open through the
// experiment chooser, the import of packages, the export, the default colour
// scheme and the tool windows. The decisions and texts are in
// ExperimentCommands.

#include "app/MainFrame.h"

#include "gui/CommandIds.h"
#include "app/ExperimentCommands.h"
#include "app/ExperimentWindow.h"
#include "app/GuiServices.h"
#include "metadata/MetadataKeysFrame.h"
#include "metadata/MetadataPanelDialog.h"
#include "compare/ColourSchemeDialog.h"
#include "export/HtmlReportSettingsDialog.h"
#include "gui/MessageBox.h"
#include "gui/StatusDialogScope.h"
#include "gui/WindowHelpers.h"
#include "core/base/ConfigStore.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/exchange/ExperimentPackage.h"
#include "core/experiment/ExperimentStore.h"
#include "core/operation/OperationManager.h"
#include "core/base/ProgressScope.h"
#include "core/multimatch/SuperSpotMetadataLoading.h"
#include "core/exchange/XmlExperimentExport.h"
#include "viewer/LabelPropertiesDialog.h"
#include "workspace/ExperimentManagerDialog.h"

#include <filesystem>

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

namespace {

// Hands the requests of ApplyExperimentChoice back to the frame's own two methods, so the choice
// logic needs no MainFrame. It holds a plain reference and owns nothing; ChooseExperiment keeps it
// on the stack for a single call.
class FrameWindows : public ExperimentWindowFactory {
public:
    explicit FrameWindows(MainFrame& frame) : frame_(frame) {}
    bool OpenExperimentWindow(int experimentId) override { return frame_.OpenExperimentWindow(experimentId); }
    bool CreateExperimentWindow(const std::string& name, int folderId, bool builtFromOthers, bool mfa) override
    {
        return frame_.CreateExperimentWindow(name, folderId, builtFromOthers, mfa);
    }

private:
    MainFrame& frame_;
};

// The callbacks through which the free ImportExperimentFiles reaches the database and the user.
// All three members are references, so an object must not outlive the frame, its Core or the open
// database; ImportFilesInto makes one per run.
class FrameImportSteps : public ExperimentImportSteps {
public:
    FrameImportSteps(MainFrame& frame, Core& core, DatabaseManager& db) : frame_(frame), core_(core), db_(db) {}

    bool ExperimentExists(const std::string& name, int folderId) override
    {
        // An id of 0 means that the lookup found nothing, so the name counts as free in this
        // folder.
        return ExperimentStore(db_).FindExperimentByName(&name, folderId) != 0;
    }
    std::string AskAnotherName() override
    {
        // wxGetTextFromUser returns an empty string on Cancel, so cancelling and confirming an
        // empty field look the same to the caller.
        return wxGetTextFromUser(kNameTakenQuestion, kProductName, wxEmptyString, GetDialogParent(&frame_), -1, -1,
                                 true)
            .utf8_string();
    }
    bool Import(const std::string& file, const std::string& name, int folderId, std::string& reason) override
    {
        return ImportExperimentPackage(core_, file, name, folderId, &reason);
    }
    bool YieldAndCheckCancel() override
    {
        // The yield comes before the check, so that a cancel arriving during it counts in this
        // same call. The result is inverted: true means stop.
        YieldForProgress();
        return !ProgressShouldContinue();
    }
    void Tell(const std::string& message, bool error) override
    {
        ShowMessageBox(wxString::FromUTF8(message), error ? "Error" : kProductName,
                       wxOK | (error ? wxICON_ERROR : wxICON_INFORMATION), &frame_);
    }

private:
    MainFrame& frame_;
    Core& core_;
    DatabaseManager& db_;
};

// Loads the default scheme the way the colour scheme dialog loads any: a
// dialog without views reads and commits it and goes again.
class SchemeDialogLoader : public ColourSchemeLoader {
public:
    explicit SchemeDialogLoader(wxWindow* parent) : parent_(parent) {}

    bool LoadSchemeFile(const std::string& scheme) override
    {
        // Made on the heap because a wxWidgets dialog is disposed of with Destroy(), which may
        // delay the deletion until pending events are handled. The result is taken before that
        // call, and the dialog is never shown here.
        auto* dialog = new ColourSchemeDialog(parent_, nullptr);
        const bool loaded = dialog->LoadSchemeFile(scheme);
        dialog->Destroy();
        return loaded;
    }

private:
    wxWindow* parent_;
};

}  // namespace

// ---- New and Open --------------------------------------------------------------

void MainFrame::ChooseExperiment(bool startNew)
{
    if (!services_)
        return;
    ExperimentChoice choice;
    {
        // The block ends the chooser before any experiment window is built. Everything needed
        // later, the type included, is therefore copied into the choice while the dialog still
        // exists.
        ExperimentManagerDialog chooser(GetDialogParent(this), *services_);
        if (startNew)
            chooser.StartNewExperiment();
        choice.result = chooser.ShowAndGetSelection(choice.ids, choice.name);
        choice.type = chooser.ExperimentType();
    }
    FrameWindows windows(*this);
    // Building a window leaves the client area hidden, and this timer is what shows it again.
    // Other callers of the two window methods need to start it as well.
    if (ApplyExperimentChoice(choice, windows))
        StartMaximizeTimer();
}

bool MainFrame::CreateExperimentWindow(const std::string& name, int folderId, bool builtFromOthers, bool mfa)
{
    if (!services_)
        return false;
    const int profileId = DefaultSettingsProfileId(GetConfigStore());
    Experiment* experiment = services_->CreateExperiment(name, folderId, profileId, builtFromOthers);
    // Nothing has been hidden yet at this point, so a failed creation leaves the client area as it
    // was.
    if (experiment == nullptr)
        return false;
    // An experiment built from others takes its groups from them later.
    if (!builtFromOthers) {
        // The groups are made before the window, which is thus constructed on an experiment that
        // already has them. With builtFromOthers set, mfa makes no difference here: neither branch
        // runs.
        if (mfa)
            // A failed operation has told the user; the experiment opens without groups.
            static_cast<void>(OperationManager::CreateMfaGroups(*experiment, kMfaGroupSetSize));
        else
            // A failed operation has told the user; the experiment opens without groups.
            static_cast<void>(OperationManager::CreateGroup(*experiment, 0, 0, false));
    }
    // Must come before the window is built, since the new window is laid out in the size the
    // client area has then.
    GiveClientWindowItsRoom();
    GetClientWindow()->Hide();
    auto* window = new ExperimentWindow(this, *services_, *experiment);
    window->Activate();
    // Passes true for an experiment just created, where OpenExperimentWindow passes false for a
    // stored one.
    experiment->SyncSettingsWithMfaMode(true);
    return true;
}

// True means that the experiment has a window, whether just built or already open; only a newly
// built one hides the client area.
bool MainFrame::OpenExperimentWindow(int experimentId)
{
    if (!services_)
        return false;
    // One window per experiment: a second one would hold a copy of its own
    // and write over what the first stores, neither seeing the other's
    // changes. The open one comes to the front instead.
    if (wxWindow* client = GetClientWindow()) {
        for (wxWindow* child : client->GetChildren()) {
            // Children of another type give null and are passed over. A window that is closing or
            // awaiting deletion does not count as open, so its experiment is loaded afresh into a
            // new window.
            auto* window = dynamic_cast<ExperimentWindow*>(child);
            if (window != nullptr && !window->IsBeingDeleted() && !window->IsClosing() &&
                window->GetExperiment().DatabaseId() == experimentId) {
                window->Activate();
                return true;
            }
        }
    }
    Experiment* experiment = nullptr;
    // Stays set through the load, the building of the window and the settings sync. Any return
    // added between here and the end has to clear it.
    ExperimentWindowOpening() = true;
    {
        // The status display covers only the load and is gone before the window is built.
        StatusDialogScope scope(this);
        experiment = services_->OpenExperiment(experimentId);
    }
    if (experiment == nullptr) {
        // Cleared here too: left set, it would change the next load.
        ExperimentWindowOpening() = false;
        return false;
    }
    GiveClientWindowItsRoom();
    GetClientWindow()->Hide();
    auto* window = new ExperimentWindow(this, *services_, *experiment);
    window->Activate();
    experiment->SyncSettingsWithMfaMode(false);
    ExperimentWindowOpening() = false;
    return true;
}

// ---- Import --------------------------------------------------------------------

int MainFrame::ImportFolderId()
{
    DatabaseManager* db = services_ ? services_->Database() : nullptr;
    // No services, no database and a closed database all give 0, which the callers take as nothing
    // to import into.
    if (db == nullptr || !db->IsOpen())
        return 0;
    return FindOrCreateImportFolder(*db);
}

void MainFrame::ImportExperiment()
{
    // Settled before the file chooser, so that without a database the user is not asked for files
    // in vain.
    const int folderId = ImportFolderId();
    if (folderId == 0)
        return;
    const std::vector<std::string> files = ChooseFilesToOpen(this, "Select an experiment file to import",
                                                             "Experiment files (*.exp)|*.exp|Files (*.*)|*.*");
    if (!files.empty())
        ImportFilesInto(files, folderId);
}

void MainFrame::ImportExperimentFiles(const std::vector<std::string>& files)
{
    if (const int folderId = ImportFolderId(); folderId != 0)
        ImportFilesInto(files, folderId);
}

void MainFrame::ImportFilesInto(const std::vector<std::string>& files, int folderId)
{
    DatabaseManager* db = services_ ? services_->Database() : nullptr;
    if (db == nullptr)
        return;
    if (wxTheApp)
        wxTheApp->ProcessPendingEvents();
    wxBusyCursor busy;
    StatusDialogScope scope(this);
    // The :: in the call below is needed: inside the class the plain name finds the member
    // function, which takes only the file list.
    FrameImportSteps steps(*this, *services_, *db);
    ::ImportExperimentFiles(files, folderId, steps);
}

// ---- Export --------------------------------------------------------------------

void MainFrame::ExportExperiment()
{
    ExperimentCommandTarget* window = ActiveExperimentWindow();
    if (window == nullptr)
        return;
    const std::string suggested = ExportFileNameFor(window->GetExperiment().Name());
    // Has no wxFD_OVERWRITE_PROMPT because ExportActiveExperiment asks about an existing file
    // itself; with the flag the user would be asked twice.
    wxFileDialog chooser(this, "Export the experiment as...", wxEmptyString, wxString::FromUTF8(suggested),
                         "Tessarune experiment (*.exp)|*.exp|XML experiment (*.xml)|*.xml", wxFD_SAVE);
    if (chooser.ShowModal() != wxID_OK)
        return;
    const std::string file = chooser.GetPath().utf8_string();
    if (!file.empty())
        ExportActiveExperiment(file);
}

bool MainFrame::ExportActiveExperiment(const std::string& file)
{
    ExperimentCommandTarget* window = ActiveExperimentWindow();
    if (window == nullptr || file.empty() || !services_)
        return false;
    // With an error code passed, exists() reports a path it cannot examine as false instead of
    // throwing. The question is then skipped and the export is tried.
    std::error_code error;
    if (std::filesystem::exists(file, error) &&
        ShowMessageBox(wxString::FromUTF8("Are you sure to overwrite existing file '" + file + "'?"), kProductName,
                       wxYES_NO | wxICON_QUESTION, this) != wxYES)
        return false;
    if (wxTheApp)
        wxTheApp->ProcessPendingEvents();
    bool written = false;
    {
        StatusDialogScope scope(this);
        written = ::ExportExperiment(*services_, window->GetExperiment(), file);
    }
    // Asks for the active window anew instead of using the earlier pointer, as that window may
    // have closed or lost its place during the export.
    if (ExperimentCommandTarget* still = ActiveExperimentWindow())
        still->RefreshViews();
    return written;
}

// ---- Colour scheme -------------------------------------------------------------

void MainFrame::LoadDefaultColorScheme()
{
    SchemeDialogLoader loader(this);
    // An empty message means there is nothing to tell the user, so no box appears.
    const std::string message = ::LoadDefaultColorScheme(GetConfigStore(), loader);
    if (!message.empty())
        ShowMessageBox(wxString::FromUTF8(message), kProductName, wxOK, this);
}

// ---- Tool windows --------------------------------------------------------------

void MainFrame::ShowHtmlReportSettings()
{
    // ShowModal returns only once the dialog is closed, so the dialog can live on the stack and
    // the frame cannot open a second one meanwhile.
    HtmlReportSettingsDialog dialog(this);
    dialog.ShowModal();
}

void MainFrame::ShowLabelProperties()
{
    LabelPropertiesDialog dialog(this);
    dialog.ShowModal();
}

// The frame keeps no pointer to this window; finding one that is already open is left to the
// called function.
void MainFrame::ShowMetadataKeys() { ShowMetadataKeysFrame(nullptr, this); }

void MainFrame::ShowMetadataPanel()
{
    // Opens the one panel, or raises it, without choosing an object.
    ::ShowMetadataPanel(-1, -1, 0, 0, true, this);
}
