// The image loading wizard on a stored experiment: a temporary tree with the
// real plasma gel in two subfolders (one name in upper case) and generated
// TIFF gels, driven page by page with the wizard's own buttons.
#include "workspace/ImageLoadingWizard.h"

#include "core/base/Image16.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ExperimentPanel.h"
#include "workspace/ZoomViewPanel.h"
#include "tests/support/ExperimentGuiFixture.h"
#include "tests/support/ProgramAnalysisServices.h"
#include "tests/support/GelTiff.h"
#include "tests/support/SyntheticGel.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/mdi.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wizard.h>

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// The path is relative to the working directory. Started from a place without this file, the tests
// are skipped, not failed.
const fs::path kPlasmaGel = "../shared/data/gels/plasma-2de-gray.png";

// The image files all lie in subfolders and none in root_ itself, so what a test finds there
// depends on the search going into subfolders. A test that needs files at the top adds its own.
class ImageLoadingWizardGui : public ExperimentGuiFixture {
protected:
    void SetUp() override
    {
        ExperimentGuiFixture::SetUp();
        // A fatal failure or a skip in the base SetUp ends only that function. Without this check
        // the code below would go on with a scratch folder that may not exist.
        if (HasFatalFailure() || IsSkipped())
            return;
        if (!fs::exists(kPlasmaGel))
            GTEST_SKIP() << kPlasmaGel << " is missing (the shared gel scans)";
        root_ = scratch_->Dir() / "scans";
        fs::create_directories(root_ / "first");
        // The capital S matters: in byte order it sorts before "first", and the expected file
        // lists rely on that.
        fs::create_directories(root_ / "Second");
        fs::copy_file(kPlasmaGel, root_ / "first" / "plasma_Cy2.png");
        fs::copy_file(kPlasmaGel, root_ / "Second" / "PLASMA_CY2.PNG");
        synthgel::GelSpec spec;
        spec.rows = 64;
        spec.columns = 48;
        // A fixed seed gives the same spots on each run. Both TIFFs are rendered from this one
        // spec, so they differ in name and not in content.
        spec.seed = 3;
        spec.spots = synthgel::RandomSpots(5, spec.rows, spec.columns, 3);
        for (const char* name : {"gel01_Cy3.tif", "gel02_Cy5.tif"}) {
            // The stream closes at the end of each round, so the file is complete on disk before a
            // wizard looks for it.
            std::ofstream out(root_ / "Second" / name, std::ios::binary);
            out << synthgel::TiffBytes(synthgel::Render(spec).image);
        }
    }

    Experiment& WithGroups(const std::string& name, int groups)
    {
        Experiment& experiment = Create(name);
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns a reference.
        for (int g = 0; g < groups; ++g)
            EXPECT_NE(experiment.CreateGroup(), nullptr);
        return experiment;
    }

    // Presses the forward button, which is "Finish" on the last page. The pending events are
    // handled before returning, so the caller sees the page after the change.
    static void Next(ImageLoadingWizard& wizard)
    {
        testgui::Click(*wizard.Window()->FindWindow(wxID_FORWARD));
        testgui::ProcessPendingEvents();
    }

    // Joins the three columns of each filled row. The grid may have more rows than there are
    // results, so reading stops at the first row with an empty first cell.
    static Strings ResultRows(const ImageLoadingWizard& wizard)
    {
        Strings rows;
        wxGrid& grid = *wizard.ResultTable();
        for (int r = 0; r < grid.GetNumberRows() && !grid.GetCellValue(r, 0).empty(); ++r)
            rows.push_back((grid.GetCellValue(r, 0) + " | " + grid.GetCellValue(r, 1) + " | " +
                            grid.GetCellValue(r, 2))
                               .utf8_string());
        return rows;
    }

    // The texts of the shown static texts of a page.
    static Strings ShownTexts(wxWindow& page)
    {
        Strings texts;
        // Looks at direct children only and leaves out hidden texts, so a notice that exists but
        // is not shown does not count.
        for (wxWindow* child : page.GetChildren())
            if (auto* text = dynamic_cast<wxStaticText*>(child); text != nullptr && text->IsShown())
                texts.push_back(text->GetLabel().utf8_string());
        return texts;
    }

