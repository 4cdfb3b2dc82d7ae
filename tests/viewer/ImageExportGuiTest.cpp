// Image export of the image views under Xvfb: "Save image in file..."
// through the chooser (modal hook) into a TIFF that tiffinfo and libtiff
// read, the clipboard copy of the visible part, and poster printing: the
// preview and print dialogs of command 1919, and the pages of a 12-page
// poster rendered into PostScript and into page bitmaps.
#include "viewer/ImageExport.h"
#include "viewer/GelView.h"
#include "viewer/GelViewHost.h"
#include "viewer/GelViewSet.h"
#include "viewer/ImageCanvas.h"
#include "viewer/ImageView.h"
#include "viewer/OffscreenBitmap.h"
#include "viewer/PosterPrintJob.h"
#include "viewer/ViewCommands.h"

#include "analysis/GelImageAnalysisServices.h"
#include "core/base/MapConfigStore.h"
#include "core/gel/Gel.h"
#include "core/gel/GelImageSource.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotList.h"
#include "gui/widgets/PosterPreviewDialog.h"
#include "gui/widgets/Printing.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/ProgramAnalysisServices.h"
#include "tests/support/SyntheticGel.h"
#include "tests/support/TestEnv.h"
#include "tests/viewer/GelViewTestSupport.h"

#include <tiffio.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/dcps.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>

namespace fs = std::filesystem;
using namespace view_commands;

