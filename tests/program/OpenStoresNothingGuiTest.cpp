// Opening an experiment stores nothing. The batch experiment in Analysis
// gets its average gels as a person makes them ("Create average gel images"
// ticked on the Average Gels settings, the step bar run on to Analysis);
// then File > Open in the window, and, with the program ended, a batch of
// OPEN and EXPORT, leave the journal and the stored values as they were,
// and each average gel shows its text once, in its Description, where the
// experiment manager's search finds it once.
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "gui/CommandIds.h"
#include "model/metadata/MetadataEntity.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/ObjectAnnotations.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ExperimentManagerDialog.h"
#include "workspace/ExperimentSearchList.h"

#include "tests/program/ProgramHarness.h"
#include "tests/support/TestEnv.h"

#include <filesystem>
#include <string>
#include <vector>

#include <wx/notebook.h>

namespace programtest {
namespace {

namespace fs = std::filesystem;

class OpenStoresNothingGui : public ProgramGui {
protected:
    // The database ids of the average gels of the open experiment.
    std::vector<int> AverageGels()
    {
        std::vector<int> ids;
        Experiment& experiment = Window()->GetExperiment();
        for (int g = 0; g < experiment.GetCount(); ++g)
            for (int i = 0; i < experiment.Item(g)->GetCount(); ++i)
                if (experiment.Item(g)->Item(i)->IsAverageGel())
                    ids.push_back(experiment.Item(g)->Item(i)->DatabaseId());
        return ids;
    }

    int JournalRows() { return Count("SELECT COUNT(*) FROM tqt_operations"); }
    int CurrentValues() { return Count("SELECT COUNT(*) FROM tqt_object_info WHERE valid_to IS NULL"); }
    int ExperimentId() { return Count(std::string("SELECT exper_id FROM tqt_object_info WHERE object_type = "
                                                  "'EXPERIMENT' AND info_type = 'NAME' AND valid_to IS NULL AND "
                                                  "value_str = '") + kBatchExperiment + "'"); }

    // What the gel's Description shows, read anew from the database.
    std::vector<std::string> Description(int gel)
    {
        ForgetObjectAnnotations(gel, ExperimentId(), kEntityGel);
        MetadataRegistry& registry = GetMetadataRegistry();
        const auto key = registry.FindKey("Description", kEntityGel);
        if (!registry.LastFindSucceeded())
            return {};
        std::vector<std::string> shown;
        for (const MetadataValue& value : GetObjectAnnotations(gel, ExperimentId(), kEntityGel).Get(key->first).values)
            shown.push_back(value.text + "|" + value.comment);
        return shown;
    }
    // The gel's current Description values and ANNOT texts in the database.
    int StoredDescriptionValues(int gel)
    {
        return Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'GEL' AND info_type = 'MD_VALUE_DEF' "
                     "AND valid_to IS NULL AND object_id = " + std::to_string(gel));
    }
    int StoredTexts(int gel)
    {
        return Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'GEL' AND info_type = 'ANNOT' AND "
                     "valid_to IS NULL AND value_str IS NOT NULL AND value_str <> '' AND object_id = " +
                     std::to_string(gel));
    }

    // Each average gel: one Description value that holds its text, no text
    // left in ANNOT.
    void ExpectOneDescriptionEach(const std::vector<int>& gels)
    {
        for (const int gel : gels) {
            SCOPED_TRACE("average gel " + std::to_string(gel));
            const std::vector<std::string> shown = Description(gel);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_NE(shown[0].find("-mean based average gel for group '"), std::string::npos) << shown[0];
            EXPECT_EQ(StoredDescriptionValues(gel), 1);
            EXPECT_EQ(StoredTexts(gel), 0);
        }
    }