    static bool AnyContains(const Strings& texts, const std::string& part)
    {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& text) { return text.find(part) != std::string::npos; });
    }

    // Types `text` into a cell's editor and ends the edit with Return, as a
    // user does.
    static void TypeIntoCell(wxGrid& grid, int row, int col, const wxString& text)
    {
        // The edit control opens on the grid's current cell, so the cursor has to be moved there
        // first.
        grid.SetGridCursor(row, col);
        grid.EnableCellEditControl();
        // A failure here leaves only this helper. The calling test goes on and fails at its own
        // checks.
        ASSERT_TRUE(grid.IsCellEditControlShown());
        wxGridCellEditor* editor = grid.GetCellEditor(row, col);
        // The kind of control depends on the cell's editor: a plain text field or a combo box. The
        // text is set in whichever is there, and another kind would leave the cell as it was.
        if (auto* field = dynamic_cast<wxTextCtrl*>(editor->GetControl()))
            field->SetValue(text);
        else if (auto* combo = dynamic_cast<wxComboBox*>(editor->GetControl()))
            combo->SetValue(text);
        // GetCellEditor hands out a counted reference, which the caller has to give back.
        editor->DecRef();
        grid.DisableCellEditControl();  // what Return does
        testgui::ProcessPendingEvents();
    }

    // The wizard's Back, Next and Cancel buttons lie inside its window, and
    // the window inside the screen.
    static void ExpectButtonsReachable(wxWindow& wizard)
    {
        // Takes the first display without its task bar or menu bar, so the check expects the
        // wizard to open on that display.
        const wxRect display = wxDisplay(0u).GetClientArea();
        const wxRect window = wizard.GetScreenRect();
        EXPECT_TRUE(display.Contains(window)) << "wizard " << window.width << "x" << window.height << " at "
                                              << window.x << "," << window.y;
        for (int id : {wxID_BACKWARD, wxID_FORWARD, wxID_CANCEL}) {
            wxWindow* button = wizard.FindWindow(id);
            ASSERT_NE(button, nullptr);
            // Both rectangles are in screen coordinates. A button's own position is relative to
            // its parent and could not be compared with the window.
            const wxRect at = button->GetScreenRect();
            EXPECT_TRUE(window.Contains(at)) << "button " << id << " at " << at.x << "," << at.y << " outside "
                                             << window.x << "," << window.y << " " << window.width << "x"
                                             << window.height;
        }
    }

    // The first window of type T below `window`, depth first.
    template <typename T>
    static T* Descendant(wxWindow& window)
    {
        // A child is tested before its own children and before its later siblings, so the order in
        // which a page creates its controls decides which one is found. `window` itself is not
        // tested.
        for (wxWindow* child : window.GetChildren()) {
            if (auto* found = dynamic_cast<T*>(child))
                return found;
            if (T* found = Descendant<T>(*child))
                return found;
        }
        return nullptr;
    }

    fs::path root_;
};

