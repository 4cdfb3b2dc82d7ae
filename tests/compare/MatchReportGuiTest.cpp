/*
 * Checks the scatter plot page, the report page and the important spots view of a pair window,
 * using generated gels and shared scans. A test detects spots, opens the pair through the matrix
 * and turns to the page it needs. The class boundaries live in the window's comparison, which the
 * colour bars of both pages edit and the pie counts by, so a change on one page has to show on the
 * other. Expected pie counts are computed afresh from the stored match rather than read from the
 * report. Pages are settled after each change, because sizes and contents are read from the
 * windows.
 */
#include "compare/ColourBarCtrl.h"
#include "compare/GroupScatterPlot.h"
#include "compare/ImportantSpotsTabs.h"
#include "compare/ImportantSpotsView.h"
#include "compare/MatchRatioClasses.h"
#include "compare/MatchReport.h"
#include "compare/MatchReportHeading.h"
#include "compare/PairMatchWindow.h"
#include "compare/PairScatterLayout.h"
#include "compare/PairScatterPanel.h"
#include "compare/PieChart.h"
#include "core/match/MatchMatrix.h"
#include "core/match/WarpedPairMatch.h"
#include "core/multimatch/GelComparison.h"
#include "core/multimatch/MatchWindowMultiMatch.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"
#include "gui/widgets/Printing.h"
#include "tests/compare/PairMatchGuiFixture.h"
#include "tests/support/TestEnv.h"
#include "viewer/GelView.h"
#include "viewer/GelViewSet.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/cmndata.h>
#include <wx/dcps.h>
#include <wx/image.h>
#include <wx/stattext.h>

namespace fs = std::filesystem;

namespace {

const char* kPlasmaGray = "../shared/data/gels/plasma-2de-gray.png";
const char* kPlasmaTiff = "../shared/data/gels/plasma-2de-palette-lzw.tif";

// Reads in binary so that the bytes arrive unchanged. A file that can't be opened gives an empty
// string, which then fails the checks on its contents.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Adds the steps the report tests share: building a pair, opening it, turning to a page, and the
// two sides of the pie comparison, expected and shown.
class MatchReportGui : public PairMatchGuiFixture {
protected:
    // Two generated gels of one sample with their spots detected.
    Experiment& GeneratedPair()
    {
        Experiment& experiment = Allowed(Create("report"));
        GelGroup* group = experiment.CreateGroup();
        // The fatal ASSERT macros return without a value and can't be used in a function that
        // returns one, so the helpers here use EXPECT.
        EXPECT_NE(group, nullptr);
        synthgel::SpotRanges ranges;
        auto [first, second] = SamplePair(ranges);
        // Half the shared spots three times as strong on the second gel.
        for (std::size_t i = 0; i < second.spots.size(); i += 2)
            second.spots[i].amplitude *= 3;
        // Written after the amplitudes are changed, since the files are what the program reads.
        // Spots 0, 2, 4 and so on are tripled on gel B alone, which spreads the ratios over more
        // than one class.
        Gel* a = group->AddGelForFile(WriteGel("a.tif", first));
        Gel* b = group->AddGelForFile(WriteGel("b.tif", second));
        EXPECT_NE(a, nullptr);
        EXPECT_NE(b, nullptr);
        core_.askCalls.clear();
        EXPECT_TRUE(Detect(experiment, {a, b}));
        return experiment;
    }

    // The matrix in a frame of 1000 x 740 and the pair of its first two
    // gels opened.
    PairMatchWindow& OpenPair(Experiment& experiment)
    {
        ShowMatrix(experiment);
        // A fixed size gives the pages enough room and makes their layout repeatable.
        frame_->SetSize(1000, 740);
        Click(1, 2);
        PairMatchWindow* window = matrix->GetPairMatchWindow();
        EXPECT_NE(window, nullptr);
        return *window;
    }

    // Turns to a page and lets its events and its layout finish, so the caller can read sizes and
    // contents at once.
    void Show(PairMatchWindow& window, int page)
    {
        window.SetSelection(static_cast<size_t>(page));
        testgui::ProcessPendingEvents();
        testgui::Settle(*frame_);
    }

