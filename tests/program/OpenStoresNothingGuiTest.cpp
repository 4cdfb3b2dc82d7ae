// Opening an experiment stores nothing. The batch experiment in Analysis
// gets its average gels as a person makes them ("Create average gel images"
// ticked on the Average Gels settings, the step bar run on to Analysis);
// then File > Open in the window, and, with the program ended, a batch of
// OPEN and EXPORT, leave the journal and the stored values as they were,
// and each average gel shows its text once, in its Description.
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "gui/CommandIds.h"
#include "gui/settings/SettingControls.h"
#include "gui/settings/SettingsPanel.h"
#include "metadata/MetadataGridPanel.h"
#include "metadata/MetadataPanelDialog.h"
#include "metadata/MetadataTreeCtrl.h"
#include "model/metadata/MetadataEntity.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/ObjectAnnotations.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ExperimentPanel.h"
#include "workspace/GelPanel.h"
#include "workspace/ZoomViewPanel.h"

#include "tests/program/ProgramHarness.h"
#include "tests/support/TestEnv.h"

#include <filesystem>
#include <string>
#include <vector>

#include <wx/notebook.h>
#include <wx/window.h>

namespace programtest {
namespace {

namespace fs = std::filesystem;

// The settings page of the average gels (its tab id).
constexpr int kAverageGelsSettingsPage = 13;

class OpenStoresNothingGui : public ProgramGui {
protected:
    // Ticks "Create average gel images" on the Average Gels settings page.
    void TickCreateAverageGels()
    {
        ExperimentFrame& window = *Window();
        SettingsPanel* settings = window.GetSettingsPage();
        ASSERT_NE(settings, nullptr);
        window.GetNotebook().SelectPageOf(settings);
        ASSERT_TRUE(settings->SelectPage(kAverageGelsSettingsPage));
        RunIdle();
        SettingCheckBox* box = FindCheckBox(*settings, "MS_ENABLE_AVERAGE");
        ASSERT_NE(box, nullptr) << "no \"Create average gel images\" on the settings";
        ASSERT_FALSE(box->GetValue());
        // What a click on the box does: the tick, then its event.
        box->SetValue(true);
        wxCommandEvent clicked(wxEVT_CHECKBOX, box->GetId());
        clicked.SetEventObject(box);
        clicked.SetInt(1);
        box->GetEventHandler()->ProcessEvent(clicked);
        RunIdle();
    }

    static SettingCheckBox* FindCheckBox(wxWindow& window, const std::string& key)
    {
        for (wxWindow* child : window.GetChildren()) {
            if (auto* box = dynamic_cast<SettingCheckBox*>(child); box != nullptr && key == box->Definition().Key())
                return box;
            if (SettingCheckBox* inner = FindCheckBox(*child, key))
                return inner;
        }
        return nullptr;
    }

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

    // What the gel's Description shows, as the metadata panel reads it.
    std::vector<std::string> Description(int gel)
    {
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

    // The gel panel (group g, gel 0) > Edit Metadata, as a right click and
    // the popup's choice send it: the metadata panel with the gel's
    // annotations; null (and the test failed) when none showed.
    MetadataPanelDialog* EditMetadataOfFirstGel(int group)
    {
        Window()->GetZoomView()->GetInnerNotebook().SetSelection(0);
        RunIdle();
        GelPanel* panel = nullptr;
        FindGelPanel(group, 0, panel);
        if (panel == nullptr)
            return nullptr;
        PopupSeen seen;
        AnswerNextPopup(kEditMetadata, seen);
        testgui::SendMouse(*panel, wxEVT_MOTION, 20, 30);
        testgui::SendMouse(*panel, wxEVT_RIGHT_DOWN, 20, 30);
        testgui::SendMouse(*panel, wxEVT_RIGHT_UP, 20, 30);
        RunIdle();
        EXPECT_TRUE(seen.chosen) << "the gel panel's popup offered no Edit Metadata";
        MetadataPanelDialog* shown = MetadataPanelDialog::Current();
        EXPECT_NE(shown, nullptr) << "no metadata panel showed";
        return shown;
    }

    // The component panels' "Edit Metadata".
    static constexpr int kEditMetadata = 1009;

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
    for (int g = 0; g < Window()->GetExperiment().GetCount(); ++g)
        for (int i = 0; i < Window()->GetExperiment().Item(g)->GetCount(); ++i)
            Window()->GetExperiment().Item(g)->Item(i)->Info().EnsureLoaded();
    EXPECT_EQ(JournalRows(), journal) << "the open stored operations";
    EXPECT_EQ(CurrentValues(), values) << "the open changed stored values";
    EXPECT_EQ(AverageGels(), averages);
    ExpectOneDescriptionEach(averages);
    Screenshot("experiment-reopened-with-average-gels");

    // The metadata panel of an average gel shows its Description on one
    // line; looking stores nothing either.
    MetadataPanelDialog* metadata = EditMetadataOfFirstGel(0);
    ASSERT_NE(metadata, nullptr);
    int descriptionLines = 0;
    for (const MetadataAnnotation& row : metadata->GridPanel()->Layout().rows)
        if (row.keyName == "Description")
            descriptionLines = AnnotationGridLayout::LineCount(row);
    EXPECT_EQ(descriptionLines, 1);
    {
        const int gid = Window()->GetExperiment().Item(0)->Item(0)->DatabaseId();
        const wxTreeItemId it = metadata->Tree()->FindObjectItem(gid, ExperimentId(), kEntityGel, 0);
        std::fprintf(stderr, "DEBUG gel %d exp %d found %d sel %d\n", gid, ExperimentId(), it.IsOk() ? 1 : 0, metadata->Tree()->GetSelection().IsOk() ? 1 : 0);
    }
    std::fprintf(stderr, "DEBUG title=%s rows=%zu\n", metadata->GetTitle().utf8_string().c_str(), metadata->GridPanel()->Layout().rows.size());
    for (const MetadataAnnotation& row : metadata->GridPanel()->Layout().rows) std::fprintf(stderr, "DEBUG row %s %d\n", row.keyName.c_str(), row.keyId);
    testgui::SaveScreenshot(*metadata, "metadata-panel-average-gel");
    metadata->Close(true);
    RunIdle();
    EXPECT_EQ(JournalRows(), journal) << "viewing the metadata stored operations";
    EXPECT_EQ(CurrentValues(), values);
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
}

TQ_PROGRAM_ENGINES(OpenStoresNothingGui);

}  // namespace
}  // namespace programtest