TEST_P(ImageLoadingWizardGui, FindsThePngsOnceByNameAndGivesTheRowsOfItsPatterns)
{
    Experiment& experiment = WithGroups("wizard", 2);
    const std::string first = experiment.Item(0)->Name();
    const std::string second = experiment.Item(1)->Name();
    ImageLoadingWizard wizard(experiment);
    // Nothing runs yet. The steps are registered here and carried out while wizard.Run below shows
    // its window, so checks on the results have to come after Run.
    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog&) {
        EXPECT_EQ(wizard.Window()->GetTitle(), "Image Loading Step 1 of 3");
        EXPECT_EQ(wizard.ProfileBox()->GetValue(), "Default");
        wizard.FolderField()->SetValue(wxString::FromUTF8(root_.string()));
        // Entry 4 selects the PNG files. The index itself is stored with the profile and read back
        // as "4" further down.
        wizard.TypeChoice()->SetSelection(4);
        wizard.SubfoldersBox()->SetValue(true);
        testgui::SaveScreenshot(*wizard.Window(), "image-wizard-page1");
        Next(wizard);

        EXPECT_EQ(wizard.Window()->GetTitle(), "Image Loading Step 2 of 3");
        wxCheckListBox& files = *wizard.FileList();
        ASSERT_EQ(files.GetCount(), 2u);
        // "Second" comes before "first" in byte order, so the upper-case copy is the first of the
        // two equal names and the one that stays checked.
        EXPECT_EQ(files.GetString(0), "Second/PLASMA_CY2.PNG");
        EXPECT_EQ(files.GetString(1), "first/plasma_Cy2.png");
        EXPECT_TRUE(files.IsChecked(0));
        EXPECT_FALSE(files.IsChecked(1)) << "the same name found twice is checked once";
        // The default relations: Cy2 and Cy3 to the two groups, Cy5 to none.
        wxGrid& table = *wizard.RelationTable();
        EXPECT_EQ(table.GetCellValue(0, 0), "Cy2");
        EXPECT_EQ(table.GetCellValue(0, 1), wxString::FromUTF8(first));
        EXPECT_EQ(table.GetCellValue(2, 0), "Cy5");
        EXPECT_EQ(table.GetCellValue(2, 1), "");
        // The three default relations fill rows 0 to 2, so row 3 is the first free one.
        table.SetCellValue(3, 0, "plasma");
        table.SetCellValue(3, 1, wxString::FromUTF8(second));
        table.SetCellValue(1, 0, "");  // Cy3 cleared: the rows close up
        // SetCellValue does not raise the event of a user's edit, so the gap is closed by an
        // explicit call. The rows then read Cy2, Cy5, plasma.
        wizard.CloseTableGaps();
        EXPECT_EQ(table.GetCellValue(1, 0), "Cy5");
        EXPECT_EQ(table.GetCellValue(2, 0), "plasma");
        testgui::SaveScreenshot(*wizard.Window(), "image-wizard-page2");
        Next(wizard);

        EXPECT_EQ(wizard.Window()->GetTitle(), "Image Loading Step 3 of 3");
        // The one checked file fits both Cy2 and plasma, as case does not matter in the match, yet
        // it gives one row. Cy2 belongs to the first group and plasma to the second, so the group
        // shown tells which pattern won.
        EXPECT_EQ(ResultRows(wizard), (Strings{"Second/PLASMA_CY2.PNG | Second/PLASMA_CY2.PNG | " + first}))
            << "Cy2 comes before plasma in byte order";
        testgui::SaveScreenshot(*wizard.Window(), "image-wizard-page3");
        Next(wizard);  // Finish
    }));
    EXPECT_TRUE(wizard.Run(frame_));
    EXPECT_EQ(wizard.ImageFolder(), root_.string());
    ASSERT_EQ(wizard.Results().size(), 1u);
    EXPECT_EQ(wizard.Results()[0].groupIndex, 0);

    // The fallback text makes a key that was not written distinguishable from one that was written
    // empty.
    const auto value = [&](const std::string& key) { return config_.ReadString(key, "<missing>"); };
    EXPECT_EQ(value("IMGWIZ_IMAGEFOLDER{Default}"), root_.string());
    EXPECT_EQ(value("IMGWIZ_IMAGETYPE{Default}"), "4");
    // The checked subfolder box is stored as a depth of -1.
    EXPECT_EQ(value("IMGWIZ_RECURSION_DEPTH{Default}"), "-1");
    // Three patterns are left in the table, but Cy5 names no group and is not stored. So plasma
    // gets number 1 although it stands in row 2.
    EXPECT_EQ(value("IMGWIZ_GRPPATTERNRELCOUNT{Default}"), "2");
    // A single opening brace separates pattern and group name, and nothing follows the name.
    EXPECT_EQ(value("IMGWIZ_GRPPATTERNRELATION{Default}0"), "Cy2{" + first);
    EXPECT_EQ(value("IMGWIZ_GRPPATTERNRELATION{Default}1"), "plasma{" + second);
    EXPECT_EQ(value("IMGWIZ_MFAIPSGROUP{Default}"), first);
    EXPECT_TRUE(config_.Has("MFAWIZARD_PROFILES/Default"));
}

