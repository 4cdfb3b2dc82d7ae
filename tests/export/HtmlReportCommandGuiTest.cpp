// The report command's dialogs and refusals over a report made in memory,
// with a transformer script: the folder made from the experiment's name,
// a folder that cannot be made, a folder that is not empty, a generator
// folder that cannot be made, and failing pages.
#include "core/base/ConfigStore.h"
#include "core/base/MapConfigStore.h"
#include "export/HtmlReportCommand.h"
#include "export/HtmlReportSettings.h"
#include "export/ReportFolderChooser.h"
#include "gui/ListMessageDialog.h"
#include "gui/WindowHelpers.h"
#include "tests/export/ReportGuiFixture.h"
#include "tests/support/FullDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <vector>

#include <wx/dirdlg.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/log.h>

namespace {

namespace fs = std::filesystem;

class HtmlReportCommandGui : public ReportGuiFixture {
protected:
    void SetUp() override
    {
        ReportGuiFixture::SetUp();
        MakeStandardExperiment();
        chosen_ = dir_.Path() / "reports";
        fs::create_directories(chosen_);
        store_.WriteString(kTransformPathKey, (dir_.Path() / "base").string());
        transformer_ = WriteTransformerScript(dir_.Path(), "echo page > \"$OUT\"");
        previousChooser_ = SetReportFolderChooser([this](wxWindow*, const std::string& message, const std::string&) {
            asked_.push_back(message);
            std::optional<std::string> answer;
            if (!answers_.empty()) {
                answer = answers_.front();
                answers_.erase(answers_.begin());
            }
            return answer;
        });
        previousLauncher_ = SetUrlLauncher([this](const std::string& address) {
            opened_.push_back(address);
            return true;
        });
        parent_ = new wxFrame(nullptr, wxID_ANY, "report");
    }

    void TearDown() override
    {
        SetReportFolderChooser(previousChooser_);
        SetUrlLauncher(previousLauncher_);
        ReportGuiFixture::TearDown();
    }

    void Generate() { GenerateHtmlReport(parent_, *list_, transformer_); }

