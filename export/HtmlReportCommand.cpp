/*
 * Turns the selected rows of an analysis-set list into an HTML report folder and opens its start
 * page. GenerateHtmlReport settles the folder first, then runs the steps in a fixed order, because
 * the scales returned with the gel images go into the spots data and the page stages read the data
 * files. Steps report failures as lists of strings instead of stopping; these are merged at the
 * end and decide between the warning and opening the page. The status dialog and the cancel state
 * are reached through ProgressScope::Current(), which the helpers look up at each use since it can
 * be null.
 */
#include "export/HtmlReportCommand.h"

#include "core/base/ConfigStore.h"
#include "core/base/ProgressScope.h"
#include "core/experiment/Experiment.h"
#include "export/HtmlReportGenerator.h"
#include "export/HtmlReportSettings.h"
#include "export/ReportFolderChooser.h"
#include "export/ReportImages.h"
#include "export/ReportNames.h"
#include "export/ReportSelection.h"
#include "gui/ListMessageDialog.h"
#include "gui/MessageBox.h"
#include "gui/StatusDialogScope.h"
#include "gui/WindowHelpers.h"
#include "model/results/AnalysisSetList.h"

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <wx/textdlg.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kChooseReportFolder =
    "Please choose a directory for the HTML-Report.\n"
    "Inside this directory a new directory will be created using the experiment name.";
constexpr const char* kChooseGeneratorFolder =
    "Tessarune couldn't create a directory\n for the HTML Report Generator.\n"
    "Please choose a path with write access.";

// Serves both the report folder and the generator folder. An empty result passes through as
// nullopt, which callers treat as giving up.
std::optional<fs::path> ChooseFolder(wxWindow* parent, const char* message, const std::string& start)
{
    const std::optional<std::string> chosen = ChooseReportFolder(parent, message, start);
    return chosen ? std::optional<fs::path>(*chosen) : std::nullopt;
}

// Runs `show` with the processing status dialog hidden and no yielding, so
// that the message is the one window the user answers.
template <typename Show>
auto OverStatusDialog(Show show)
{
    const YieldBlock holdYielding;
    if (ProgressScope* scope = ProgressScope::Current())
        scope->ShowDialog(false);
    // The answer is held in a variable so that the status dialog can be shown again before
    // returning; `show` must therefore return a value, not void.
    auto answer = show();
    if (ProgressScope* scope = ProgressScope::Current())
        scope->ShowDialog(true);
    return answer;
}

int Ask(wxWindow* parent, const std::string& message, long style)
{
    return OverStatusDialog([&] { return ShowMessageBox(wxString::FromUTF8(message), kProductName, style, parent); });
}

// A list inside the closing text stays this short; the full list is the
// dialog's own.
constexpr std::size_t kPagesNamedBesideFiles = 5;

// The report folder: the chosen folder and the report name, asking for
// another name while that folder exists; nullopt when the user gave up.
std::optional<fs::path> PickReportFolder(wxWindow* parent, const fs::path& chosen, const std::string& experimentName)
{
    // Both the experiment name and a name typed later go through SafeReportFolderName before being
    // joined to the chosen folder.
    std::string name = SafeReportFolderName(experimentName);
    for (;;) {
        const fs::path folder = chosen / name;
        std::error_code error;
        // symlink_status looks at the entry itself, so a link whose target is gone still counts as
        // a taken name. A path that cannot be examined counts as free here; the directory test
        // after creation in GenerateHtmlReport then decides.
        if (!fs::exists(fs::symlink_status(folder, error)))
            return folder;
        wxTextEntryDialog dialog(parent,
                                 wxString::FromUTF8("The HTML-Report directory '" + folder.string() +
                                                    "' already exists.\nPlease enter another name for your "
                                                    "HTML-Report:"),
                                 kProductName, "");
        dialog.CentreOnParent();
        // Confirming an empty name ends the command just as Cancel does.
        if (dialog.ShowModal() != wxID_OK || dialog.GetValue().empty())
            return std::nullopt;
        name = SafeReportFolderName(dialog.GetValue().utf8_string());
    }
}

bool IsProcessingCancelled()
{
    // Yielding comes before the query, so that a Cancel click still waiting in the event queue can
    // count in this poll. Without a current scope nothing counts as cancelled.
    YieldForProgress();
    ProgressScope* scope = ProgressScope::Current();
    return scope != nullptr && !scope->ShouldContinue();
}

std::tm LocalNow()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

bool ConfirmEmptyReportFolder(wxWindow* parent, const fs::path& folder)
{
    std::error_code error;
    // With an error code the constructor yields the end iterator on failure, so a folder that
    // cannot be opened takes the same path as an empty one.
    if (fs::directory_iterator(folder, error) == fs::directory_iterator())
        return true;
    if (Ask(parent, "Directory is not empty! Delete files in directory?",
            wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) != wxYES)
        return false;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // Removal errors go into a variable of their own: the loop condition tests `error`, so one
        // entry that cannot be deleted does not stop the others from being tried.
        std::error_code ignored;
        // A link to a folder is an entry to delete, not a sub-folder to
        // keep: the report would be written through it.
        if (it->symlink_status(ignored).type() != fs::file_type::directory)
            fs::remove(it->path(), ignored);
    }
    if (ProgressShouldContinue())
        SetProgressText("Deleting files...");
    YieldForProgress();
    return true;
}