TEST_P(ImageLoadingWizardGui, GeneratedTiffsGoToTheirGroupsUnderANewProfile)
{
    Experiment& experiment = WithGroups("tiffs", 2);
    const std::string second = experiment.Item(1)->Name();
    ImageLoadingWizard wizard(experiment);
    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog&) {
        // The name is typed and not in the list. The settings are then stored under it, and it
        // becomes the default profile.
        wizard.ProfileBox()->SetValue("Tiff scans");
        wizard.FolderField()->SetValue(wxString::FromUTF8(root_.string()));
        wizard.TypeChoice()->SetSelection(2);
        wizard.SubfoldersBox()->SetValue(true);
        Next(wizard);
        // The type filter leaves the two PNGs out, so the count is that of the generated files.
        ASSERT_EQ(wizard.FileList()->GetCount(), 2u);
        Next(wizard);
        // Cy3 and Cy5 of the defaults; Cy5 names no group and forms no relation.
        EXPECT_EQ(ResultRows(wizard), (Strings{"Second/gel01_Cy3.tif | Second/gel01_Cy3.tif | " + second}));
        Next(wizard);
    }));
    EXPECT_TRUE(wizard.Run(frame_));
    EXPECT_EQ(config_.ReadString("IMGWIZ_DEFAULT_PROFILE", ""), "Tiff scans");
    EXPECT_TRUE(config_.Has("MFAWIZARD_PROFILES/Tiff scans"));
    EXPECT_EQ(config_.ReadString("IMGWIZ_IMAGETYPE{Tiff scans}", ""), "2");
}

TEST_P(ImageLoadingWizardGui, AnMfaExperimentStaysOnPage2UntilARowSaysIps)
{
    // Three groups give each of the three default patterns a group. With two groups Cy5 would have
    // none and its file would drop out of the results.
    Experiment& experiment = WithGroups("triplets", 3);
    // Set before the wizard is made, because the mode decides whether the relation table has its
    // third column.
    experiment.SetMfaMode(true);
    ImageLoadingWizard wizard(experiment);
    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& dialog) {
        wizard.FolderField()->SetValue(wxString::FromUTF8(root_.string()));
        // The subfolder box is left as it is, yet the files below "Second" are found further down,
        // so a new profile searches subfolders by default.
        wizard.TypeChoice()->SetSelection(2);
        Next(wizard);
        wxGrid& table = *wizard.RelationTable();
        ASSERT_EQ(table.GetNumberCols(), 3);
        EXPECT_EQ(table.GetColLabelValue(2), "IPS");
        // The pattern takes "gel" and the digits after it, so "gel01_Cy3.tif" gives the gel id
        // "gel01".
        EXPECT_EQ(wizard.GelIdField()->GetValue(), "gel[[:digit:]]*");
        EXPECT_EQ(table.GetCellValue(0, 2), "No");
        Next(wizard);
        EXPECT_EQ(wizard.Window()->GetTitle(), "Image Loading Step 2 of 3") << "no IPS group yet";
        EXPECT_TRUE(wizard.IpsWarning()->IsShown());
        // One marked row is enough to go on, even though this one, Cy2, matches neither of the
        // TIFFs.
        table.SetCellValue(0, 2, "Yes");
        Next(wizard);
        EXPECT_EQ(wizard.Window()->GetTitle(), "Image Loading Step 3 of 3");
        // gel01_Cy3 and gel02_Cy5: gel ids from the pattern, one MFA set each.
        EXPECT_EQ(ResultRows(wizard).size(), 2u);
        dialog.EndModal(wxID_CANCEL);
    }));
    EXPECT_FALSE(wizard.Run(frame_)) << "Cancel imports nothing";
    // The results of page 3 are still there after Cancel. Only the return value of Run tells a
    // caller whether to import them.
    ASSERT_EQ(wizard.Results().size(), 2u);
    EXPECT_EQ(wizard.Results()[0].gelId, "gel01");
    EXPECT_EQ(wizard.Results()[1].gelId, "gel02");
    // The two gel ids differ, so the files fall into different sets with consecutive numbers. The
    // first number itself is left open.
    EXPECT_EQ(wizard.Results()[1].mfaIndex, wizard.Results()[0].mfaIndex + 1);
}

