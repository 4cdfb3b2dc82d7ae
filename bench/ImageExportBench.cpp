// Speed of the image views' export: a 4000 x 5000 16-bit gel saved as the
// RGB TIFF of "Save image in file..." (the picture's words to RGB bytes and
// the file written byte by byte), and printed as a 4 x 3 poster into a
// PostScript file on A4 pages through the print job, as a printer would
// receive it (needs a display). Reports seconds, megabytes and pages.

#include "bench/GelRaster.h"
#include "bench/ViewGel.h"
#include "bench/WxStart.h"
#include "core/image/RasterSource.h"
#include "gui/widgets/Printing.h"
#include "viewer/ImageCanvas.h"
#include "viewer/ImageExport.h"
#include "viewer/ImageView.h"
#include "viewer/OffscreenBitmap.h"
#include "viewer/PosterPrintJob.h"
#include "viewer/RgbTiffFile.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <wx/dcps.h>
#include <wx/frame.h>

namespace {

constexpr int kGelWidth = 4000;
constexpr int kGelHeight = 5000;

const Image16& Gel()
{
    static const Image16 image = bench::RenderViewGel(kGelWidth, kGelHeight, 2500, 21);
    return image;
}

std::filesystem::path TempFile(const std::string& name)
{
    return std::filesystem::temp_directory_path() / ("tessarune-bench-" + std::to_string(::getpid()) + "-" + name);
}

// The whole gel rendered 1:1, converted to RGB bytes and written as a TIFF.
void BM_SaveTiff(benchmark::State& state)
{
    bench::GelRaster gel(Gel(), false);
    OffscreenBitmap picture;
    picture.Create(kGelWidth, kGelHeight);
    gel.RenderScaled(0, 0, kGelWidth, kGelHeight, picture.GetPixels(), 0, 0, kGelWidth, kGelHeight,
                     picture.GetRowLength());
    const std::filesystem::path path = TempFile("gel.tif");
    for (auto _ : state) {
        const std::vector<uint8_t> rgb = RgbBytesOf(picture);
        if (WriteRgbTiffFile(path, kGelWidth, kGelHeight, rgb) != RgbTiffWriteResult::Written) {
            state.SkipWithError("the TIFF was not written");
            break;
        }
    }
    const double bytes = static_cast<double>(kRgbTiffPixelOffset) + 3.0 * kGelWidth * kGelHeight;
    if (std::filesystem::file_size(path) != static_cast<uintmax_t>(bytes))
        state.SkipWithError("wrong file size");
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["file_MB"] = bytes / 1e6;
    state.SetLabel("4000x5000 gel to an RGB TIFF");
}
BENCHMARK(BM_SaveTiff)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 4 x 3 poster of the whole gel, with the view's (empty) overlays, into a
// PostScript file of A4 pages.
void BM_PosterIntoPostScript(benchmark::State& state)
{
    if (!bench::StartWx()) {
        state.SkipWithError("no display");
        return;
    }
    bench::GelRaster gel(Gel(), false);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(400, 300));
    auto* view = new ImageView(frame, wxID_ANY);
    view->GetCanvas().SetSource(&gel);
    const std::filesystem::path path = TempFile("poster.ps");
    int pages = 0;
    for (auto _ : state) {
        PosterPrintJob job(*view, PosterSettings{4, 3, 8, true});
        PrintJobPrintout printout(job, "Printing...");
        wxPrintData data;
        data.SetFilename(wxString::FromUTF8(path.string()));
        data.SetPrintMode(wxPRINT_MODE_FILE);
        data.SetPaperId(wxPAPER_A4);
        wxPostScriptDC dc(data);
        pages = RenderPrintout(printout, dc, wxSize(210, 297));
        job.Finish();
    }
    const double megabytes = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::filesystem::remove(path);
    if (pages != 12)
        state.SkipWithError("not 12 pages");
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
    state.counters["pages"] = pages;
    state.counters["ps_MB"] = megabytes;
    state.SetLabel("4000x5000 gel, 4 x 3 A4 pages, PostScript");
}
BENCHMARK(BM_PosterIntoPostScript)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