namespace {

// The path is relative, so the working directory decides whether the gel is found. The test that
// needs it is skipped when it is not.
const char* kPlasmaGel = "../shared/data/gels/plasma-2de-gray.png";

using gelviewtest::Settle;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The search resumes one character after each hit, so overlapping matches would count too.
int CountOf(const std::string& text, const std::string& what)
{
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// A picture in four coloured quarters: red, green / blue, yellow.
const uint32_t kQuarterColours[4] = {MakePixelWord(220, 30, 30), MakePixelWord(30, 180, 30),
                                     MakePixelWord(30, 30, 220), MakePixelWord(230, 210, 20)};

uint32_t QuarterAt(int x, int y, int width, int height)
{
    // The lower half adds 2 and the right half adds 1. In a 300 x 200 picture (290, 10) gives
    // index 1, green, while the middle point (150, 100) already belongs to index 3, yellow.
    return kQuarterColours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
}

void FillQuarters(OffscreenBitmap& bitmap, int width, int height)
{
    bitmap.Create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.At(x, y) = QuarterAt(x, y, width, height);
}

// An image view that records the printing hooks and draws one black square
// overlay over image pixels (140..159, 90..109).
class RecordingView : public ImageView {
public:
    using ImageView::ImageView;

    // Both hooks just count, so a test can tell that a job opened and closed printing once, or did
    // not start at all.
    void BeginPrinting(wxMemoryDC&, wxDC&) override { ++begun; }
    void EndPrinting() override { ++ended; }
    void PaintOverlays(wxDC& dc, int originX, int originY, double zoom, int, int) override
    {
        // Screen paints are recorded here as well as printed pages, so a test that counts pages
        // must clear both vectors after the view has been shown.
        zooms.push_back(zoom);
        textSizes.push_back(GetPrintTextSize());
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxBLACK_BRUSH);
        // The origin is given in zoomed pixels, so it is subtracted after scaling. At zoom 4/3 the
        // square starts at 186 and is 26 wide; with an originX of 200 it is drawn from -14, and
        // clipping leaves the part that belongs to that page.
        dc.DrawRectangle(static_cast<int>(140 * zoom) - originX, static_cast<int>(90 * zoom) - originY,
                         static_cast<int>(20 * zoom), static_cast<int>(20 * zoom));
    }

    int begun = 0;
    int ended = 0;
    std::vector<double> zooms;
    std::vector<int> textSizes;
};

// Fixture with one RecordingView filling a frame. Tests call Show to put a raster on it at a known
// zoom, then send menu commands or run a PosterPrintJob on the view.
class ImageExportGui : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The program registers the image handlers at start-up: the GTK
        // clipboard carries bitmaps as PNG, and the page pictures are saved
        // as PNG.
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxInitAllImageHandlers();
        frame = new wxFrame(nullptr, wxID_ANY, "Image export", wxPoint(0, 0), wxSize(640, 520));
        // The parent window owns the view, and destroying the frame in TearDown deletes it, so the
        // fixture keeps plain pointers.
        view = new RecordingView(frame, wxID_ANY, nullptr, nullptr, nullptr, wxDefaultPosition, wxSize(200, 200));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        Settle();
    }

    void TearDown() override
    {
        testgui::DestroyTopLevelWindows();
        GuiTest::TearDown();
    }

    // Paints once before setting the zoom, because the first paint of a new source fits the
    // picture to the window and would otherwise compete with the requested view. The centre is
    // passed in zoomed pixels: a 300 x 200 picture at zoom 2 is centred at (300, 200).
    void Show(RasterSource& source, double zoom)
    {
        view->GetCanvas().SetSource(&source);
        view->GetCanvas().PaintNow();
        Settle();
        view->GetViewSet().SetView(zoom, source.GetWidth() * zoom / 2, source.GetHeight() * zoom / 2, true);
        view->GetCanvas().PaintNow();
        Settle();
    }

    // Prints every page of the job into one bitmap of the whole poster,
    // pages of pageWidth x pageHeight side by side, white where nothing is
    // printed.
    wxBitmap PrintIntoPoster(PosterPrintJob& job, const PosterSettings& settings, int pageWidth, int pageHeight)
    {
        wxBitmap poster(pageWidth * settings.columns, pageHeight * settings.rows, 24);
        wxMemoryDC posterDc(poster);
        posterDc.SetBackground(*wxWHITE_BRUSH);
        posterDc.Clear();
        wxBitmap page(pageWidth, pageHeight, 24);
        int pages = 0;
        {
            // The inner scope releases the page bitmap before the loop selects it again, since
            // wxWidgets allows a bitmap in one memory DC at a time. PreparePages has to come
            // first, as it returns the number of pages to print.
            wxMemoryDC pageDc(page);
            pages = job.PreparePages(pageDc);
        }
        for (int p = 1; p <= pages; ++p) {
            wxMemoryDC pageDc(page);
            pageDc.SetBackground(*wxWHITE_BRUSH);
            pageDc.Clear();
            job.PrintPage(pageDc, p);
            // Pages are numbered from 1, row by row. With 4 columns page 7 has index 6, which is
            // row 1, column 2.
            const int row = (p - 1) / settings.columns;
            const int column = (p - 1) % settings.columns;
            posterDc.Blit(column * pageWidth, row * pageHeight, pageWidth, pageHeight, &pageDc, 0, 0);
        }
        // Finish ends the job once, after the last page; it also puts the view's print text size
        // back to 0.
        job.Finish();
        // The poster is deselected before it is returned, so that the caller can convert it while
        // no DC holds it.
        posterDc.SelectObject(wxNullBitmap);
        return poster;
    }

    // Gels get their display range from the program's image statistics.
    ProgramAnalysisServices analysis;
    wxFrame* frame = nullptr;
    RecordingView* view = nullptr;
};

