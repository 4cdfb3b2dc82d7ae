// Windows that must show what they hold, reached as a person reaches them:
// the tool bar's Detect and Wizard tools with no gel selected (enabled as
// their menu items, and looking disabled when they are), and the "Spot
// Label Properties" dialog with both of its colour tabs in view.
#include "app/MainFrame.h"
#include "gui/CommandIds.h"
#include "viewer/LabelPropertiesDialog.h"
#include "workspace/ExperimentFrame.h"

#include "tests/program/GtkInput.h"
#include "tests/program/ProgramHarness.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdlib>
#include <map>

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/notebook.h>
#include <wx/toolbar.h>

namespace programtest {
namespace {

class PlainWindowsGui : public ProgramGui {};

// What the tool bar shows, as the X server has it.
wxImage PictureOf(wxWindow& window)
{
    testgui::Settle(window);
    const wxSize size = window.GetClientSize();
    wxBitmap shot(size.x, size.y, 24);
    {
        wxClientDC client(&window);
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, size.x, size.y, &client, 0, 0);
    }
    return shot.ConvertToImage();
}

// How strongly the tool's picture stands out from the bar: the mean colour
// distance from the bar's ground over the tool's item.
double InkOfTool(const wxImage& bar, wxToolBar& tools, int id)
{
    const wxRect item = gtkinput::ToolRect(tools, id).Intersect(wxRect(0, 0, bar.GetWidth(), bar.GetHeight()));
    const int groundRed = bar.GetRed(bar.GetWidth() - 2, 1);
    const int groundGreen = bar.GetGreen(bar.GetWidth() - 2, 1);
    const int groundBlue = bar.GetBlue(bar.GetWidth() - 2, 1);
    double ink = 0;
    int pixels = 0;
    for (int x = item.x; x < item.GetRight(); ++x) {
        for (int y = item.y; y < item.GetBottom(); ++y) {
            ink += std::abs(bar.GetRed(x, y) - groundRed) + std::abs(bar.GetGreen(x, y) - groundGreen) +
                   std::abs(bar.GetBlue(x, y) - groundBlue);
            ++pixels;
        }
    }
    return pixels > 0 ? ink / pixels : -1;
}

// How coloured the tool's picture is: the mean spread between the strongest
// and the weakest channel over the tool's item (0 for greys).
double ColourOfTool(const wxImage& bar, wxToolBar& tools, int id)
{
    const wxRect item = gtkinput::ToolRect(tools, id).Intersect(wxRect(0, 0, bar.GetWidth(), bar.GetHeight()));
    double colour = 0;
    int pixels = 0;
    for (int x = item.x; x < item.GetRight(); ++x) {
        for (int y = item.y; y < item.GetBottom(); ++y) {
            const int channels[] = {bar.GetRed(x, y), bar.GetGreen(x, y), bar.GetBlue(x, y)};
            colour += *std::max_element(std::begin(channels), std::end(channels)) -
                      *std::min_element(std::begin(channels), std::end(channels));
            ++pixels;
        }
    }
    return pixels > 0 ? colour / pixels : -1;
}

// Regression: at the spot detection step with no gel selected the Detect
// and Wizard tools looked as enabled as their neighbours.
TEST_P(PlainWindowsGui, WithNoGelSelectedTheDetectAndWizardToolsAreDisabledAsTheirMenuItemsAndLookIt)
{
    ASSERT_NE(OpenBatchExperiment(), nullptr);
    GoToStep(102);
    ShowPanelsWithNoGelSelected();
    ASSERT_FALSE(HasFatalFailure());
    wxToolBar& tools = *Frame().ToolBar();
    const int ids[] = {cmd::kDetectSpots, cmd::kParameterWizard};
    std::map<int, double> inkDisabled;
    const wxImage without = PictureOf(tools);
    testgui::SaveScreenshot(tools, "toolbar-spot-detection-no-gel");
    for (const int id : ids) {
        SCOPED_TRACE(id);
        const ItemState tool = Tool(id);
        ASSERT_TRUE(tool.exists) << "not on the tool bar at the spot detection step";
        EXPECT_FALSE(MenuItem(id).enabled) << "no gel is selected";
        EXPECT_EQ(tool.enabled, MenuItem(id).enabled) << "the tool follows its menu item";
        inkDisabled[id] = InkOfTool(without, tools, id);
        // A disabled tool is drawn in greys, as its menu item's text is.
        const double colour = ColourOfTool(without, tools, id);
        EXPECT_GE(colour, 0) << "the tool's picture was not found";
        const int groundChannels[] = {without.GetRed(without.GetWidth() - 2, 1),
                                      without.GetGreen(without.GetWidth() - 2, 1),
                                      without.GetBlue(without.GetWidth() - 2, 1)};
        const int groundColour = *std::max_element(std::begin(groundChannels), std::end(groundChannels)) -
                                 *std::min_element(std::begin(groundChannels), std::end(groundChannels));
        EXPECT_LT(colour, groundColour + 3.0) << "the disabled tool shows its colours";
    }

    // One gel selected and shown in one view: both tools work on it.
    TakeGelsToZoomView({{0, 0}});
    ClickGelPanel(0, 0);
    RunIdle();
    const wxImage with = PictureOf(tools);
    testgui::SaveScreenshot(tools, "toolbar-spot-detection-gel");
    EXPECT_TRUE(Tool(cmd::kDetectSpots).enabled) << "a gel is selected";
    EXPECT_TRUE(Tool(cmd::kParameterWizard).enabled) << "one gel in one view";
    for (const int id : ids) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Tool(id).enabled, MenuItem(id).enabled) << "the tool follows its menu item";
        if (!Tool(id).enabled)
            continue;
        const double ink = InkOfTool(with, tools, id);
        ASSERT_GT(ink, 0) << "the tool's picture was not found";
        EXPECT_LT(inkDisabled[id], 0.7 * ink) << "the disabled tool looks as strong as the enabled one";
    }
}

// Regression: the colour notebook of the Border page was too narrow for its
// two tabs, and GTK scrolled "Background Color" out of view.
TEST_P(PlainWindowsGui, LabelPropertiesShowsBothColourTabs)
{
    ASSERT_NE(OpenBatchExperiment(), nullptr);
    bool borderShown = false;
    bool backgroundShown = false;
    wxRect shown;
    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& dialog) {
        auto& labels = dynamic_cast<LabelPropertiesDialog&>(dialog);
        labels.Pages()->SetSelection(1);
        testgui::Settle(dialog);
        borderShown = testgui::TabShown(*labels.ColourPages(), 0);
        backgroundShown = testgui::TabShown(*labels.ColourPages(), 1);
        shown = dialog.GetScreenRect();
        testgui::SaveScreenshot(dialog, "label-properties-border");
        labels.ColourPages()->SetSelection(1);
        testgui::Settle(dialog);
        testgui::SaveScreenshot(dialog, "label-properties-background");
        testgui::Click(*dialog.FindWindow(LabelPropertiesDialog::kCancel));
    }));
    ASSERT_TRUE(ChooseMenuItem(cmd::kLabelProperties)) << "View > Label Properties... is disabled";
    EXPECT_TRUE(borderShown);
    EXPECT_TRUE(backgroundShown) << "the \"Background Color\" tab is out of view";
    EXPECT_TRUE(wxRect(wxPoint(0, 0), wxSize(1280, 1024)).Contains(shown));
}

TQ_PROGRAM_ENGINES(PlainWindowsGui);

}  // namespace
}  // namespace programtest
