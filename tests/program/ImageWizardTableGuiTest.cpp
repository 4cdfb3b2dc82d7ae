// The image loading wizard's tables as a person uses them: the wizard opened
// with Edit > Image Loading Wizard... on the batch experiment (groups
// "control" and "treated"), the MFA gel files as its folder, clicks made with
// the X server's pointer into the cells and onto the buttons, and keys as GDK
// delivers them to the wizard.
//
// The profile starts with the patterns Cy2, Cy3 and Cy5 on the first three
// rows of page 2, the first two naming "control" and "treated" and Cy5 no
// group (the experiment has two).
#include "app/MainFrame.h"
#include "core/experiment/Experiment.h"
#include "gui/CommandIds.h"
#include "core/experiment/GelGroup.h"
#include "workspace/ExperimentFrame.h"

#include "tests/program/BatchExperiment.h"
#include "tests/program/GtkInput.h"
#include "tests/program/ProgramHarness.h"

#include <functional>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/wizard.h>

namespace programtest {
namespace {

// "tif" among the wizard's image types.
constexpr int kTiffType = 2;
constexpr unsigned kEscapeKey = 0xff1b;  // GDK_KEY_Escape
constexpr int kPatternColumn = 0;
constexpr int kGroupColumn = 1;
// The Cy5 row, whose group is empty at the start.
constexpr int kCy5Row = 2;

wxPoint CentreOf(wxWindow& window) { return window.GetScreenRect().GetPosition() + window.GetSize() / 2; }

// The screen point `dx` pixels right of the cell's left edge, halfway down.
wxPoint CellPoint(wxGrid& grid, int row, int column, int dx)
{
    const wxRect cell = grid.CellToRect(row, column);
    const wxPoint at = grid.CalcScrolledPosition(cell.GetPosition()) + wxPoint(dx, cell.height / 2);
    return grid.GetGridWindow()->ClientToScreen(at);
}

// The table of the page shown: the relations on page 2, the results on 3.
wxGrid& Table(wxWizard& wizard) { return *Descendant<wxGrid>(*wizard.GetCurrentPage()); }

// Clicks into the cell until its editor opens: a click selects a cell, a
// click into the selected cell opens its editor. The second click lands 20
// pixels beside the first, so that GDK does not take the two for a double
// click.
void OpenCellEditor(wxGrid& grid, int row, int column)
{
    gtkinput::ClickAt(CellPoint(grid, row, column, 30));
    if (!grid.IsCellEditControlShown())
        gtkinput::ClickAt(CellPoint(grid, row, column, 50));
    ASSERT_TRUE(grid.IsCellEditControlShown()) << "no editor after clicks into cell " << row << "," << column;
    EXPECT_EQ(grid.GetGridCursorRow(), row);
    EXPECT_EQ(grid.GetGridCursorCol(), column);
}

std::vector<std::string> Row(wxGrid& grid, int row)
{
    return {grid.GetCellValue(row, kPatternColumn).utf8_string(), grid.GetCellValue(row, kGroupColumn).utf8_string()};
}

// Back, Next (or Finish) and Cancel as a person sees them: shown with their
// labels, inside the wizard's window and not under the page.
void ExpectButtonsSeen(wxWizard& wizard, const std::string& nextLabel)
{
    // GTK sizes windows from its frame clock: what a cell editor's opening
    // changed shows once the wizard has settled.
    testgui::Settle(wizard);
    const wxRect client(wizard.ClientToScreen(wxPoint(0, 0)), wizard.GetClientSize());
    const wxRect page = wizard.GetCurrentPage()->GetScreenRect();
    const std::pair<int, std::string> buttons[] = {
        {wxID_BACKWARD, "< Back"}, {wxID_FORWARD, nextLabel}, {wxID_CANCEL, "Cancel"}};
    for (const auto& [id, label] : buttons) {
        SCOPED_TRACE(label);
        wxWindow* button = wizard.FindWindow(id);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->IsShownOnScreen());
        EXPECT_EQ(testgui::DisplayedText(*button), label);
        const wxRect at = button->GetScreenRect();
        EXPECT_TRUE(client.Contains(at)) << "the button lies outside the wizard's window";
        EXPECT_FALSE(page.Intersects(at)) << "the page covers the button";
    }
}

std::string Title(wxWizard& wizard) { return wizard.GetTitle().utf8_string(); }

// Clicks the wizard's button, and lets GTK size and show the page that
// follows (it does so from its frame clock, after the click's events): a
// click into a table not yet laid out would miss it.
void ClickButton(wxWizard& wizard, int id)
{
    gtkinput::ClickAt(CentreOf(*wizard.FindWindow(id)));
    testgui::Settle(wizard);
}

class ImageWizardTableGui : public ProgramGui {
protected:
    int GelCount()
    {
        int gels = 0;
        Experiment& experiment = Window()->GetExperiment();
        for (int g = 0; g < experiment.GetCount(); ++g)
            gels += experiment.Item(g)->GetCount();
        return gels;
    }