    // The class counts the pie should show for the stored match.
    static std::vector<int> ExpectedCounts(Experiment& experiment, PairMatchWindow& window)
    {
        PairMatch* stored = experiment.GetMatchMatrix().FindMatch(window.GelA(), window.GelB());
        EXPECT_NE(stored, nullptr);
        // The vectors are read on the next line, so the stored match has to be loaded first.
        stored->EnsureLoaded();
        // Sorts the vectors by the window's current boundaries, so the result follows boundaries
        // added or removed during a test.
        return CountMatchRatioClasses(stored->Vectors(), window.GetComparison().Separators());
    }

    static std::vector<int> PieCounts(MatchReport& report)
    {
        std::vector<int> counts;
        // The pie keeps its values as doubles, but they are counts, so the conversion loses
        // nothing.
        for (const double value : report.Pie().Values())
            counts.push_back(static_cast<int>(value));
        return counts;
    }
};

TEST_P(MatchReportGui, TheScatterPageLaysOutItsPartsAndASeparatorInsertedThereAddsAPieClass)
{
    Experiment& experiment = GeneratedPair();
    PairMatchWindow& window = OpenPair(experiment);
    ASSERT_NE(window.GetScatterPanel(), nullptr);
    ASSERT_NE(window.GetReport(), nullptr);
    Show(window, PairMatchWindow::kScatterPlotPage);
    PairScatterPanel& scatter = *window.GetScatterPanel();
    EXPECT_TRUE(window.ScatterDataReady());
    EXPECT_EQ(core_.statusTexts.back().rfind("Scatter plot: Match '", 0), 0u) << core_.statusTexts.back();

    const wxSize client = scatter.GetClientSize();
    // Computes the layout again from the panel's present size and compares it with where the parts
    // really are. The size is therefore read after the page has settled.
    const PairScatterLayout layout = ComputePairScatterLayout(client.x, client.y);
    struct Part {
        const char* name;
        wxWindow& window;
        ScatterRect rect;
    };
    const Part parts[] = {{"picker", reinterpret_cast<wxWindow&>(scatter.Picker()), layout.picker},
                          {"bar", reinterpret_cast<wxWindow&>(scatter.Bar()), layout.bar},
                          {"plot", scatter.Plot(), layout.plot}};
    for (const Part& part : parts) {
        SCOPED_TRACE(part.name);
        EXPECT_EQ(part.window.GetRect(), wxRect(part.rect.x, part.rect.y, part.rect.width, part.rect.height));
    }
    ColourBarCtrl& bar = scatter.Bar();
    // The bar adds its two ends to the comparison's boundaries: two boundaries make four
    // separators and three classes. After the insertion below it is three, five and four.
    ASSERT_EQ(bar.Separators().size(), 4u) << "0, the two default boundaries and the end";
    EXPECT_EQ(scatter.Plot().ClassFlags().size(), 3u);
    testgui::SaveScreenshot(*frame_, "pairmatch-scatter-generated");

    // A double-click between the last boundary and the end adds a class.
    const int x = (bar.Separators()[2]->position + bar.Separators()[3]->position) / 2;
    testgui::SendMouse(bar, wxEVT_LEFT_DCLICK, x, bar.GetClientSize().y / 2);
    // The button is released as well, so that the bar isn't left in the middle of a press.
    testgui::SendMouse(bar, wxEVT_LEFT_UP, x, bar.GetClientSize().y / 2);
    GelComparison& comparison = window.GetComparison();
    ASSERT_EQ(bar.Separators().size(), 5u) << x << " " << bar.Separators()[2]->position;
    // The bar writes into the window's comparison. The new boundary sorts in last, as the click
    // was to the right of the other two.
    ASSERT_EQ(comparison.Separators().size(), 3u);
    EXPECT_GT(comparison.Separators()[2], 3.0);
    EXPECT_EQ(comparison.ClassColours().size(), 4u);
    EXPECT_EQ(scatter.Plot().ClassFlags().size(), 4u);

    Show(window, PairMatchWindow::kReportPage);
    EXPECT_FALSE(window.ScatterDataReady()) << "another page marks the plot's data stale";
    MatchReport& report = *window.GetReport();
    // The boundary was added on the scatter page, and the report shows the fourth class without
    // being told, because both work on one comparison.
    ASSERT_EQ(report.Pie().Values().size(), 4u);
    EXPECT_EQ(PieCounts(report), ExpectedCounts(experiment, window));
    EXPECT_GT(report.Pie().Total(), 10.0);
    EXPECT_EQ(report.Heading().CountText(), wxString::Format("Number of matches: %d", report.MatchCount()));
    EXPECT_EQ(report.Bar().Separators().size(), 5u);

    // Removing the new boundary on the report's bar takes the class away
    // again at once.
    report.Bar().SelectOnly(3);
    report.Bar().RemoveSelected();
    EXPECT_EQ(comparison.Separators().size(), 2u);
    EXPECT_EQ(report.Pie().Values().size(), 3u);
    // The matches of the removed class have to fall back into its neighbour, which comparing with
    // a fresh count shows.
    EXPECT_EQ(PieCounts(report), ExpectedCounts(experiment, window));
    testgui::SaveScreenshot(*frame_, "matchreport-generated");
}

TEST_P(MatchReportGui, TheReportPrintsOnePageIntoPostScriptAndNoPrinterPrintsNothing)
{
    Experiment& experiment = GeneratedPair();
    PairMatchWindow& window = OpenPair(experiment);
    Show(window, PairMatchWindow::kReportPage);
    MatchReport& report = *window.GetReport();
    EXPECT_EQ(window.GetShownPrintable(), &report);

    testenv::TempDir dir;
    const fs::path path = dir / "report.ps";
    wxPrintData data;
    data.SetFilename(wxString::FromUTF8(path.string()));
    // Printing goes to the file named above, so the test needs no printer.
    data.SetPrintMode(wxPRINT_MODE_FILE);
    data.SetPaperId(wxPAPER_A4);
    {
        // The context lives in this block so that the file is finished and closed before it is
        // read.
        wxPostScriptDC dc(data);
        ASSERT_TRUE(dc.IsOk());
        MatchReport::ReportPrintJob job(report);
        PrintJobPrintout printout(job, "Printing...");
        // 210 x 297 is A4 in millimetres, the paper chosen above. The result is the number of
        // pages.
        EXPECT_EQ(RenderPrintout(printout, dc, wxSize(210, 297)), 1);
    }
    const std::string postScript = ReadAll(path);
    EXPECT_EQ(postScript.rfind("%!PS", 0), 0u);
    EXPECT_NE(postScript.find("Gel Match Report"), std::string::npos);
    EXPECT_NE(postScript.find("Number of matches"), std::string::npos);

    // "Print..." asks for a printer; a confirmed dialog that gives no
    // printer context prints nothing, and a cancelled one neither.
    std::string seen;
    // The answer is set up first, because the dialog blocks the command until it is closed. It
    // serves one dialog, so the cancelled case sets up its own.
    testgui::AnswerNextModal(wxID_OK, &seen);
    testgui::SendMenuCommand(report, MatchReport::kPrint);
    EXPECT_EQ(seen, "Print");
    testgui::AnswerNextModal(wxID_CANCEL);
    // Calls the handler directly, where the confirmed case went through the menu command.
    report.OnPrint();
}

TEST_P(MatchReportGui, ImportantSpotsFollowTheSelectionAndZoomOntoItInSelectionMode)
{
    Experiment& experiment = GeneratedPair();
    PairMatchWindow& window = OpenPair(experiment);
    Show(window, PairMatchWindow::kReportPage);
    MatchReport& report = *window.GetReport();
    ImportantSpotsView& spots = report.Spots();
    GelComparison& comparison = window.GetComparison();
    // Nine superspots are selected in the course of this test: one first, then eight more.
    ASSERT_GT(comparison.GetSuperSpotCount(), 8);

    // Nothing selected: every slot empty (grey).
    comparison.DeselectAllSpots();
    // The columns are filled from the selection when it is collected, so a selection changed from
    // outside needs this call. Empty slots stay in the columns as null, which keeps three entries
    // a side.
    spots.CollectSelection(nullptr);
    for (const auto* column : {&spots.LeftColumn(), &spots.RightColumn()}) {
        ASSERT_EQ(column->size(), 3u);
        for (SuperSpot* entry : *column)
            EXPECT_EQ(entry, nullptr);
    }

    // The tabs' gel views are gel A and gel B on the window's comparison.
    ASSERT_NE(spots.Tabs().View(0), nullptr);
    EXPECT_EQ(spots.Tabs().View(0)->GetGel(), window.GelA());
    EXPECT_EQ(spots.Tabs().View(1)->GetGel(), window.GelB());
    EXPECT_EQ(spots.Tabs().View(1)->GetComparison(), &comparison);

    // One selected superspot with a spot on gel A: a box of a twentieth of
    // the image, 140 %, around its spot.
    SuperSpot* one = nullptr;
    for (int i = 0; i < comparison.GetSuperSpotCount() && one == nullptr; ++i) {
        SuperSpot* superSpot = comparison.GetSuperSpot(i);
        // The superspot needs a spot on gel A, whose position is checked below, and one on gel B,
        // so that it is a match and not a lone spot.
        if (superSpot->GetSpotOnGel(window.GelA()) != nullptr && superSpot->GetSpotOnGel(window.GelB()) != nullptr)
            one = superSpot;
    }
    ASSERT_NE(one, nullptr);
    ComparedSuperSpot(*one, comparison).SelectSpots(true);
    testgui::Click(spots.ModeButton());
    EXPECT_TRUE(spots.SelectionMode());
    EXPECT_EQ(spots.ModeButton().GetLabel(), "Selection");
    EXPECT_FALSE(spots.Tabs().IsShown());
    // Switching the mode collects the selection by itself, and the first slot filled is the top
    // left one.
    EXPECT_EQ(spots.LeftColumn().front(), one);
    // Fold the sections above so that the view shows in the page.
    for (const std::size_t section : {0u, 1u, 3u})
        report.ToggleSection(section);
    testgui::Settle(*frame_);
    // LastPicture tells what was drawn last, so the view has to be painted once more after it has
    // moved into sight.
    spots.Refresh();
    testgui::Settle(*frame_);
    OverlaySource& overlay = window.GetMatch().WarpedOverlay();
    // The overlay has to be open while its size is read, and is closed again before the view may
    // paint from it.
    ASSERT_TRUE(overlay.BeginAccess());
    const int width = overlay.GetWidth();
    const int height = overlay.GetHeight();
    overlay.EndAccess();
    const Spot* spot = one->GetSpotOnGel(window.GelA());
    const std::vector<SpotPoint> point{{spot->x, spot->y}};
    // Whole-number arithmetic in this order: an image 256 wide gives 256 / 20 = 12, then 12 * 14 /
    // 10 = 16. The lower limit of 1 keeps a box for images narrower than 20 pixels.
    EXPECT_EQ(ComputeSourceBox(point, width, height).width, std::max(width / 20, 1) * 14 / 10);
    const SpotsRect drawnBox = spots.LastPicture().box;
    // The drawn box is checked for containing the spot, not for an exact position.
    EXPECT_LE(drawnBox.x, static_cast<int>(spot->x));
    EXPECT_GE(drawnBox.x + drawnBox.width, static_cast<int>(spot->x));
    EXPECT_LE(drawnBox.y, static_cast<int>(spot->y));
    EXPECT_GE(drawnBox.y + drawnBox.height, static_cast<int>(spot->y));

    // Eight more selected: 3 slots a side hold six; "10 slots" holds them all.
    int selected = 1;
    for (int i = 0; i < comparison.GetSuperSpotCount() && selected < 9; ++i) {
        SuperSpot* superSpot = comparison.GetSuperSpot(i);
        if (superSpot == one || superSpot->GetSpotOnGel(window.GelA()) == nullptr)
            continue;
        ComparedSuperSpot(*superSpot, comparison).SelectSpots(true);
        ++selected;
    }
    spots.CollectSelection(nullptr);
    const auto filled = [](const std::vector<SuperSpot*>& column) {
        return std::count_if(column.begin(), column.end(), [](SuperSpot* s) { return s != nullptr; });
    };
    EXPECT_EQ(filled(spots.LeftColumn()) + filled(spots.RightColumn()), 6);
    const auto chooseSlots = [&spots](int item) {
        // Setting the selection from code sends no wxEVT_CHOICE, so the event a user's choice
        // would cause is built and sent by hand.
        spots.SlotsChoice().SetSelection(item);
        wxCommandEvent choice(wxEVT_CHOICE, spots.SlotsChoice().GetId());
        choice.SetEventObject(&spots.SlotsChoice());
        choice.SetInt(item);
        spots.SlotsChoice().ProcessWindowEvent(choice);
    };
    // Item 2 gives five slots a side, ten in all, so the nine selected superspots fit with one
    // slot left empty.
    chooseSlots(2);
    EXPECT_EQ(spots.SlotsPerSide(), 5);
    EXPECT_EQ(filled(spots.LeftColumn()) + filled(spots.RightColumn()), 9);
    // Back to "6 slots": collected again at once, three a side.
    chooseSlots(0);
    // The counts below are right without another call to CollectSelection, so the choice handler
    // has to collect by itself.
    EXPECT_EQ(spots.SlotsPerSide(), 3);
    EXPECT_EQ(filled(spots.LeftColumn()), 3);
    EXPECT_EQ(filled(spots.RightColumn()), 3);
    chooseSlots(2);
    spots.Refresh();
    testgui::Settle(*frame_);
    testgui::SaveScreenshot(*frame_, "importantspots-selection");

    // "Copy to clipboard" puts a picture of the view there (GTK hands
    // bitmaps over as PNG: the program registers the handlers at start-up).
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxInitAllImageHandlers();
    // Emptied first, so that a bitmap found afterwards can only come from the copy. It is closed
    // again because the command has to open the clipboard itself.
    if (wxTheClipboard->Open()) {
        wxTheClipboard->Clear();
        wxTheClipboard->Close();
    }
    testgui::SendMenuCommand(spots, ImportantSpotsView::kCopyToClipboard);
    ASSERT_TRUE(wxTheClipboard->Open());
    EXPECT_TRUE(wxTheClipboard->IsSupported(wxDF_BITMAP));
    wxBitmapDataObject bitmap;
    EXPECT_TRUE(wxTheClipboard->GetData(bitmap));
    wxTheClipboard->Close();
    // The picture has the size of the whole client area, not that of a single slot.
    EXPECT_EQ(bitmap.GetBitmap().GetSize(), spots.GetClientSize());

    // Back to the overview: the gel tabs show again.
    testgui::Click(spots.ModeButton());
    // The same button leads both ways, so a second click ends the selection mode.
    EXPECT_FALSE(spots.SelectionMode());
    EXPECT_TRUE(spots.Tabs().IsShown());
    testgui::SaveScreenshot(*frame_, "importantspots-overview");
}

TEST_P(MatchReportGui, APairWithoutVectorsGivesAnEmptyPieWithItsLabels)
{
    Experiment& experiment = Allowed(Create("novectors"));
    GelGroup* group = experiment.CreateGroup();
    ASSERT_NE(group, nullptr);
    // Seeds 3 and 4 give two different gels, and no detection is run on them, so there are no
    // spots to match and no vectors.
    Gel* a = group->AddGelForFile(WriteGel("a.tif", Spec(3)));
    Gel* b = group->AddGelForFile(WriteGel("b.tif", Spec(4)));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    WarpedPairMatch match(&experiment, a, b);
    // Puts together by hand what a pair window would otherwise supply: the match, a comparison
    // holding gels A and B in that order, and a view set.
    MatchWindowMultiMatch superSpots(&experiment, match);
    superSpots.Comparison().AddGel(a);
    superSpots.Comparison().AddGel(b);
    GelViewSet viewSet;
    auto* report = new MatchReport(frame_, nullptr, viewSet, match, superSpots.Comparison(), match.WarpedOverlay());
    frame_->SetSize(1000, 740);
    frame_->Show();
    testgui::Settle(*frame_);
    // No pair window turns to the report here, so the test asks for its contents itself, once the
    // frame is shown and settled.
    report->Build();
    // The default boundaries still make three classes; each holds zero, so the pie keeps its
    // labels and its total of 0 must not upset the drawing.
    EXPECT_EQ(PieCounts(*report), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(report->Pie().Total(), 0.0);
    EXPECT_EQ(report->MatchCount(), 0);
    EXPECT_EQ(report->Heading().CountText(), "Number of matches: 0");
    testgui::SaveScreenshot(*frame_, "matchreport-no-vectors");
    // The report's views use the match and the comparison: they go first.
    report->Destroy();
}

TEST_P(MatchReportGui, TheReportOfTwoFilesOfOneRealGelCountsEveryMatchAsUnchanged)
{
    if (!fs::exists(kPlasmaGray) || !fs::exists(kPlasmaTiff))
        GTEST_SKIP() << "the shared gel scans are missing";
    Experiment& experiment = Allowed(Create("plasma"));
    GelGroup* group = experiment.CreateGroup();
    ASSERT_NE(group, nullptr);
    Gel* gray = group->AddGelForFile(fs::absolute(kPlasmaGray).string());
    Gel* tiff = group->AddGelForFile(fs::absolute(kPlasmaTiff).string());
    ASSERT_NE(gray, nullptr);
    ASSERT_NE(tiff, nullptr);
    core_.askCalls.clear();
    // The ratios come from the detected spots, so both gels need detection before the pair is
    // matched.
    ASSERT_TRUE(Detect(experiment, {gray, tiff}));
    PairMatchWindow& window = OpenPair(experiment);
    Show(window, PairMatchWindow::kScatterPlotPage);
    testgui::SaveScreenshot(*frame_, "pairmatch-scatter-plasma");
    Show(window, PairMatchWindow::kReportPage);
    MatchReport& report = *window.GetReport();
    const std::vector<int> counts = PieCounts(report);
    ASSERT_EQ(counts.size(), 3u);
    // Checked before the fixed numbers below, so a wrong count in the pie can be told from a wrong
    // ratio in the match.
    EXPECT_EQ(counts, ExpectedCounts(experiment, window));
    // The same pixels give the same intensities: ratio 1 for every match.
    EXPECT_EQ(counts[0], 0);
    // Class 1 lies between the two default boundaries and takes in a ratio of 1. The lower limit
    // rules out a pie that is right merely because it is empty.
    EXPECT_GT(counts[1], 20);
    EXPECT_EQ(counts[2], 0);
    testgui::SaveScreenshot(*frame_, "matchreport-plasma");
}

// Regression: the heading named the experiment's stored copies of the
// images ("A1_plasma.id14.tif") instead of the gels' names.
TEST_P(MatchReportGui, TheHeadingNamesTheGelsAsTheUserGaveThemNotTheirStoredCopies)
{
    // This test copies the PNG alone and has no need of the TIFF.
    if (!fs::exists(kPlasmaGray))
        GTEST_SKIP() << "the shared gel scans are missing";
    Experiment& experiment = Allowed(Create("names"));
    GelGroup* group = experiment.CreateGroup();
    ASSERT_NE(group, nullptr);
    std::vector<Gel*> gels;
    for (const char* name : {"A1_plasma.png", "B1_plasma.png"}) {
        // One scan is copied under two names, so the gels differ in name while their pixels agree.
        // The copies go into the scratch folder and leave the shared scan untouched.
        const fs::path copy = scratch_->Dir() / name;
        fs::copy_file(kPlasmaGray, copy);
        gels.push_back(group->AddGelForFile(copy.string()));
        ASSERT_NE(gels.back(), nullptr);
    }
    // Without a stored name that differs from the given one, the heading could show either and the
    // test would not notice.
    ASSERT_NE(gels[0]->GetFileName(), "A1_plasma.png") << "the program keeps its own copy of a PNG";
    core_.askCalls.clear();
    ASSERT_TRUE(Detect(experiment, gels));
    PairMatchWindow& window = OpenPair(experiment);
    Show(window, PairMatchWindow::kReportPage);
    MatchReportHeading& heading = window.GetReport()->Heading();
    std::vector<std::string> lines;
    // Looks at the heading's direct children and keeps the static texts; other controls are passed
    // over by the cast.
    for (wxWindow* child : heading.GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            lines.push_back(text->GetLabelText().utf8_string());
    for (const std::string& name : {window.GelA()->GetName(), window.GelB()->GetName()}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(name == "A1_plasma" || name == "B1_plasma");
        // The name has to open a line and be followed by the width at once, so a line that merely
        // mentions the gel doesn't count.
        EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                               [&](const std::string& line) { return line.rfind(name + " ( width = ", 0) == 0; }),
                  lines.end());
    }
    // The stored copies carry ".id" and a number in their names, so no line of the heading may
    // contain it.
    for (const std::string& line : lines)
        EXPECT_EQ(line.find(".id"), std::string::npos) << line;
    testgui::SaveScreenshot(*frame_, "matchreport-gel-names");
}

// Runs each test of the suite once, on SQLite, as for the matrix tests.
INSTANTIATE_TEST_SUITE_P(SQLite, MatchReportGui, ::testing::Values(dbtest::Engine::SQLite), dbtest::EngineParamName());

}  // namespace