    // File > Open's experiment manager, a word of the average gels' texts
    // typed into its search box: the hits its list shows for the batch
    // experiment ("" when it lists no such row); then Cancel.
    std::string SearchHitsInTheManager(const std::string& word)
    {
        std::string hits;
        bool listed = false;
        testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& dialog) {
            auto& manager = dynamic_cast<ExperimentManagerDialog&>(dialog);
            // After the manager's first search, which it queues to itself.
            manager.CallAfter([&manager, &hits, &listed, word] {
                manager.SearchBox()->SetValue(wxString::FromUTF8(word));
                manager.RefreshSearch();
                ExperimentSearchList& list = *manager.List();
                for (int row = 0; row < list.RowCount(); ++row) {
                    if (list.NameOf(row) == kBatchExperiment) {
                        hits = list.OnGetItemText(row, kHitsColumn).utf8_string();
                        listed = true;
                    }
                }
                testgui::SaveScreenshot(manager, "experiment-manager-search-average-gel-text");
                testgui::Click(*manager.FindWindow(ExperimentManagerDialog::kCancelId));
            });
        }));
        EXPECT_TRUE(ChooseMenuItem(cmd::kOpenExperiment)) << "File > Open Experiment... is disabled";
        RunIdle();
        EXPECT_TRUE(listed) << "the search does not list \"" << kBatchExperiment << "\"";
        return hits;
    }

    // The search list's column of hits.
    static constexpr long kHitsColumn = 4;

    testenv::TempDir files_;
};

// Regression: every open after Create average gel images journaled
// MD_ANNOT_MODIFY and GEL_ANNOT_UPDATE per average gel and stored its text
// once more in its Description.
TEST_P(OpenStoresNothingGui, AfterAverageGelsAnOpenInTheWindowOrByABatchStoresNothing)
{
    EnterState(State::Step111);
    ASSERT_FALSE(HasFatalFailure());
    GoToStep(110);
    TickCreateAverageGels();
    ASSERT_FALSE(HasFatalFailure());
    GoToStep(111);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<int> averages = AverageGels();
    ASSERT_EQ(averages.size(), 2u) << "one average gel per group";
    ExpectOneDescriptionEach(averages);
    ASSERT_TRUE(ChooseMenuItem(cmd::kCloseExperiment)) << "File > Close Experiment is disabled";
    RunIdle();

    // File > Open.
    const int journal = JournalRows();
    const int values = CurrentValues();
    ASSERT_NE(OpenBatchExperiment(), nullptr);
    // Every gel's record read, as the views that show a gel read it.
    for (int g = 0; g < Window()->GetExperiment().GetCount(); ++g)
        for (int i = 0; i < Window()->GetExperiment().Item(g)->GetCount(); ++i)
            Window()->GetExperiment().Item(g)->Item(i)->Info().EnsureLoaded();
    EXPECT_EQ(JournalRows(), journal) << "the open stored operations";
    EXPECT_EQ(CurrentValues(), values) << "the open changed stored values";
    EXPECT_EQ(AverageGels(), averages);
    ExpectOneDescriptionEach(averages);
    Screenshot("experiment-reopened-with-average-gels");

    ASSERT_TRUE(ChooseMenuItem(cmd::kCloseExperiment)) << "File > Close Experiment is disabled";
    RunIdle();

    // The program ended, a batch of OPEN and EXPORT, the program started
    // again.
    const int closed = JournalRows();
    const int closedValues = CurrentValues();
    StopProgram();
    const fs::path table = files_ / "table.csv";
    std::string protocol;
    EXPECT_EQ(RunBatch(std::string("OPEN ") + kBatchExperiment + "\nEXPORT " + table.string() + "\nQUIT\n", &protocol),
              0)
        << protocol;
    EXPECT_TRUE(fs::exists(table)) << protocol;
    StartProgram();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(JournalRows(), closed) << "the batch stored operations";
    EXPECT_EQ(CurrentValues(), closedValues) << "the batch changed stored values";
    ExpectOneDescriptionEach(averages);

    // A word of the texts is found once in each average gel's Description:
    // two hits.
    const std::string hits = SearchHitsInTheManager("based");
    EXPECT_EQ(hits.rfind("Hits: 2 found in :", 0), 0u) << hits;
    EXPECT_EQ(JournalRows(), closed) << "the search stored operations";
}

TQ_PROGRAM_ENGINES(OpenStoresNothingGui);

}  // namespace
}  // namespace programtest