    // Edit > Image Loading Wizard... on the batch experiment at its first
    // step; `steps` runs
    // inside the wizard on page 2, reached with the MFA gel folder and the
    // TIFF type from page 1. A wizard that `steps` leaves open is cancelled.
    void RunWizard(const std::function<void(wxWizard&)>& steps)
    {
        ASSERT_TRUE(gtkinput::PointerAvailable()) << "the X server takes no synthetic pointer input (XTEST)";
        ASSERT_NE(OpenBatchExperiment(), nullptr);
        // Gels are added at the Experiment Building step.
        GoToStep(101);
        const std::string folder = MfaGelFolder().string();
        testgui::ExpectModal(testgui::RunModalThen([folder, steps](wxDialog& dialog) {
            auto& wizard = dynamic_cast<wxWizard&>(dialog);
            testgui::Settle(wizard);
            wxWizardPage* first = wizard.GetCurrentPage();
            Descendant<wxTextCtrl>(*first)->SetValue(wxString::FromUTF8(folder));
            Descendant<wxChoice>(*first)->SetSelection(kTiffType);
            ClickButton(wizard, wxID_FORWARD);
            if (Title(wizard) == "Image Loading Step 2 of 3")
                steps(wizard);
            else
                ADD_FAILURE() << "Next on page 1 showed \"" << Title(wizard) << "\"";
            if (wizard.IsModal())
                wizard.EndModal(wxID_CANCEL);
        }));
        ASSERT_TRUE(ChooseMenuItem(cmd::kImageLoadingWizard)) << "Edit > Image Loading Wizard... is disabled";
        RunIdle();
    }
};

TEST_P(ImageWizardTableGui, AfterAClickIntoTheTableBackNextAndCancelShowAndWorkOnPagesTwoAndThree)
{
    int gelsBefore = 0;
    bool finished = false;
    RunWizard([&](wxWizard& wizard) {
        wxGrid& table = Table(wizard);
        ASSERT_EQ(Row(table, kCy5Row), (std::vector<std::string>{"Cy5", ""}));
        // The Cy5 files go to "control": typed into the Group Name cell's
        // editor, which a click into the next row's pattern cell ends.
        OpenCellEditor(table, kCy5Row, kGroupColumn);
        gtkinput::TypeIn(wizard, "control");
        gtkinput::ClickAt(CellPoint(table, kCy5Row + 1, kPatternColumn, 30));
        EXPECT_FALSE(table.IsCellEditControlShown());
        EXPECT_EQ(Row(table, kCy5Row), (std::vector<std::string>{"Cy5", "control"}));
        testgui::SaveScreenshot(wizard, "image-loading-wizard-page2-after-cell-edit");
        ExpectButtonsSeen(wizard, "Next >");

        // Back and Next again: page 2 shows the entry as stored.
        ClickButton(wizard, wxID_BACKWARD);
        ASSERT_EQ(Title(wizard), "Image Loading Step 1 of 3");
        ExpectButtonsSeen(wizard, "Next >");
        ClickButton(wizard, wxID_FORWARD);
        ASSERT_EQ(Title(wizard), "Image Loading Step 2 of 3");
        wxGrid& again = Table(wizard);
        EXPECT_EQ(Row(again, kCy5Row), (std::vector<std::string>{"Cy5", "control"}));

        // A click into a cell, and on to page 3 with its editor open.
        OpenCellEditor(again, 0, kPatternColumn);
        ExpectButtonsSeen(wizard, "Next >");
        ClickButton(wizard, wxID_FORWARD);
        ASSERT_EQ(Title(wizard), "Image Loading Step 3 of 3");
        ExpectButtonsSeen(wizard, "Finish");
        wxGrid& results = Table(wizard);
        // Every file of the folder has a group now.
        EXPECT_NE(results.GetCellValue(3 * kMfaSets - 1, 0), "");
        EXPECT_EQ(results.GetCellValue(3 * kMfaSets, 0), "");

        // Back to page 2 and forward again, then Finish.
        ClickButton(wizard, wxID_BACKWARD);
        ASSERT_EQ(Title(wizard), "Image Loading Step 2 of 3");
        ExpectButtonsSeen(wizard, "Next >");
        ClickButton(wizard, wxID_FORWARD);
        ASSERT_EQ(Title(wizard), "Image Loading Step 3 of 3");
        gelsBefore = GelCount();
        ClickButton(wizard, wxID_FORWARD);
        finished = !wizard.IsModal();
    });
    EXPECT_TRUE(finished) << "Finish did not end the wizard";
    EXPECT_EQ(GelCount(), gelsBefore + 3 * kMfaSets) << "Finish did not load every checked file";
}

TEST_P(ImageWizardTableGui, EscInACellEditorEndsTheEditAndTheWizardKeepsItsEntries)
{
    struct EditRow {
        const char* name;
        int row;
        int column;
        const char* typed;
    };
    // A group that exists, so that a kept edit would stay unnoticed.
    const EditRow edits[] = {
        {"a new pattern", kCy5Row + 1, kPatternColumn, "gel01"},
        {"the Cy5 row's group", kCy5Row, kGroupColumn, "treated"},
    };
    int gelsBefore = 0;
    bool cancelled = false;
    RunWizard([&](wxWizard& wizard) {
        wxGrid& table = Table(wizard);
        std::vector<std::vector<std::string>> entries;
        for (int row = 0; row <= kCy5Row + 1; ++row)
            entries.push_back(Row(table, row));
        for (const EditRow& edit : edits) {
            SCOPED_TRACE(edit.name);
            OpenCellEditor(table, edit.row, edit.column);
            gtkinput::TypeIn(wizard, edit.typed);
            gtkinput::PressKeyIn(wizard, kEscapeKey);
            gtkinput::DeliverQueuedEvents();
            ASSERT_TRUE(wizard.IsModal()) << "Esc in the cell editor closed the wizard";
            EXPECT_EQ(Title(wizard), "Image Loading Step 2 of 3");
            EXPECT_FALSE(table.IsCellEditControlShown()) << "Esc left the cell editor open";
            for (int row = 0; row <= kCy5Row + 1; ++row)
                EXPECT_EQ(Row(table, row), entries[static_cast<std::size_t>(row)]) << "row " << row;
            ExpectButtonsSeen(wizard, "Next >");
        }
        // With no editor open, Esc is the wizard's Cancel.
        gelsBefore = GelCount();
        gtkinput::PressKeyIn(wizard, kEscapeKey);
        gtkinput::DeliverQueuedEvents();
        cancelled = !wizard.IsModal();
    });
    EXPECT_TRUE(cancelled) << "Esc outside a cell editor did not cancel the wizard";
    EXPECT_EQ(GelCount(), gelsBefore);
}

TQ_PROGRAM_ENGINES(ImageWizardTableGui);

}  // namespace
}  // namespace programtest
