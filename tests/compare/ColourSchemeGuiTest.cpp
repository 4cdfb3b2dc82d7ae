/*
 * Drives the shared colour scheme dialog through its bar, buttons and files, and checks the tables
 * it edits. Two global tables matter: edits and loaded files change the working table at once,
 * while the committed table changes when a scheme is made the default. Views in the same set are
 * redrawn after an edit. The fixture replaces the global config store and restores the committed
 * state, since the tests would otherwise influence each other.
 */
#include "analysis/GelImageAnalysisServices.h"
#include "compare/ColourBarCtrl.h"
#include "compare/ColourPickerPanel.h"
#include "compare/ColourSchemeDialog.h"
#include "core/base/ConfigStore.h"
#include "core/base/MapConfigStore.h"
#include "core/gel/Gel.h"
#include "core/gel/GelImageSource.h"
#include "core/image/ColourSchemeFile.h"
#include "core/image/ColourTables.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestEnv.h"
#include "viewer/ImageView.h"
#include "viewer/ViewSet.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/sizer.h>

namespace fs = std::filesystem;

namespace {

// Relative to the working directory of the test process; the test that needs the picture is
// skipped when it is not found there.
const char* kPlasmaGel = "../shared/data/gels/plasma-2de-gray.png";

// An image view that counts how often it was drawn again.
class CountingView : public ImageView {
public:
    using ImageView::ImageView;
    void Redraw() override
    {
        ++redraws;
        ImageView::Redraw();
    }
    int redraws = 0;
};

class ColourSchemeGui : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The call returns the store that was active, which teardown has to put back because this
        // one is a member and ends with the fixture.
        previousStore = SetConfigStore(&config);
        savedCommitted = CommittedColourTable();
        savedIndices = CommittedSeparatorIndices();
        ResetWorkingColourTable();
    }

    void TearDown() override
    {
        // The windows go first, while the store and the tables they work with are still in place.
        testgui::DestroyTopLevelWindows();
        // The accessor returns a reference to the global table, so this assignment overwrites
        // whatever a test committed.
        CommittedColourTable() = savedCommitted;
        CommittedSeparatorIndices() = savedIndices;
        ResetWorkingColourTable();
        SetConfigStore(previousStore);
        GuiTest::TearDown();
    }

    ColourSchemeDialog& Open(ImageView* view = nullptr)
    {
        // Keeps the pointer for DoubleClickBar, so a test has to call Open before it touches the
        // bar.
        dialog = ColourSchemeDialog::ShowShared(nullptr, view);
        testgui::ProcessPendingEvents();
        return *dialog;
    }

    void DoubleClickBar(int x)
    {
        // A double click on the bar inserts a separator at x; the release ends the gesture so that
        // the next press starts afresh.
        testgui::SendMouse(*dialog->GetBar(), wxEVT_LEFT_DCLICK, x, 50);
        testgui::SendMouse(*dialog->GetBar(), wxEVT_LEFT_UP, x, 50);
    }

    MapConfigStore config;
    ConfigStore* previousStore = nullptr;
    ColourTableEntries savedCommitted{};
    std::vector<int> savedIndices;
    ViewSet views;
    ColourSchemeDialog* dialog = nullptr;
    testenv::TempDir dir;
};

TEST_F(ColourSchemeGui, TheDialogStartsWithTheBuiltInSchemeOnItsBar)
{
    ColourSchemeDialog& d = Open();
    const ColourSeparatorList& separators = d.GetBar()->Separators();
    // The last separator stands at 570, a little inside the 576 pixels of the bar.
    const int positions[] = {0, 32, 63, 95, 127, 258, 391, 479, 570};
    ASSERT_EQ(separators.size(), std::size(positions));
    for (std::size_t i = 0; i < separators.size(); ++i)
        EXPECT_EQ(separators[i]->position, positions[i]) << i;
    EXPECT_EQ(d.GetChoice()->GetString(0), "Default");
    EXPECT_EQ(d.GetBar()->GetSize().x, 576);
    EXPECT_EQ(WorkingColourTable().entries, CommittedColourTable());
    testgui::SaveScreenshot(d, "colourscheme-default");
}

