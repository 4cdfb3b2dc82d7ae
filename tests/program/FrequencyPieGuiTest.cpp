// The overview's "Frequency Pie" with average gels in the analysis, reached
// as a person gets there: the batch experiment in Analysis, "Create average
// gel images" ticked on the Average Gels settings, the gels taken out of the
// analysis, the step bar run on to Analysis, which makes the average gels
// and ticks every gel into the analysis. An average gel holds its group's
// mean, not one more gel a protein was found on: the pie's totals and
// slices stay those of the real gels, and every label box shows whole.
#include "app/MainFrame.h"
#include "compare/PieChart.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/multimatch/GelComparison.h"
#include "core/settings/SettingDefinition.h"
#include "gui/CommandIds.h"
#include "gui/settings/SettingControls.h"
#include "gui/settings/SettingsPanel.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ExperimentPanel.h"
#include "workspace/GelPanelList.h"
#include "workspace/GroupContainer.h"
#include "workspace/GroupPanel.h"
#include "workspace/OverviewChartBook.h"
#include "workspace/OverviewPage.h"
#include "workspace/ZoomViewPanel.h"

#include "tests/program/ProgramHarness.h"

#include <string>
#include <vector>

#include <wx/notebook.h>

namespace programtest {
namespace {

// The settings page of the average gels (its tab id).
constexpr int kAverageGelsSettingsPage = 13;

// What the pie shows.
struct PieShown {
    std::string title;
    std::vector<double> values;
};

class FrequencyPieGui : public ProgramGui {
protected:
    PieChart& ShowFrequencyPie()
    {
        ExperimentFrame& window = *Window();
        window.GetNotebook().SelectPageOf(window.GetOverviewPage());
        OverviewChartBook& book = window.GetOverviewPage()->GetChartBook();
        book.SetSelection(OverviewChartBook::kFrequencyPiePage);
        RunIdle();
        testgui::Settle(Frame());
        return book.GetFrequencyPie();
    }

    PieShown Shown()
    {
        PieChart& pie = ShowFrequencyPie();
        return {pie.Title().utf8_string(), pie.Values()};
    }

    // Ticks "Create average gel images" on the Average Gels settings page.
    void TickCreateAverageGels()
    {
        ExperimentFrame& window = *Window();
        SettingsPanel* settings = window.GetSettingsPage();
        ASSERT_NE(settings, nullptr);
        window.GetNotebook().SelectPageOf(settings);
        ASSERT_TRUE(settings->SelectPage(kAverageGelsSettingsPage));
        RunIdle();
        SettingCheckBox* box = FindSettingCheckBox(*settings, "MS_ENABLE_AVERAGE");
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

    // Ctrl-clicks every gel panel, none selected before, then Browse >
    // Remove from Analysis: the analysis is empty.
    void RemoveEveryGelFromTheAnalysis()
    {
        ExperimentFrame& window = *Window();
        window.GetNotebook().SelectPageOf(window.GetOverviewPage());
        window.GetZoomView()->GetInnerNotebook().SetSelection(0);
        RunIdle();
        ClearGelPanelSelection();
        GroupContainer& groups = window.GetZoomView()->GetExperimentPanel().GetGroupContainer();
        for (int group = 0; group < groups.GetCount(); ++group) {
            for (int gel = 0; gel < groups.GetGroupPanel(group)->GetGelList().GetCount(); ++gel)
                ClickGelPanel(group, gel, true);
        }
        ASSERT_TRUE(ChooseMenuItem(cmd::kRemoveFromAnalysis)) << "Browse > Remove from Analysis is disabled";
    }

    int AverageGelsInAnalysis()
    {
        GelComparison& compared = Window()->GetOverviewPage()->GetStatistics();
        int averages = 0;
        for (int k = 0; k < compared.GelCount(); ++k)
            averages += compared.GelAt(k) != nullptr && compared.GelAt(k)->IsAverageGel() ? 1 : 0;
        return averages;
    }
};

TEST_P(FrequencyPieGui, AverageGelsInTheAnalysisChangeNeitherTheTotalsNorTheSlicesAndEveryLabelFits)
{
    EnterState(State::Step111);
    ASSERT_FALSE(HasFatalFailure());
    const PieShown realGels = Shown();
    ASSERT_FALSE(realGels.values.empty());
    ASSERT_NE(realGels.title.find("Total number of spots: "), std::string::npos) << realGels.title;

    GoToStep(110);
    TickCreateAverageGels();
    ASSERT_FALSE(HasFatalFailure());
    // With nothing in the analysis, the step bar's run on to Analysis makes
    // the average gels and ticks every gel into the analysis, the average
    // gels too.
    RemoveEveryGelFromTheAnalysis();
    ASSERT_FALSE(HasFatalFailure());
    GoToStep(111);
    ASSERT_FALSE(HasFatalFailure());
    int averages = 0;
    Experiment& experiment = Window()->GetExperiment();
    for (int g = 0; g < experiment.GetCount(); ++g)
        for (int i = 0; i < experiment.Item(g)->GetCount(); ++i)
            averages += experiment.Item(g)->Item(i)->IsAverageGel() ? 1 : 0;
    ASSERT_EQ(averages, 2) << "one average gel per group";
    std::string gels;
    for (int g = 0; g < experiment.GetCount(); ++g)
        for (int i = 0; i < experiment.Item(g)->GetCount(); ++i) {
            const Gel& gel = *experiment.Item(g)->Item(i);
            gels += std::to_string(g) + "/" + std::to_string(i) + (gel.IsAverageGel() ? " average" : "") +
                    (gel.InAnalysis() ? " in analysis\n" : "\n");
        }
    ASSERT_EQ(AverageGelsInAnalysis(), 2) << gels;

    const PieShown withAverages = Shown();
    EXPECT_EQ(withAverages.title, realGels.title);
    EXPECT_EQ(withAverages.values, realGels.values) << "the slices (spots found in 1, 2, ... gels) changed";

    // At the pane's own height every label box lies inside the chart.
    PieChart& pie = ShowFrequencyPie();
    Screenshot("frequency-pie-with-average-gels");
    const wxRect chart(wxPoint(0, 0), pie.GetClientSize());
    ASSERT_EQ(pie.LabelBoxes().size(), pie.Values().size());
    for (const wxRect& box : pie.LabelBoxes())
        EXPECT_TRUE(chart.Contains(box)) << "label box at " << box.x << "," << box.y << " " << box.width << "x"
                                         << box.height << " leaves the " << chart.width << "x" << chart.height
                                         << " chart";
}

TQ_PROGRAM_ENGINES(FrequencyPieGui);

}  // namespace
}  // namespace programtest