void GenerateHtmlReport(wxWindow* parent, AnalysisSetList& list, const fs::path& transformer)
{
    ConfigStore& store = GetConfigStore();
    const std::optional<fs::path> chosen = ChooseFolder(parent, kChooseReportFolder, store.ReadString(kReportPathKey, ""));
    if (!chosen)
        return;
    // Stored before the remaining checks, so the next run starts from this folder even if this one
    // ends early.
    store.WriteString(kReportPathKey, chosen->string());
    if (CountSelectedSuperSpotRows(list.Table()) == 0)
        return;
    Experiment* experiment = list.Comparison().GetExperiment();
    const std::optional<fs::path> folder =
        PickReportFolder(parent, *chosen, experiment != nullptr ? experiment->Name() : std::string());
    if (!folder)
        return;
    std::error_code error;
    fs::create_directory(*folder, error);
    // The outcome is judged by whether a directory now stands there, not by the error of
    // create_directory, whose value this call overwrites.
    if (!fs::is_directory(*folder, error)) {
        ShowMessageBox(wxString::FromUTF8("The HTML-Report directory '" + folder->string() +
                                          "' could not be created."),
                       kProductName, wxOK | wxICON_ERROR, parent);
        return;
    }
    // Created after the folder dialogs; from here on every return closes the scope, and questions
    // go through OverStatusDialog.
    StatusDialogScope scope(parent);
    if (!ConfirmEmptyReportFolder(parent, *folder))
        return;
    SetProgressText("Create clickable gels");
    std::vector<std::string> failedFiles;
    const std::vector<float> scales = CreateClickableGelImages(list, *folder, failedFiles);

    HtmlReportGenerator generator(list, *folder);
    if (!transformer.empty())
        generator.SetTransformer(transformer);
    // False skips the data files and the stages, but the spot pictures below are still written.
    const bool installed = generator.InstallGenerator([parent] {
        return ChooseFolder(parent, kChooseGeneratorFolder, "");
    });
    if (installed) {
        // Each writer goes on after a failure, so that the end can name
        // every file that is missing; pages are made only from whole data.
        const bool settings = generator.WriteSettingsXml();
        const bool spots = generator.WriteSpotsXml(scales, LocalNow());
        const bool sets = generator.WriteAnalysisSetsXml();
        if (settings && spots && sets)
            generator.RunStages(IsProcessingCancelled);
    }
    SetProgressText("Export Spots");
    const std::vector<std::string> failedPictures = WriteSpotDetails(list, *folder);
    failedFiles.insert(failedFiles.end(), generator.FailedFiles().begin(), generator.FailedFiles().end());
    failedFiles.insert(failedFiles.end(), failedPictures.begin(), failedPictures.end());
    const fs::path toc = *folder / "toc.htm";
    // A cancel adds to neither list. Cancelled in stage 1, the report has no toc.htm and the
    // command ends without a message; cancelled in stage 4, toc.htm from stage 2 is there and is
    // opened.
    if (!failedFiles.empty() || !generator.FailedPages().empty()) {
        // A report that lacks files must not pass for a whole one: its start
        // page goes.
        fs::remove(toc, error);
        const fs::path log = generator.TransformLog();
        // InstallGenerator starts the log empty, so a size above zero means that the transformer
        // wrote messages in this run. The regular-file test comes first because file_size needs
        // one.
        const bool logSaysWhy = fs::is_regular_file(fs::symlink_status(log, error)) && fs::file_size(log, error) > 0;
        const ListMessage message =
            IncompleteReportMessage(*folder, failedFiles, generator.FailedPages(), logSaysWhy ? log : fs::path());
        OverStatusDialog([&] {
            ShowListMessage(parent, message);
            return true;
        });
        return;
    }
    if (fs::is_regular_file(toc, error))
        OpenGeneratedFile(toc);
}

ListMessage IncompleteReportMessage(const fs::path& folder, const std::vector<std::string>& failedFiles,
                                    const std::vector<std::string>& failedPages, const fs::path& log)
{
    ListMessage message;
    std::string pages;
    if (!failedFiles.empty()) {
        message.head = "These files of the report could not be written:";
        // File failures take the list and push the pages into the tail. With 2 failed files and 7
        // failed pages, the list holds the 2 files and FirstItemsText gets all 7 pages with the
        // limit 5.
        message.items = failedFiles;
        if (!failedPages.empty())
            pages = "The report generator could not write these pages:\n" +
                    FirstItemsText(failedPages, kPagesNamedBesideFiles);
    } else if (!failedPages.empty()) {
        message.head = "The report generator could not write these pages:";
        message.items = failedPages;
    }
    std::string& tail = message.tail;
    tail = pages;
    // The log is named only beside failed pages, since failed files carry their own reasons.
    if (!failedPages.empty() && !log.empty())
        tail += (tail.empty() ? "" : "\n\n") + std::string("See '") + log.string() + "'.";
    // The blank line goes in only when some text precedes it, so with failed files alone the tail
    // starts directly with this sentence.
    tail += (tail.empty() ? "" : "\n\n") + std::string("The report in '") + folder.string() +
            "' is not complete; it has no start page.";
    return message;
}

std::string IncompleteReportText(const fs::path& folder, const std::vector<std::string>& failedFiles,
                                 const std::vector<std::string>& failedPages, const fs::path& log)
{
    return ListMessageText(IncompleteReportMessage(folder, failedFiles, failedPages, log));
}