TEST_F(ColourSchemeGui, EditSaveLoadAndMakeDefault)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "view");
    // The view joins the fixture's set, so an edit in the dialog reaches it through that set.
    auto* counting = new CountingView(frame, wxID_ANY, &views);
    ColourSchemeDialog& d = Open(counting);
    ColourBarCtrl& bar = *d.GetBar();
    // A separator between 258 and 391 takes the gradient's colour there.
    DoubleClickBar(300);
    ASSERT_EQ(bar.Separators().size(), 10u);
    EXPECT_EQ(bar.Separators()[6]->position, 300);
    EXPECT_GT(counting->redraws, 0) << "the views of the set are drawn again";
    // Picking the segment left of it and a pure red colours it.
    testgui::SendMouse(bar, wxEVT_LEFT_DOWN, 270, 50);
    testgui::SendMouse(bar, wxEVT_LEFT_UP, 270, 50);
    // The press at 270 falls between the separators at 258 and 300. The bar names a segment by its
    // left separator, here number 5.
    ASSERT_EQ(bar.SelectedLeft(), bar.Separators()[5].get());
    bar.SetColour(PackColour(255, 0, 0), true);
    // The table holds four entries per pixel of the bar, so the segment that begins at 258 begins
    // at entry 258 * 4 = 1032.
    EXPECT_EQ(WorkingColourTable().entries[1032], 0xFF0000u);
    EXPECT_TRUE(d.IsModified());
    testgui::SaveScreenshot(d, "colourscheme-edited");

    // "Save" asks for a file; the file is then written as chosen.
    testgui::ExpectModal([](wxDialog& dialog) {
        auto& files = dynamic_cast<wxFileDialog&>(dialog);
        EXPECT_EQ(files.GetMessage(), "Save color scheme...");
        EXPECT_EQ(files.GetWildcard(), "Tessarune Color Scheme (*.tqc)|*.tqc");
        EXPECT_TRUE(files.HasFlag(wxFD_OVERWRITE_PROMPT));
        // Cancelling means the click writes nothing. The file is written by the direct call below,
        // which takes its path without asking.
        return static_cast<int>(wxID_CANCEL);
    });
    testgui::Click(*wxWindow::FindWindowById(ColourSchemeDialog::kSave, &d));
    const std::string path = (dir / "red.tqc").string();
    ASSERT_TRUE(d.SaveSchemeFile(path));
    // Four leading bytes and ten bytes for each of the ten separators make 104.
    EXPECT_EQ(fs::file_size(path), 4u + 10u * 10u);
    EXPECT_EQ(d.GetChoice()->GetStringSelection(), "red.tqc");
    EXPECT_FALSE(d.IsModified()) << "the scheme is in its file now";

    // "Default" returns to the committed (built-in) table.
    d.ChooseEntry(0);
    EXPECT_EQ(WorkingColourTable().entries, CommittedColourTable());
    EXPECT_EQ(bar.Separators().size(), 9u);

    testgui::ExpectModal([](wxDialog& dialog) {
        EXPECT_EQ(dynamic_cast<wxFileDialog&>(dialog).GetMessage(), "Load color scheme...");
        return static_cast<int>(wxID_CANCEL);
    });
    testgui::Click(*wxWindow::FindWindowById(ColourSchemeDialog::kLoad, &d));
    EXPECT_EQ(bar.Separators().size(), 9u) << "cancelled: nothing changes";
    ASSERT_TRUE(d.ReadSchemeFile(path));
    ASSERT_EQ(bar.Separators().size(), 10u);
    // The file's last separator (570) lands on the bar's client width, so
    // the red segment starts where its separator was scaled to.
    const auto at = static_cast<std::size_t>(bar.Separators()[5]->position * 4);
    ASSERT_LE(at, 2279u);
    EXPECT_EQ(WorkingColourTable().entries[at], 0xFF0000u);
    EXPECT_NE(CommittedColourTable()[at], 0xFF0000u) << "loading does not commit";
    EXPECT_FALSE(d.IsModified());

    // Loaded from a file, "Make default" asks for no file.
    testgui::Click(*wxWindow::FindWindowById(ColourSchemeDialog::kMakeDefault, &d));
    // The default is remembered as the path of the scheme file, in the store that SetUp installed.
    EXPECT_EQ(config.ReadString("DefaultColors", ""), path);
    EXPECT_EQ(CommittedColourTable()[at], 0xFF0000u);
    // Two fewer than the ten separators on the bar.
    EXPECT_EQ(CommittedSeparatorIndices().size(), 8u);

    // The toggle button flips between the last two schemes.
    d.ChooseEntry(0);
    // Entry 0 follows the committed table. Since "Make default" that is the red scheme, no longer
    // the built-in one.
    EXPECT_EQ(WorkingColourTable().entries, CommittedColourTable());
    testgui::Click(*wxWindow::FindWindowById(ColourSchemeDialog::kToggle, &d));
    EXPECT_EQ(d.GetChoice()->GetSelection(), 1);
}