TEST_F(ImageExportGui, SaveImageInFileWritesTheVisiblePartOfTheRealGelAsATiff)
{
    if (!fs::exists(kPlasmaGel))
        GTEST_SKIP() << kPlasmaGel << " is missing";
    Gel gel(nullptr, 0);
    gel.SetFilePath(kPlasmaGel);
    GelImageSource source(gel);
    // Access is opened before the source is shown and closed at the end of the test, so the pixels
    // stay available for painting and saving.
    ASSERT_TRUE(source.BeginAccess());
    Show(source, 2.0);
    testgui::SaveScreenshot(*frame, "imageexport-plasma");

    testenv::TempDir dir;
    std::string seen;
    // The handler is registered before the command is sent, because the chooser is modal and
    // SendMenuCommand does not return until it has been answered.
    testgui::ExpectModal([&](wxDialog& dialog) {
        auto& chooser = dynamic_cast<wxFileDialog&>(dialog);
        seen = chooser.GetMessage().utf8_string();
        EXPECT_EQ(chooser.GetWildcard(), "Tagged Image File Format (*.tif) |*.tif");
        EXPECT_TRUE(chooser.HasFlag(wxFD_SAVE));
        EXPECT_TRUE(chooser.HasFlag(wxFD_OVERWRITE_PROMPT));
        // The name is given without an extension to show that saving adds .tif.
        chooser.SetPath(wxString::FromUTF8((dir / "plasma").string()));
        return static_cast<int>(wxID_OK);
    });
    testgui::SendMenuCommand(*view, kSaveImage);
    EXPECT_EQ(seen, "Save image in file...");

    const fs::path file = dir / "plasma.tif";
    ASSERT_TRUE(fs::exists(file)) << "the chooser's name with .tif added";
    const wxSize client = view->GetCanvas().GetClientSize();
    // The client size is divided by the zoom of 2 and rounded to the nearest pixel, then limited
    // to the image: a client width of 631 gives 315.5 and so 316 columns.
    const int w = std::min(static_cast<int>(client.x / 2.0 + 0.5), source.GetWidth());
    const int h = std::min(static_cast<int>(client.y / 2.0 + 0.5), source.GetHeight());
    // The file is 140 bytes of TIFF structure plus three bytes per pixel, so its exact size shows
    // that the pixels are uncompressed and that no row is padded.
    EXPECT_EQ(fs::file_size(file), 140u + static_cast<uintmax_t>(w) * h * 3) << "the visible part at zoom 2, 1:1";
    const std::string command = "tiffinfo '" + file.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "tiffinfo reads the file";
    TIFF* tiff = TIFFOpen(file.c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    std::vector<uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
    // Reading the last row makes libtiff follow the offsets to the end of the pixel data, which
    // the tags alone would not test. A return of 1 means success.
    EXPECT_EQ(TIFFReadScanline(tiff, row.data(), height - 1), 1);
    TIFFClose(tiff);
    EXPECT_EQ(static_cast<int>(width), w);
    EXPECT_EQ(static_cast<int>(height), h);
    source.EndAccess();
}

TEST_F(ImageExportGui, ACancelledChooserWritesNothingAndAnUnwritablePathIsNamed)
{
    OffscreenBitmap picture;
    FillQuarters(picture, 300, 200);
    Show(picture.GetSource(), 1.0);
    testenv::TempDir dir;

    testgui::AnswerNextModal(wxID_CANCEL);
    testgui::SendMenuCommand(*view, kSaveImage);
    EXPECT_TRUE(fs::is_empty(dir.Path()));

    // The parent folder does not exist, so opening the file must fail, and the message box text is
    // caught in told.
    const std::string missing = (dir / "no such folder" / "gel.tif").string();
    std::string told;
    testgui::AnswerNextModal(wxID_OK, &told);
    EXPECT_FALSE(SaveViewImageTo(*view, missing));
    EXPECT_EQ(told, "Tessarune: Cannot open file '" + missing + "' for writing");
    EXPECT_FALSE(fs::exists(missing));

    // The saved quarters at zoom 1 are the picture's own pixels.
    const fs::path file = dir / "quarters.tif";
    ASSERT_TRUE(SaveViewImageTo(*view, file.string()));
    const std::string bytes = ReadAll(file);
    ASSERT_EQ(bytes.size(), 140u + 300u * 200u * 3u);
    // Pixels start at byte 140, top row first, in the order red, green, blue. (10, 10) is at 140 +
    // (10 * 300 + 10) * 3 = 9170. The casts matter because char may be signed.
    const auto pixel = [&](int x, int y) {
        const std::size_t at = 140 + (static_cast<std::size_t>(y) * 300 + x) * 3;
        return MakePixelWord(static_cast<uint8_t>(bytes[at]), static_cast<uint8_t>(bytes[at + 1]),
                             static_cast<uint8_t>(bytes[at + 2]));
    };
    EXPECT_EQ(pixel(10, 10), kQuarterColours[0]);
    EXPECT_EQ(pixel(290, 10), kQuarterColours[1]);
    EXPECT_EQ(pixel(10, 190), kQuarterColours[2]);
    EXPECT_EQ(pixel(150, 100), MakePixelWord(0, 0, 0)) << "the overlay is drawn at zoom 1";
}

TEST_F(ImageExportGui, TheClipboardHoldsABitmapOfTheVisibleArea)
{
    OffscreenBitmap picture;
    FillQuarters(picture, 300, 200);
    Show(picture.GetSource(), 1.0);
    // Emptied first, so that a bitmap left by an earlier copy cannot make the test pass.
    if (wxTheClipboard->Open()) {
        wxTheClipboard->Clear();
        wxTheClipboard->Close();
    }
    testgui::SendMenuCommand(*view, kCopyToClipboard);
    Settle();
    ASSERT_TRUE(wxTheClipboard->Open());
    EXPECT_TRUE(wxTheClipboard->IsSupported(wxDF_BITMAP));
    wxBitmapDataObject data;
    // The result is kept and checked after Close, because a failing ASSERT returns at once and
    // would leave the clipboard open.
    const bool got = wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    ASSERT_TRUE(got);
    EXPECT_EQ(data.GetBitmap().GetSize(), wxSize(300, 200));

    // What was copied: the frame is larger than the picture, and the
    // centring margins are not copied, so the bitmap is the picture at
    // zoom 1 as painted, overlay included.
    OffscreenBitmap copied;
    view->RenderSnapshot(copied, false);
    ASSERT_EQ(copied.GetWidth(), 300);
    ASSERT_EQ(copied.GetHeight(), 200);
    EXPECT_EQ(copied.At(10, 10), kQuarterColours[0]);
    EXPECT_EQ(copied.At(290, 190), kQuarterColours[3]);
    EXPECT_EQ(copied.At(150, 100), MakePixelWord(0, 0, 0));
}

TEST_F(ImageExportGui, ATwelvePagePosterRendersIntoPostScript)
{
    OffscreenBitmap picture;
    FillQuarters(picture, 300, 200);
    Show(picture.GetSource(), 1.0);
    testenv::TempDir dir;
    const fs::path path = dir / "poster.ps";
    view->zooms.clear();  // the screen's paints
    view->textSizes.clear();
    // The fields are columns, rows, font size and centring, so this is 4 x 3 = 12 pages with 8
    // point text.
    const PosterSettings settings{4, 3, 8, true};
    PosterPrintJob job(*view, settings);
    PrintJobPrintout printout(job, "Printing...");
    int pages = 0;
    {
        // The DC lives in this inner block so that it is destroyed, and its file closed, before
        // the PostScript is read back.
        wxPrintData data;
        data.SetFilename(wxString::FromUTF8(path.string()));
        data.SetPrintMode(wxPRINT_MODE_FILE);
        data.SetPaperId(wxPAPER_A4);
        wxPostScriptDC dc(data);
        ASSERT_TRUE(dc.IsOk());
        pages = RenderPrintout(printout, dc, wxSize(210, 297));
        ASSERT_TRUE(job.Plan().has_value());
        // Has to be checked before Finish, which resets the size to 0.
        EXPECT_EQ(view->GetPrintTextSize(), PosterPrintTextSize(*job.Plan(), 8)) << "while the job runs";
        job.Finish();
    }
    EXPECT_EQ(pages, 12);
    const std::string ps = ReadAll(path);
    // The line break ties the match to the start of a line, and the colon keeps the "%%Pages:"
    // comment out of the count.
    EXPECT_EQ(CountOf(ps, "\n%%Page: "), 12);
    EXPECT_GE(CountOf(ps, "colorimage"), 12) << "every page shows its part of the picture";
    EXPECT_EQ(view->begun, 1);
    EXPECT_EQ(view->ended, 1);
    EXPECT_EQ(view->GetPrintTextSize(), 0) << "reset after the job";
    // The plan is still available after Finish, so the recorded zooms and text sizes can be
    // compared with it here.
    ASSERT_EQ(view->zooms.size(), 12u) << "overlays on every page";
    EXPECT_DOUBLE_EQ(view->zooms.front(), job.Plan()->scale);
    EXPECT_EQ(view->textSizes.front(), PosterPrintTextSize(*job.Plan(), 8));
}

TEST_F(ImageExportGui, EachPosterPageShowsItsPartOfThePictureAndOverlay)
{
    OffscreenBitmap picture;
    FillQuarters(picture, 300, 200);
    Show(picture.GetSource(), 1.0);
    const PosterSettings settings{4, 3, 8, true};
    PosterPrintJob job(*view, settings);
    // 4 x 3 pages of 100 x 100: scale 4/3, the picture 400 x 267 with 16
    // blank rows above and 17 below.
    const wxImage poster = PrintIntoPoster(job, settings, 100, 100).ConvertToImage();
    if (const char* folder = std::getenv("TESSARUNE_TEST_OUTPUT"); folder != nullptr && *folder != '\0')
        poster.SaveFile(wxString::FromUTF8((fs::path(folder) / "poster-quarters.png").string()), wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(job.Plan().has_value());
    EXPECT_EQ(job.Plan()->marginY, 16);
    const auto at = [&](int x, int y) { return MakePixelWord(poster.GetRed(x, y), poster.GetGreen(x, y), poster.GetBlue(x, y)); };
    struct Row {
        const char* name;
        int imageX, imageY;
        uint32_t colour;
    };
    const Row rows[] = {
        {"top left quarter on page 1", 20, 20, kQuarterColours[0]},
        {"top right quarter on page 4", 280, 20, kQuarterColours[1]},
        {"bottom left quarter on page 9", 20, 180, kQuarterColours[2]},
        {"bottom right quarter on page 7", 200, 150, kQuarterColours[3]},
        {"the overlay square in the middle", 150, 100, MakePixelWord(0, 0, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Image points are scaled by 4/3 and moved down by the margin of 16. (20, 180) lands on
        // (26, 256), in column 0 and row 2, which is page 9. The middle (150, 100) lands on (200,
        // 149), exactly where pages 6 and 7 meet, so the square must continue across the seam.
        EXPECT_EQ(at(static_cast<int>(row.imageX * 4.0 / 3.0), 16 + static_cast<int>(row.imageY * 4.0 / 3.0)),
                  row.colour);
    }
    EXPECT_EQ(at(200, 5), MakePixelWord(255, 255, 255)) << "the margin above the picture stays blank";
    // The picture covers rows 16 to 282, so row 295 lies in the blank strip below it.
    EXPECT_EQ(at(200, 295), MakePixelWord(255, 255, 255)) << "and the one below";
}

TEST_F(ImageExportGui, PrintShowsThePreviewWritesThePosterKeysAndWithoutAPrinterPrintsNothing)
{
    // The scoped object makes this empty store the current one, so the test starts from default
    // settings and leaves the user's own alone. The store is declared first and therefore outlives
    // it.
    MapConfigStore store;
    ScopedConfigStore scoped(store);
    OffscreenBitmap picture;
    FillQuarters(picture, 300, 200);
    Show(picture.GetSource(), 1.0);

    // Cancelled preview: no print dialog, no key written.
    testgui::ExpectModal([](wxDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Poster Preview");
        return static_cast<int>(wxID_CANCEL);
    });
    testgui::SendMenuCommand(*view, kPrint);
    EXPECT_FALSE(store.Has(kPosterSizeXKey));

    // "Print" in the preview, then a print dialog that gives no printer.
    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& dialog) {
        auto& preview = dynamic_cast<PosterPreviewDialog&>(dialog);
        EXPECT_EQ(preview.GetColumns(), 4);
        EXPECT_EQ(preview.GetRows(), 3);
        EXPECT_EQ(preview.GetFontSize(), 8);
        testgui::SaveScreenshot(dialog, "posterpreview-quarters");
        preview.ColumnsControl()->SetValue(2);
        preview.RowsControl()->SetValue(2);
        preview.FontSizeControl()->SetValue(10);
        testgui::Click(*dialog.FindWindow(wxID_OK));
    }));
    std::string printDialog;
    // Answers are used in the order they were registered: the preview takes the first, the print
    // dialog this one.
    testgui::AnswerNextModal(wxID_OK, &printDialog);
    testgui::SendMenuCommand(*view, kPrint);
    EXPECT_EQ(printDialog, "Print");
    // The settings are stored once the preview is accepted, even though no page is printed
    // afterwards.
    EXPECT_EQ(ReadPosterSettings(store), (PosterSettings{2, 2, 10, true}));
    EXPECT_TRUE(store.ReadBool(kPosterCenteredKey, false));
    EXPECT_EQ(view->begun, 0) << "no printer context: nothing printed";
    EXPECT_EQ(view->GetPrintTextSize(), 0);
}

// A host that ignores every call, for a GelView that needs one but whose status texts and clicks
// do not matter here.
class PosterHost : public GelViewHost {
public:
    void SetStatusText(const wxString&) override {}
    void OnViewClicked(ImageView&, wxMouseEvent&) override {}
    void UpdateExaggerationControls() override {}
    void ShowExaggeration() override {}
};

TEST_F(ImageExportGui, AGelViewPrintsItsSpotOutlinesOnThePoster)
{
    synthgel::GelSpec spec;
    spec.rows = 240;
    spec.columns = 320;
    spec.background = 2000;
    struct Place {
        float x, y, r;
    };
    const Place places[] = {{60, 60, 8}, {160, 120, 10}, {260, 190, 9}};
    for (const Place& p : places)
        spec.spots.push_back({p.x, p.y, p.r / 2, p.r / 2, 20000});
    Gel gel(nullptr, 0);
    // The rendered pixels are placed straight into the gel, with no file behind it, and the use
    // count is set by hand.
    gel.RawImage() = std::move(synthgel::Render(spec).image);
    gel.RawImage().useCount = 1;
    gel.Spots().Clear();
    int id = 1;
    for (const Place& p : places) {
        // Each spot record gets the centre and radius of a rendered spot, so outlines and pixels
        // coincide. The ids run from 1 in the order of places.
        Spot spot = gelviewtest::SquareOutlineSpot(id++, p.x, p.y, p.r);
        gel.Spots().AppendSpot(std::move(spot), true);
    }
    GelViewSet set;
    PosterHost host;
    auto* holder = new wxFrame(nullptr, wxID_ANY, "Gel poster", wxPoint(0, 0), wxSize(640, 520));
    auto* gelView = new GelView(holder, set, &gel, &host, nullptr);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(gelView, 1, wxEXPAND);
    holder->SetSizer(sizer);
    holder->Show();
    holder->Layout();
    Settle();
    set.SetView(1.0, 160, 120, true);
    gelView->Redraw();
    gelView->GetCanvas().PaintNow();
    Settle();

    // The main window sends 1919 to the selected gel view: the preview shows.
    testgui::ExpectModal([](wxDialog& dialog) {
        EXPECT_NE(dynamic_cast<PosterPreviewDialog*>(&dialog), nullptr);
        return static_cast<int>(wxID_CANCEL);
    });
    testgui::SendMenuCommand(*gelView, kPrint);

    const PosterSettings settings{4, 3, 8, true};
    PosterPrintJob job(*gelView, settings);
    // 4 x 3 pages of 160 make 640 x 480, exactly twice the 320 x 240 gel in both directions.
    const wxImage poster = PrintIntoPoster(job, settings, 160, 160).ConvertToImage();
    if (const char* folder = std::getenv("TESSARUNE_TEST_OUTPUT"); folder != nullptr && *folder != '\0')
        poster.SaveFile(wxString::FromUTF8((fs::path(folder) / "poster-gelview.png").string()), wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(job.Plan().has_value());
    // PrintIntoPoster has already finished the job, so the print text size is back at 0.
    EXPECT_EQ(gelView->GetPrintTextSize(), 0);
    // The picture fills the poster's width: 640 / 320 = 2 device pixels per
    // image pixel. The background between spots is light grey.
    EXPECT_DOUBLE_EQ(job.Plan()->scale, 2.0);
    const int my = job.Plan()->marginY;
    // Image point (110, 60) lies clear of all three spots. The spot centre is compared with this
    // measured value, because the grey levels depend on the display range taken from the image
    // statistics.
    const unsigned char background = poster.GetRed(2 * 110, my + 2 * 60);
    EXPECT_GT(background, 150);
    EXPECT_LT(poster.GetRed(2 * 160, my + 2 * 120), background) << "a dark spot centre";
}

}  // namespace
