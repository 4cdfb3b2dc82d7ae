// The report command's dialogs and refusals over a report made in memory,
// with a transformer script: the folder made from the experiment's name,
// a folder that cannot be made, a folder that is not empty, a generator
// folder that cannot be made, and failing pages.
#include "core/base/ConfigStore.h"
#include "core/base/MapConfigStore.h"
#include "export/HtmlReportCommand.h"
#include "export/HtmlReportSettings.h"
#include "export/ReportFolderChooser.h"
#include "gui/WindowHelpers.h"
#include "tests/export/ReportGuiFixture.h"

#include <gtest/gtest.h>

#include <fstream>

#include <wx/dirdlg.h>
#include <wx/frame.h>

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

}  // namespace