TEST_F(ColourSchemeGui, BadSchemeFilesAreRefusedAndTheSchemeStays)
{
    ColourSchemeDialog& d = Open();
    // The extra separator makes the current scheme differ from the built-in one, so a fall back to
    // the default after a failed load would be noticed.
    DoubleClickBar(200);
    const ColourTableEntries before = WorkingColourTable().entries;
    const std::size_t separators = d.GetBar()->Separators().size();
    // An empty file, then two whose first four bytes are -1 and 2147483647 when read as a
    // little-endian signed number. The 20 zero bytes behind them are only as long as two separator
    // records.
    const std::string bodies[] = {
        std::string(),
        std::string("\xFF\xFF\xFF\xFF", 4) + std::string(20, '\0'),
        std::string("\xFF\xFF\xFF\x7F", 4) + std::string(20, '\0'),
    };
    for (const std::string& body : bodies) {
        const auto path = dir.WriteFile("bad.tqc", body);
        std::string told;
        // The answer is set up first because ReadSchemeFile reports the failure in a message box
        // and waits for it. LoadSchemeFile gets no answer prepared: it only returns false.
        testgui::AnswerNextModal(wxID_OK, &told);
        EXPECT_FALSE(d.ReadSchemeFile(path.string()));
        EXPECT_EQ(told, "Tessarune: File '" + path.string() + "' could not be opened!");
        EXPECT_EQ(WorkingColourTable().entries, before);
        EXPECT_EQ(d.GetBar()->Separators().size(), separators);
        EXPECT_FALSE(d.LoadSchemeFile(path.string())) << "refused, counted as not loadable";
    }
    EXPECT_FALSE(d.LoadSchemeFile((dir / "none.tqc").string()));
}

TEST_F(ColourSchemeGui, ASchemeWiderThanTheTableWritesOnlyTheTable)
{
    // The golden built-in scheme read into the bar: its last separator is
    // put at the bar's client width, past 570, so the table would overflow.
    ColourSchemeDialog& d = Open();
    const std::string path = (dir / "builtin.tqc").string();
    ASSERT_TRUE(WriteColourSchemeFile(path, BuiltInSeparators()));
    ASSERT_TRUE(d.ReadSchemeFile(path));
    EXPECT_EQ(d.GetBar()->Separators().back()->position, d.GetBar()->GetClientSize().x);
    // Even at 570 the last separator would end at 570 * 4 = 2280, and stretching it to the client
    // width moves it further, so the count has to stop at the table's own limit.
    EXPECT_EQ(WorkingColourTable().count, 2279);
}

TEST_F(ColourSchemeGui, AColourModeGelViewShowsTheEditedScheme)
{
    if (!fs::exists(kPlasmaGel))
        GTEST_SKIP() << kPlasmaGel << " is missing";
    RegisterGelImageAnalysis();
    Gel gel(nullptr, 0);
    gel.SetFilePath(kPlasmaGel);
    GelImageSource source(gel);
    // Access stays open while the view draws from the source and is ended only after the frame is
    // gone.
    ASSERT_TRUE(source.BeginAccess());
    // The range from the smallest to the largest value of the image spreads the whole colour scale
    // over it.
    gel.SetDisplayRange(1, gel.ImageMinimum(), gel.ImageMaximum());

    auto* frame = new wxFrame(nullptr, wxID_ANY, "colour view", wxDefaultPosition, wxSize(600, 600));
    auto* view = new CountingView(frame, wxID_ANY, &views, nullptr, &source);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    testgui::ProcessPendingEvents();
    testgui::SaveScreenshot(*frame, "gelview-colour-default");

    ColourSchemeDialog& d = Open(view);
    ColourBarCtrl& bar = *d.GetBar();
    // The dark middle of the scale turns red.
    testgui::SendMouse(bar, wxEVT_LEFT_DOWN, 300, 50);
    testgui::SendMouse(bar, wxEVT_LEFT_UP, 300, 50);
    bar.SetColour(PackColour(230, 0, 0), true);
    testgui::SendMouse(bar, wxEVT_LEFT_DOWN, 80, 50);
    testgui::SendMouse(bar, wxEVT_LEFT_UP, 80, 50);
    bar.SetColour(PackColour(0, 150, 0), true);
    testgui::ProcessPendingEvents();
    d.Hide();
    testgui::SaveScreenshot(*frame, "gelview-colour-edited");
    EXPECT_GT(view->redraws, 1);
    frame->Destroy();
    // Destroying a top-level window is deferred in wxWidgets, so the pending events have to run
    // before the view is really gone.
    testgui::ProcessPendingEvents();
    bar.SetColour(PackColour(0, 0, 150), true);  // the view is gone: nothing to redraw
    source.EndAccess();
}

TEST_F(ColourSchemeGui, TheSharedDialogIsHiddenOnCloseAndReused)
{
    ColourSchemeDialog& first = Open();
    first.Close();
    testgui::ProcessPendingEvents();
    EXPECT_FALSE(first.IsShown());
    ColourSchemeDialog* again = ColourSchemeDialog::ShowShared(nullptr, nullptr);
    // Closing must only hide the shared dialog. If it were destroyed, the reference taken above
    // would dangle and the next call would have to build another one.
    EXPECT_EQ(again, &first);
    EXPECT_TRUE(again->IsShown());
    EXPECT_TRUE(again->IsEnabled());
}

}  // namespace