// "Image Loading Wizard..." in the experiment window: the files of the
// wizard become gels of their groups in one ADD_MFA_GELS operation, in a
// standard experiment as in an MFA one, where the gels keep the wizard's
// MFA sets.
TEST_P(ImageLoadingWizardGui, TheWizardsFilesBecomeGelsInOneAddMfaGelsOperation)
{
    const ProgramAnalysisServices analysis;
    auto* parent = new wxMDIParentFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(1000, 740));
    parent->Show();
    struct Row {
        const char* name;
        bool mfa;
        std::size_t gels;  // the generated TIFFs (Cy3, Cy5) that match a pattern with a group
    };
    const Row rows[] = {{"standard", false, 2}, {"MFA", true, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // With three groups Cy3 goes to the second and Cy5 to the third, which accounts for the
        // two gels expected in each row.
        Experiment& experiment = WithGroups(row.name, 3);
        experiment.SetMfaMode(row.mfa);
        auto* frame = new ExperimentFrame(parent, core_, experiment);
        testgui::ProcessPendingEvents();
        // Both rows work on the same database, so the operations are compared with the counts from
        // before the import and not with fixed numbers.
        const std::size_t mfaOperations = OperationsOfType("ADD_MFA_GELS").size();
        const std::size_t gelOperations = OperationsOfType("ADD_GEL").size();
        testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& dialog) {
            // The experiment window creates this wizard itself, so the test has no
            // ImageLoadingWizard object to ask and finds the controls by their type.
            auto& wizard = dynamic_cast<wxWizard&>(dialog);
            const auto next = [&] {
                testgui::Click(*wizard.FindWindow(wxID_FORWARD));
                testgui::ProcessPendingEvents();
            };
            wxWizardPage* page = wizard.GetCurrentPage();
            ASSERT_NE(page, nullptr);
            // Relies on the order of the controls on page 1: the first text field is the folder,
            // the first choice the file type and the first check box the subfolders. A new control
            // of the same type placed before one of them would be set instead.
            Descendant<wxTextCtrl>(*page)->SetValue(wxString::FromUTF8(root_.string()));
            Descendant<wxChoice>(*page)->SetSelection(2);
            Descendant<wxCheckBox>(*page)->SetValue(true);
            next();
            // In MFA mode page 2 does not let go before a row is marked, and the steps after it
            // would never reach Finish.
            if (row.mfa)
                Descendant<wxGrid>(*wizard.GetCurrentPage())->SetCellValue(0, 2, "Yes");
            next();
            next();  // Finish
        }));
        // Returns only after the wizard has closed. The steps registered above run inside this
        // call.
        frame->GetZoomView()->GetExperimentPanel().AddGels();
        EXPECT_EQ(OperationsOfType("ADD_MFA_GELS").size(), mfaOperations + 1);
        // The gels must not also be logged one by one: both files belong to the single operation
        // counted above.
        EXPECT_EQ(OperationsOfType("ADD_GEL").size(), gelOperations);
        std::vector<Gel*> added;
        for (int g = 0; g < experiment.GetCount(); ++g) {
            for (int i = 0; i < experiment.Item(g)->GetCount(); ++i)
                added.push_back(experiment.Item(g)->Item(i));
        }
        ASSERT_EQ(added.size(), row.gels);
        for (Gel* gel : added)
            EXPECT_EQ(gel->GetMfaIndex() > 0, row.mfa) << gel->GetName();
        // The window goes before the next row opens its own, and handling the pending events lets
        // wxWidgets finish the removal.
        frame->Destroy();
        testgui::ProcessPendingEvents();
    }
}

TEST_P(ImageLoadingWizardGui, RemovingTheLastOfThreeProfilesLoadsTheNewLastAndTheOnlyOneStays)
{
    // A profile exists through its key: the name is the part after the slash. Only B gets a
    // setting of its own, which shows later whether its values were loaded.
    for (const char* name : {"A", "B", "C"})
        config_.WriteString(std::string("MFAWIZARD_PROFILES/") + name, "");
    config_.WriteString("IMGWIZ_DEFAULT_PROFILE", "C");
    config_.WriteString("IMGWIZ_IMAGEFOLDER{B}", "/scans/b");
    Experiment& experiment = WithGroups("profiles", 1);
    ImageLoadingWizard wizard(experiment);
    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& dialog) {
        wxComboBox& profiles = *wizard.ProfileBox();
        EXPECT_EQ(profiles.GetValue(), "C");
        wizard.RemoveProfile();
        EXPECT_EQ(profiles.GetValue(), "B");
        EXPECT_EQ(wizard.FolderField()->GetValue(), "/scans/b") << "B's settings are loaded";
        wizard.RemoveProfile();
        EXPECT_EQ(profiles.GetValue(), "A");
        wizard.RemoveProfile();
        // Two of the three profiles are gone by now, so this third removal meets the last one and
        // must leave it alone.
        EXPECT_EQ(profiles.GetCount(), 1u) << "the only profile stays";
        // A name that is not in the list removes nothing and selects the first.
        profiles.SetValue("typed");
        wizard.RemoveProfile();
        EXPECT_EQ(profiles.GetValue(), "A");
        dialog.EndModal(wxID_CANCEL);
    }));
    // Removing a profile takes effect at once. Cancel stops the import but does not bring B back,
    // as the next checks show.
    EXPECT_FALSE(wizard.Run(frame_));
    EXPECT_FALSE(config_.Has("MFAWIZARD_PROFILES/B"));
    EXPECT_EQ(config_.ReadString("IMGWIZ_DEFAULT_PROFILE", ""), "A");
    EXPECT_EQ(config_.ReadString("IMGWIZ_IMAGEFOLDER{B}", ""), "/scans/b") << "a removed profile's keys stay";
}