    MapConfigStore store_;
    ScopedConfigStore scoped_{store_};
    fs::path chosen_;
    fs::path transformer_;
    std::vector<std::optional<std::string>> answers_;
    std::vector<std::string> asked_;
    std::vector<std::string> opened_;
    wxFrame* parent_ = nullptr;

private:
    ReportFolderChooserFunction previousChooser_;
    UrlLauncher previousLauncher_;
};

TEST_F(HtmlReportCommandGui, TheReportLandsInAFolderNamedAfterTheExperimentAndTocOpens)
{
    answers_ = {chosen_.string()};
    Generate();
    const fs::path report = chosen_ / "Run & 1";
    EXPECT_EQ(store_.ReadString(kReportPathKey, ""), chosen_.string());
    for (const char* file : {"toc.htm", "statistics.htm", "analysissets.htm", "settings.htm", "details_1.htm",
                             "author.htm", "xml/spots.xml", "img/gelgroup_0.png", "img/5_0.png", "make/makeall.sh"})
        EXPECT_TRUE(fs::is_regular_file(report / file)) << file;
    EXPECT_EQ(opened_, std::vector<std::string>{(report / "toc.htm").string()});
}

// Regression: GTK's folder chooser shows its message as the window title,
// which held the message's line break.
TEST_F(HtmlReportCommandGui, TheFolderChooserIsTitledWithTheMessageOnOneLine)
{
    const ReportFolderChooserFunction replaced = SetReportFolderChooser(nullptr);
    std::string title;
    testgui::ExpectModal(testgui::RunModalThen([&title](wxDialog& dialog) {
        auto* chooser = dynamic_cast<wxDirDialogBase*>(&dialog);
        ASSERT_NE(chooser, nullptr) << "not the folder chooser";
        title = chooser->GetMessage().utf8_string();
        // No screenshot: GTK's chooser is a native dialog that a window's
        // picture does not hold, and the title is the window manager's to
        // draw.
        dialog.EndModal(wxID_CANCEL);
    }));
    Generate();
    SetReportFolderChooser(replaced);
    EXPECT_EQ(title, "Please choose a directory for the HTML-Report. Inside this directory a new directory will be "
                     "created using the experiment name.");
    EXPECT_TRUE(opened_.empty()) << "cancelled, nothing opens";
}

TEST_F(HtmlReportCommandGui, ExperimentNamesThatArePathsStayInsideTheChosenFolder)
{
    for (const char* name : {"../x", "a/b", "."}) {
        SCOPED_TRACE(name);
        experiment_->SetName(name);
        answers_ = {chosen_.string()};
        Generate();
    }
    for (const char* folder : {".._x", "a_b", "_"})
        EXPECT_TRUE(fs::is_regular_file(chosen_ / folder / "toc.htm")) << folder;
    EXPECT_FALSE(fs::exists(dir_.Path() / "x"));
    EXPECT_FALSE(fs::exists(chosen_ / "a"));
}

TEST_F(HtmlReportCommandGui, AnExistingReportFolderAsksForAnotherNameAndCancelEndsTheCommand)
{
    fs::create_directories(chosen_ / "Run & 1");
    answers_ = {chosen_.string()};
    std::string seen;
    testgui::AnswerNextModal(wxID_CANCEL, &seen);
    Generate();
    EXPECT_EQ(seen, "Tessarune");
    EXPECT_TRUE(fs::is_empty(chosen_ / "Run & 1"));
    EXPECT_TRUE(opened_.empty());
}

TEST_F(HtmlReportCommandGui, AFolderThatCannotBeMadeIsReportedAndNothingIsWritten)
{
    // A file where the chosen folder should be: no report folder can be
    // made in it (a read-only folder would not stop root).
    const fs::path blocked = dir_.WriteFile("blocked", "x");
    answers_ = {blocked.string()};
    std::string seen;
    testgui::AnswerNextModal(wxID_OK, &seen);
    Generate();
    EXPECT_EQ(seen, "Tessarune: The HTML-Report directory '" + (blocked / "Run & 1").string() +
                        "' could not be created.");
    EXPECT_FALSE(fs::exists(dir_.Path() / "base")) << "not even the generator folder";
    EXPECT_TRUE(opened_.empty());
}

TEST_F(HtmlReportCommandGui, ANonEmptyFolderAnsweredNoKeepsEveryFile)
{
    const fs::path folder = dir_.Path() / "full";
    fs::create_directories(folder / "sub");
    std::ofstream(folder / "keep.txt") << "mine";
    std::string seen;
    testgui::AnswerNextModal(wxID_NO, &seen);
    EXPECT_FALSE(ConfirmEmptyReportFolder(parent_, folder));
    EXPECT_EQ(seen, "Tessarune: Directory is not empty! Delete files in directory?");
    EXPECT_TRUE(fs::exists(folder / "keep.txt"));

    testgui::AnswerNextModal(wxID_YES);
    EXPECT_TRUE(ConfirmEmptyReportFolder(parent_, folder));
    EXPECT_FALSE(fs::exists(folder / "keep.txt"));
    EXPECT_TRUE(fs::is_directory(folder / "sub")) << "folders stay";
}

TEST_F(HtmlReportCommandGui, AnUnwritableGeneratorBaseAsksAndCancelSkipsTheStagesButWritesTheImages)
{
    store_.WriteString(kTransformPathKey, dir_.WriteFile("no-base", "x").string());
    answers_ = {chosen_.string(), std::nullopt};
    Generate();
    ASSERT_EQ(asked_.size(), 2u);
    EXPECT_EQ(asked_[1], "Tessarune couldn't create a directory\n for the HTML Report Generator.\n"
                         "Please choose a path with write access.");
    const fs::path report = chosen_ / "Run & 1";
    EXPECT_TRUE(fs::is_regular_file(report / "img" / "gelgroup_0.png"));
    EXPECT_TRUE(fs::is_regular_file(report / "img" / "5_0.png"));
    EXPECT_FALSE(fs::exists(report / "xml" / "spots.xml"));
    EXPECT_FALSE(fs::exists(report / "toc.htm"));
    EXPECT_TRUE(opened_.empty()) << "there is no start page to open";
}

TEST_F(HtmlReportCommandGui, FailingPagesAreNamedInOneMessageAtTheEnd)
{
    transformer_ = WriteTransformerScript(dir_.Path(), "case \"$XSL\" in *toc.xsl) exit 254;; esac\n"
                                                        "echo page > \"$OUT\"");
    answers_ = {chosen_.string()};
    std::string seen;
    testgui::AnswerNextModal(wxID_OK, &seen);
    Generate();
    EXPECT_NE(seen.find("could not write these pages:\ntoc.htm\n"), std::string::npos) << seen;
    EXPECT_TRUE(fs::is_regular_file(chosen_ / "Run & 1" / "settings.htm"));
}

// A report onto a disk that filled said nothing: with room for the pages
// but not the pictures, most spot pictures were 0 bytes and the report
// opened as if whole; with less room the user was sent to an empty
// transformer log.
TEST_F(HtmlReportCommandGui, AReportOntoAFullDiskNamesWhatFailedAndIsNotLeftLookingLikeAReport)
{
    // What a whole report writes from this process (the pages come from the
    // transformer, a child), once the generator folder is made.
    answers_ = {chosen_.string()};
    Generate();
    // Counted in a folder named as long as each row's, since the folder's
    // name stands in the data files.
    const testenv::TempDir countedDisk;
    const fs::path counted = countedDisk.Path() / "reports";
    fs::create_directories(counted);
    uint64_t whole = 0;
    {
        testenv::DiskSpaceLimit counting(std::numeric_limits<uint64_t>::max() / 2);
        answers_ = {counted.string()};
        Generate();
        whole = counting.Written();
    }
    ASSERT_TRUE(fs::is_regular_file(counted / "Run & 1" / "toc.htm"));
    ASSERT_GT(whole, 1000u);
    opened_.clear();

    using testenv::FullDiskKind;
    // The data file's timestamp writes its numbers (second, minute, hour, day)
    // and the day's and month's names as they come: a later run may write a
    // few bytes fewer than the counted one. The nearly whole row leaves
    // fewer than that.
    constexpr uint64_t kClockBytes = 32;
    // Whether a file this process writes fails (on the small tmpfs it may be
    // only the transformer's pages).
    const std::vector<bool> oursFail = {true, false, true, true, true};
    testenv::ForEachFullDisk(
        {{FullDiskKind::Tmpfs, 0},
         {FullDiskKind::Tmpfs, 8 * 4096},
         {FullDiskKind::WriteSeam, 0},
         {FullDiskKind::WriteSeam, whole / 2},
         {FullDiskKind::WriteSeam, whole - kClockBytes}},
        [&](const testenv::FullDisk& disk, int row) {
            const fs::path reports = disk.Folder() / "reports";
            fs::create_directories(reports);
            answers_ = {reports.string()};
            std::string seen;
            testgui::AnswerNextModal(wxID_OK, &seen);
            Generate();
            const fs::path report = reports / "Run & 1";
            const bool filesNamed =
                seen.find("These files of the report could not be written:\ncannot write '" + report.string()) !=
                std::string::npos;
            EXPECT_TRUE(filesNamed || (!oursFail[static_cast<std::size_t>(row - 1)] &&
                                       seen.find("could not write these pages:") != std::string::npos))
                << seen;
            if (filesNamed) {
                EXPECT_NE(seen.find("No space left on device"), std::string::npos) << seen;
            }
            EXPECT_NE(seen.find("The report in '" + report.string() + "' is not complete; it has no start page."),
                      std::string::npos)
                << seen;
            const fs::path log = report / "make" / "transform.log";
            if (seen.find("transform.log") != std::string::npos) {
                EXPECT_GT(fs::file_size(log), 0u) << "the user is sent only to a log that says something";
            }
            EXPECT_FALSE(fs::exists(report / "toc.htm")) << "no start page";
            EXPECT_TRUE(opened_.empty()) << "nothing opens";
            // What is there is whole: no temporary file, no picture cut short.
            for (const auto& entry : fs::recursive_directory_iterator(report)) {
                SCOPED_TRACE(entry.path().string());
                EXPECT_NE(entry.path().filename().string().front(), '.');
                if (entry.path().extension() == ".png") {
                    wxImage picture;
                    wxLogNull quiet;
                    EXPECT_TRUE(picture.LoadFile(wxString::FromUTF8(entry.path().string()), wxBITMAP_TYPE_PNG));
                }
            }
        });
}

// Regression: onto a full disk the warning named every failed file on a
// line of its own in a message box taller than the screen.
TEST_F(HtmlReportCommandGui, TheWarningOfAReportOntoAFullDiskListsTheFailedFilesInABoxThatFitsTheScreen)
{
    testenv::ForEachFullDisk({{testenv::FullDiskKind::WriteSeam, 0}}, [&](const testenv::FullDisk& disk, int) {
        const fs::path reports = disk.Folder() / "reports";
        fs::create_directories(reports);
        answers_ = {reports.string()};
        wxRect shown;
        std::vector<std::string> listed;
        std::string text;
        std::string shownTail;
        testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& dialog) {
            auto* warning = dynamic_cast<ListMessageDialog*>(&dialog);
            ASSERT_NE(warning, nullptr) << "not the list warning";
            testgui::Settle(dialog);
            shown = dialog.GetScreenRect();
            text = warning->Text();
            for (unsigned i = 0; i < warning->List().GetCount(); ++i)
                listed.push_back(warning->List().GetString(i).utf8_string());
            testgui::SaveScreenshot(dialog, "report-incomplete-full-disk");
            // The last label under the list: what GTK shows, wrapping aside.
            for (wxWindow* child : dialog.GetChildren())
                if (auto* label = dynamic_cast<wxStaticText*>(child))
                    shownTail = testgui::DisplayedText(*label);
            std::replace(shownTail.begin(), shownTail.end(), '\n', ' ');
            testgui::Click(*dialog.FindWindow(wxID_OK));
        }));
        Generate();
        EXPECT_TRUE(wxRect(wxPoint(0, 0), wxSize(1280, 1024)).Contains(shown))
            << shown.x << "," << shown.y << " " << shown.width << "x" << shown.height;
        ASSERT_GT(listed.size(), 3u) << text;
        for (const std::string& line : listed) {
            EXPECT_EQ(line.rfind("cannot write '", 0), 0u) << line;
            EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line;
        }
        EXPECT_NE(text.find("is not complete; it has no start page."), std::string::npos) << text;
        EXPECT_EQ(shownTail, "The report in '" + (reports / "Run & 1").string() +
                                 "' is not complete; it has no start page.")
            << "the folder's name as it is, its & included";
    });
}

}  // namespace
