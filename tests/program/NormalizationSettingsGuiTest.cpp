// The normalization settings as a person leaves them, closed and opened
// again: the batch experiment in Analysis, "Run MFA normalization" unticked
// and ticked again on the Normalization settings page, the experiment closed
// and opened through File > Open, and a batch that opens and exports it.
// Neither flag changes by itself, and the results table, in the window and
// from the batch, stays the same cell by cell.
#include "app/MainFrame.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/multimatch/GelComparison.h"
#include "core/settings/SettingDefinition.h"
#include "gui/CommandIds.h"
#include "gui/settings/SettingControls.h"
#include "gui/settings/SettingsPanel.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/OverviewPage.h"

#include "tests/program/CommandRowHelpers.h"
#include "tests/program/GtkInput.h"
#include "tests/program/ProgramHarness.h"
#include "tests/support/TestEnv.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <wx/filedlg.h>
#include <wx/notebook.h>

namespace programtest {
namespace {

namespace fs = std::filesystem;

// The settings page of the normalization (its tab id).
constexpr int kNormalizationSettingsPage = 8;
// The boxes as a person finds them, by their labels.
constexpr const char* kSkip = "Skip pair match normalization";
constexpr const char* kRunMfa = "Run MFA normalization";

using Table = std::vector<std::vector<std::string>>;

// The exported table's cells, line by line: fields split at commas outside
// double quotes, a doubled quote inside them standing for one.
Table ReadTable(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    Table table;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string>& row = table.emplace_back(1);
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
                row.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = !quoted;
            } else if (c == ',' && !quoted) {
                row.emplace_back();
            } else {
                row.back() += c;
            }
        }
    }
    return table;
}

// Every cell of `after` equals the one of `before`; the differing cells
// are named (the first few) and counted.
void ExpectSameCells(const Table& before, const Table& after, const std::string& what)
{
    ASSERT_GT(before.size(), 1u) << what << ": no table rows";
    ASSERT_EQ(after.size(), before.size()) << what << ": the row counts differ";
    int differing = 0;
    std::string named;
    for (std::size_t r = 0; r < before.size(); ++r) {
        ASSERT_EQ(after[r].size(), before[r].size()) << what << ": row " << r << " has another number of cells";
        for (std::size_t c = 0; c < before[r].size(); ++c) {
            if (after[r][c] == before[r][c])
                continue;
            if (++differing <= 5)
                named += "\n  row " + std::to_string(r) + ", column " + std::to_string(c) + " (" +
                         (c < before[0].size() ? before[0][c] : std::string("?")) + "): " + before[r][c] + " became " +
                         after[r][c];
        }
    }
    EXPECT_EQ(differing, 0) << what << ": cells changed" << named;
}

class NormalizationSettingsGui : public ProgramGui {
protected:
    // File > Table > Export Table to File... as CSV into `file`.
    void ExportTable(const fs::path& file)
    {
        ExperimentFrame& window = *Window();
        window.GetNotebook().SelectPageOf(window.GetOverviewPage());
        RunIdle();
        rows::AcceptChooser([&](wxDialog& dialog) {
            auto& chooser = dynamic_cast<wxFileDialog&>(dialog);
            chooser.SetFilterIndex(1);  // CSV
            chooser.SetPath(wxString::FromUTF8(file.string()));
        });
        ASSERT_TRUE(ChooseMenuItem(cmd::kExportTableToFile)) << "File > Table > Export Table to File... is disabled";
        ASSERT_TRUE(fs::exists(file)) << "no table written";
    }

    // A batch that opens the experiment and exports its table into `file`.
    void ExportByBatch(const fs::path& file)
    {
        StopProgram();
        std::string protocol;
        EXPECT_EQ(RunBatch(std::string("OPEN ") + kBatchExperiment + "\nEXPORT " + file.string() + "\nQUIT\n",
                           &protocol),
                  0)
            << protocol;
        ASSERT_TRUE(fs::exists(file)) << "the batch wrote no table:\n" << protocol;
        StartProgram();
    }

    // The Normalization page of the settings, shown.
    SettingsPanel& ShowNormalizationSettings()
    {
        ExperimentFrame& window = *Window();
        SettingsPanel* settings = window.GetSettingsPage();
        EXPECT_NE(settings, nullptr);
        window.GetNotebook().SelectPageOf(settings);
        EXPECT_TRUE(settings->SelectPage(kNormalizationSettingsPage));
        RunIdle();
        return *settings;
    }