// Regression: the relation table of 256 rows sized the page to all its rows,
// and an edited cell grew the page until Back, Next and Cancel left the
// window for good.
TEST_P(ImageLoadingWizardGui, ThePatternTableScrollsInsideThePageAndTheButtonsStayAfterAnEdit)
{
    Experiment& experiment = WithGroups("layout", 2);
    ImageLoadingWizard wizard(experiment);
    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& dialog) {
        wizard.FolderField()->SetValue(wxString::FromUTF8(root_.string()));
        wizard.TypeChoice()->SetSelection(2);
        wizard.SubfoldersBox()->SetValue(true);
        Next(wizard);
        // Lets the layout come to rest before measuring. The size is taken on page 2, so that a
        // later difference can only come from the edit.
        testgui::Settle(dialog);
        ExpectButtonsReachable(dialog);
        const wxSize before = dialog.GetSize();
        wxGrid& table = *wizard.RelationTable();
        // Goes through the real cell editor, because writing the value directly into the cell
        // would not exercise the editing that made the page grow.
        TypeIntoCell(table, 3, 0, "^A");
        testgui::Settle(dialog);
        EXPECT_EQ(table.GetCellValue(3, 0), "^A");
        EXPECT_EQ(dialog.GetSize(), before) << "an edit does not resize the wizard";
        ExpectButtonsReachable(dialog);
        EXPECT_LE(dialog.GetSize().y, 640) << "the page keeps about the size it was made with";
        // At 20 pixels a row, 256 rows would need 5120 pixels. A smaller visible area means that
        // the grid scrolls.
        EXPECT_LT(table.GetClientSize().y, ImageLoadingWizard::kRelationRows * 20)
            << "the table shows some rows and scrolls to the others";
        testgui::SaveScreenshot(dialog, "image-wizard-page2-edited");
        dialog.EndModal(wxID_CANCEL);
    }));
    EXPECT_FALSE(wizard.Run(frame_));
}

// Regression: with the default patterns Cy2, Cy3 and Cy5 an ordinary set of
// file names matched nothing, page 3 stayed empty and Finish loaded nothing
// without a word.
TEST_P(ImageLoadingWizardGui, WhenNoFileMatchesPage3SaysSoAndFinishWaitsForAMatch)
{
    Experiment& experiment = WithGroups("no match", 2);
    const std::string first = experiment.Item(0)->Name();
    // These files lie in root_ itself and not in a subfolder. Their content is no image, as the
    // wizard's pages work with the names alone.
    for (const char* name : {"A1_plasma.tif", "B1_plasma.tif"}) {
        std::ofstream out(root_ / name, std::ios::binary);
        out << "not read by the wizard";
    }
    ImageLoadingWizard wizard(experiment);
    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& dialog) {
        wizard.FolderField()->SetValue(wxString::FromUTF8(root_.string()));
        wizard.TypeChoice()->SetSelection(2);
        // Has to be off: with subfolders, "gel01_Cy3.tif" would match a default pattern and page 3
        // would not be empty.
        wizard.SubfoldersBox()->SetValue(false);
        Next(wizard);
        ASSERT_EQ(wizard.FileList()->GetCount(), 2u);
        Next(wizard);
        EXPECT_EQ(wizard.Window()->GetTitle(), "Image Loading Step 3 of 3");
        EXPECT_TRUE(ResultRows(wizard).empty());
        EXPECT_TRUE(AnyContains(ShownTexts(*wizard.Page(3)), "No checked file matches"))
            << "page 3 says why it is empty";
        // On the last page this button is "Finish". Back has to stay usable, as it is the way to
        // correct the patterns.
        EXPECT_FALSE(dialog.FindWindow(wxID_FORWARD)->IsEnabled()) << "Finish would load nothing";
        testgui::SaveScreenshot(dialog, "image-wizard-page3-no-match");

        testgui::Click(*dialog.FindWindow(wxID_BACKWARD));
        testgui::ProcessPendingEvents();
        // Replaces Cy2 in the first row and keeps its group. The anchor matches "A1_plasma.tif"
        // but not "B1_plasma.tif", so one row is expected.
        TypeIntoCell(*wizard.RelationTable(), 0, 0, "^A");
        Next(wizard);
        EXPECT_EQ(ResultRows(wizard), (Strings{"A1_plasma.tif | A1_plasma.tif | " + first}));
        // The notice has to disappear again when the page is filled anew, and Finish becomes
        // available with it.
        EXPECT_FALSE(AnyContains(ShownTexts(*wizard.Page(3)), "No checked file matches"));
        EXPECT_TRUE(dialog.FindWindow(wxID_FORWARD)->IsEnabled());
        Next(wizard);  // Finish
    }));
    EXPECT_TRUE(wizard.Run(frame_));
    ASSERT_EQ(wizard.Results().size(), 1u);
}

// Regression: a group name typed into a "Group Name" cell turned into the
// first group without a word. Relations name groups of the experiment only.
TEST_P(ImageLoadingWizardGui, ATypedGroupNameThatIsNoGroupIsRefusedWithAMessage)
{
    Experiment& experiment = WithGroups("typed group", 2);
    const std::string second = experiment.Item(1)->Name();
    ImageLoadingWizard wizard(experiment);
    std::string seen;
    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& dialog) {
        wizard.FolderField()->SetValue(wxString::FromUTF8(root_.string()));
        wizard.TypeChoice()->SetSelection(2);
        Next(wizard);
        wxGrid& table = *wizard.RelationTable();
        // The answer has to be prepared before the edit, because the message is modal and would
        // hold up the test. Its text ends up in `seen`, which is declared outside so that it
        // outlives these steps.
        testgui::AnswerNextModal(wxID_OK, &seen);
        TypeIntoCell(table, 3, 0, "^A");
        TypeIntoCell(table, 3, 1, "Control");
        testgui::ProcessPendingEvents();
        // The message has to quote the name as it was typed. The second check looks for a fragment
        // only, so the wording around it may change.
        EXPECT_NE(seen.find("\"Control\""), std::string::npos) << seen;
        EXPECT_NE(seen.find("exist"), std::string::npos) << seen;
        EXPECT_NE(table.GetCellValue(3, 1), experiment.Item(0)->Name()) << "no silent first group";
        // The cell was empty before the edit, and a refused name leaves it empty, so the row names
        // no group.
        EXPECT_EQ(table.GetCellValue(3, 1), "");
        // An existing group's name, typed in another case, is taken.
        TypeIntoCell(table, 3, 1, wxString::FromUTF8(second).Upper());
        // The comparison ignores case, so it holds whether the cell keeps the typed capitals or
        // takes over the group's own spelling.
        EXPECT_TRUE(table.GetCellValue(3, 1).IsSameAs(wxString::FromUTF8(second), false));
        dialog.EndModal(wxID_CANCEL);
    }));
    EXPECT_FALSE(wizard.Run(frame_));
}

TEST_P(ImageLoadingWizardGui, AnExperimentWithoutGroupsSaysOnPage2ThatGroupsComeFirst)
{
    Experiment& experiment = WithGroups("no groups", 0);
    ImageLoadingWizard wizard(experiment);
    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& dialog) {
        wizard.FolderField()->SetValue(wxString::FromUTF8(root_.string()));
        wizard.TypeChoice()->SetSelection(2);
        Next(wizard);
        // Pages are counted from 1, as in the titles. The wizard still opens page 2 without
        // groups, so the notice is shown where the relations would be entered.
        EXPECT_TRUE(AnyContains(ShownTexts(*wizard.Page(2)), "no groups")) << "page 2 says what is missing";
        testgui::SaveScreenshot(dialog, "image-wizard-page2-no-groups");
        dialog.EndModal(wxID_CANCEL);
    }));
    EXPECT_FALSE(wizard.Run(frame_));
}

INSTANTIATE_TEST_SUITE_P(SQLite, ImageLoadingWizardGui, ::testing::Values(dbtest::Engine::SQLite),
                         dbtest::EngineParamName());

}  // namespace