    // The shown tick of the setting's box on the Normalization page.
    bool Ticked(const std::string& label)
    {
        SettingCheckBox* box = FindSettingCheckBox(ShowNormalizationSettings(), label);
        EXPECT_NE(box, nullptr) << "no box " << label;
        return box != nullptr && box->GetValue();
    }

    // A click on the setting's box, as GTK delivers it.
    void ClickBox(const std::string& label)
    {
        SettingCheckBox* box = FindSettingCheckBox(ShowNormalizationSettings(), label);
        ASSERT_NE(box, nullptr) << "no box " << label;
        const bool before = box->GetValue();
        gtkinput::ClickButton(*box);
        RunIdle();
        ASSERT_NE(box->GetValue(), before) << "the click did not toggle " << label;
    }

    // Every gel in the analysis, as EnterState left them, unless the window
    // kept them there.
    void IncludeEveryGelWhenNoneIs()
    {
        if (Window()->GetOverviewPage()->GetStatistics().GelCount() == 0)
            IncludeEveryGel();
    }

    testenv::TempDir files_;
};

TEST_P(NormalizationSettingsGui, RunMfaNormalizationUntickedAndTickedAgainChangesNothingAfterCloseAndOpen)
{
    const fs::path batchBefore = files_ / "batch-before.csv";
    ExportByBatch(batchBefore);
    ASSERT_FALSE(HasFatalFailure());

    EnterState(State::Step111);
    ASSERT_FALSE(HasFatalFailure());
    const fs::path before = files_ / "window-before.csv";
    ExportTable(before);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(Ticked(kSkip)) << "the batch experiment skips the pair-match normalization";
    ASSERT_TRUE(Ticked(kRunMfa));

    // Unticked and ticked again. The settings belong to no step, so the
    // Analysis step stays and nothing is computed again: what follows is
    // the stored setting alone (a normalization run again differs from the
    // batch's in the last digit of a few statistics).
    ClickBox(kRunMfa);
    ASSERT_FALSE(HasFatalFailure());
    ClickBox(kRunMfa);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(Ticked(kSkip));
    ASSERT_EQ(CurrentStep(), 111);
    Screenshot("normalization-settings-run-mfa-ticked-again");
    const fs::path ticked = files_ / "window-ticked-again.csv";
    ExportTable(ticked);
    ASSERT_FALSE(HasFatalFailure());
    ExpectSameCells(ReadTable(before), ReadTable(ticked), "ticked again");

    // Closed and opened again.
    ASSERT_TRUE(ChooseMenuItem(cmd::kCloseExperiment)) << "File > Close Experiment is disabled";
    ASSERT_NE(OpenBatchExperiment(), nullptr);
    EXPECT_FALSE(Ticked(kSkip)) << "\"Skip pair match normalization\" ticked itself";
    EXPECT_TRUE(Ticked(kRunMfa)) << "\"Run MFA normalization\" is not as the user left it";
    Screenshot("normalization-settings-reopened");
    const Experiment& experiment = Window()->GetExperiment();
    const std::string node =
        "SELECT COUNT(*) FROM tqt_object_info WHERE valid_to IS NULL AND object_type = 'EXPERIMENT' AND exper_id = " +
        std::to_string(experiment.DatabaseId()) + " AND info_type = ";
    EXPECT_EQ(Count(node + "'" + kRunMfaNormalizationKey + "' AND value_real = 1"), 1)
        << "the ticked box is stored under its own key";
    EXPECT_EQ(Count(node + "'QU_NORMALIZ_MFA'"), 0) << "the untouched box stored something";
    IncludeEveryGelWhenNoneIs();
    ASSERT_FALSE(HasFatalFailure());
    const fs::path reopened = files_ / "window-reopened.csv";
    ExportTable(reopened);
    ASSERT_FALSE(HasFatalFailure());
    ExpectSameCells(ReadTable(before), ReadTable(reopened), "closed and opened");

    // A batch that opens and exports it agrees with the one before.
    const fs::path batchAfter = files_ / "batch-after.csv";
    ExportByBatch(batchAfter);
    ASSERT_FALSE(HasFatalFailure());
    ExpectSameCells(ReadTable(batchBefore), ReadTable(batchAfter), "the batch's export");
}

TQ_PROGRAM_ENGINES(NormalizationSettingsGui);

}  // namespace
}  // namespace programtest
