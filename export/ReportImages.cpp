#include "export/ReportImages.h"

#include "core/base/OutputFile.h"
#include "core/base/ProgressScope.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/gel/GelImageSource.h"
#include "core/multimatch/GelComparison.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"
#include "core/spot/LineTrace.h"
#include "core/spot/SpotOutline.h"
#include "export/ReportSelection.h"
#include "gui/MessageBox.h"
#include "model/results/AnalysisSetList.h"
#include "model/results/SuperSpotGridTable.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

namespace {

namespace fs = std::filesystem;

// The background of the part of a crop that lies outside its gel.
constexpr unsigned char kOutsideGrey = 160;

void EnsureImageHandlers()
{
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
}

// ---- One-pixel red drawing straight into the image's RGB data -------------

void Plot(wxImage& image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight())
        return;
    unsigned char* pixel = image.GetData() + (static_cast<std::size_t>(y) * image.GetWidth() + x) * 3;
    pixel[0] = 255;
    pixel[1] = 0;
    pixel[2] = 0;
}

// A closed polygon through the points, each mapped by `map`.
template <typename Map>
void DrawOutline(wxImage& image, const std::vector<OutlinePoint>& points, Map&& map)
{
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto [x0, y0] = map(points[i]);
        const auto [x1, y1] = map(points[(i + 1) % points.size()]);
        TraceLine(x0, y0, x1, y1, [&image](int x, int y) { Plot(image, x, y); });
    }
}

// The circle of radius r around (cx, cy): the midpoint circle.
void DrawCircle(wxImage& image, int cx, int cy, int r)
{
    if (r <= 0) {
        Plot(image, cx, cy);
        return;
    }
    int x = r;
    int y = 0;
    int error = 1 - r;
    while (x >= y) {
        for (const auto& [px, py] : {std::pair{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}})
            Plot(image, cx + px, cy + py);
        ++y;
        if (error < 0) {
            error += 2 * y + 1;
        } else {
            --x;
            error += 2 * (y - x) + 1;
        }
    }
}

// The gel rectangle (left, top, width, height) as the views show it, in an
// image of that size; what lies outside the gel stays grey.
// `source` is between BeginAccess and EndAccess.
wxImage RenderGel(RasterSource& source, bool hasPixels, int left, int top, int width, int height)
{
    std::vector<uint32_t> words(static_cast<std::size_t>(width) * height,
                                MakePixelWord(kOutsideGrey, kOutsideGrey, kOutsideGrey));
    if (hasPixels)
        source.RenderScaled(left, top, width, height, words.data(), 0, 0, width, height, width);
    wxImage image(width, height, false);
    unsigned char* rgb = image.GetData();
    for (const uint32_t word : words) {
        *rgb++ = static_cast<unsigned char>(PixelRed(word));
        *rgb++ = static_cast<unsigned char>(PixelGreen(word));
        *rgb++ = static_cast<unsigned char>(PixelBlue(word));
    }
    return image;
}

// The picture as a PNG file, whole or not at all (OutputFile: a link
// planted under the name is replaced, never followed); the reason when it
// could not be written.
std::optional<std::string> SavePng(wxImage& image, const fs::path& file)
{
    EnsureImageHandlers();
    // Thousands of small pictures per report: the fastest compression
    // makes files about a third larger and saves most of the time.
    image.SetOption(wxIMAGE_OPTION_PNG_COMPRESSION_LEVEL, 1);
    // No per-row filter search (libpng's PNG_FILTER_NONE): for these small
    // pictures it costs more than it saves.
    image.SetOption(wxIMAGE_OPTION_PNG_FILTER, 0x08);
    wxMemoryOutputStream encoded;
    {
        wxLogNull quiet;  // the caller reports a failure in its own words
        if (!image.SaveFile(encoded, wxBITMAP_TYPE_PNG))
            return "cannot encode '" + file.string() + "' as PNG";
    }
    const wxStreamBuffer* buffer = encoded.GetOutputStreamBuffer();
    const auto* bytes = static_cast<const char*>(buffer->GetBufferStart());
    std::string error;
    if (!WriteWholeFile(file.string(), std::string_view(bytes, static_cast<std::size_t>(encoded.GetSize())), error))
        return error;
    return std::nullopt;
}

void ReportSaveFailure(const fs::path& file)
{
    ShowMessageBox(wxString::FromUTF8("Could not save the file '" + file.string() + "'"), "File Save", wxOK);
}

fs::path ImageFolder(const fs::path& reportFolder)
{
    const fs::path folder = reportFolder / "img";
    std::error_code error;
    fs::create_directories(folder, error);
    return folder;
}

std::string CropName(const std::string& textId, int k) { return textId + "_" + std::to_string(k) + ".png"; }

// Where a finished picture goes: saved at once, or handed to the pool.
// `report` asks for the "File Save" message when saving fails.
using PictureSink = std::function<void(wxImage& image, const fs::path& file, bool report)>;

void SaveNow(wxImage& image, const fs::path& file, bool report)
{
    if (SavePng(image, file) && report)
        ReportSaveFailure(file);
}

// Encodes and writes PNG files on a few worker threads: a report has
// thousands of crops, and compressing them takes most of its time. The
// pictures are drawn on the user-interface thread (the gel sources and the
// spot outlines are not shared with other threads); a worker gets only
// the RGB bytes and builds its own image from them, so no wx object is
// shared between threads. The queue is bounded; while it is full the
// producer lets window events run. Every picture that could not be written
// is kept with its reason. Threads that cannot be started leave the work to
// fewer; without any, the pictures are written on the calling thread.
class PngWriterPool {
public:
    explicit PngWriterPool(unsigned threads)
    {
        for (unsigned i = 0; i < threads; ++i) {
            try {
                workers_.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    ~PngWriterPool() { Stop(); }
    PngWriterPool(const PngWriterPool&) = delete;
    PngWriterPool& operator=(const PngWriterPool&) = delete;

    void Add(wxImage& image, const fs::path& file)
    {
        if (workers_.empty()) {
            if (std::optional<std::string> failure = SavePng(image, file))
                failed_.push_back(std::move(*failure));
            return;
        }
        Job job{image.GetWidth(), image.GetHeight(), {}, file};
        job.rgb.assign(image.GetData(), image.GetData() + static_cast<std::size_t>(job.width) * job.height * 3);
        std::unique_lock<std::mutex> lock(mutex_);
        while (queue_.size() >= kMaxQueued) {
            lock.unlock();
            YieldForProgress();
            lock.lock();
            spaceFree_.wait_for(lock, std::chrono::milliseconds(5));
        }
        queue_.push_back(std::move(job));
        workAdded_.notify_one();
    }

    // Waits until every picture is written; the reasons of the files that
    // could not be written.
    std::vector<std::string> Stop()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        workAdded_.notify_all();
        for (std::thread& worker : workers_)
            worker.join();
        workers_.clear();
        return failed_;
    }

private:
    struct Job {
        int width;
        int height;
        std::vector<unsigned char> rgb;
        fs::path file;
    };
    static constexpr std::size_t kMaxQueued = 64;

    void Work()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                workAdded_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty())
                    return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            spaceFree_.notify_one();
            wxImage image(job.width, job.height, false);
            std::copy(job.rgb.begin(), job.rgb.end(), image.GetData());
            if (std::optional<std::string> failure = SavePng(image, job.file)) {
                const std::lock_guard<std::mutex> lock(mutex_);
                failed_.push_back(std::move(*failure));
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable workAdded_;
    std::condition_variable spaceFree_;
    std::deque<Job> queue_;
    std::vector<std::string> failed_;
    std::vector<std::thread> workers_;
    bool stopping_ = false;
};

unsigned WriterThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 4u);
}

wxImage MakeSpotCrop(Spot& spot, Gel& gel, int halfSize)
{
    const int left = static_cast<int>(spot.x - static_cast<float>(halfSize));
    const int top = static_cast<int>(spot.y - static_cast<float>(halfSize));
    GelImageSource source(gel);
    const bool hasPixels = source.BeginAccess();
    wxImage image = RenderGel(source, hasPixels, left, top, 2 * halfSize, 2 * halfSize);
    source.EndAccess();
    const std::vector<OutlinePoint>& points = spot.GetOutline(&gel).points;
    if (!points.empty()) {
        const float originX = spot.x - static_cast<float>(halfSize);
        const float originY = spot.y - static_cast<float>(halfSize);
        DrawOutline(image, points, [originX, originY](const OutlinePoint& p) {
            return std::pair{static_cast<int>(static_cast<float>(p.x) - originX),
                             static_cast<int>(static_cast<float>(p.y) - originY)};
        });
    } else {
        DrawCircle(image, halfSize, halfSize, halfSize / 5);
    }
    return image;
}

void WriteSuperSpotPictures(const ComparedSuperSpot& superSpot, const fs::path& reportFolder, const PictureSink& sink)
{
    if (reportFolder.empty())
        return;
    const fs::path folder = ImageFolder(reportFolder);
    const std::string textId = SuperSpot::FormatId(&superSpot.Get(), nullptr);
    for (int k = 0; k < superSpot.GetGelCount(); ++k) {
        Gel* gel = superSpot.GetGel(k);
        if (gel == nullptr)
            continue;
        const fs::path file = folder / CropName(textId, k);
        if (Spot* spot = superSpot.SpotOnGel(k)) {
            wxImage image = MakeSpotCrop(*spot, *gel, kSpotCropHalfSize);
            sink(image, file, true);
            continue;
        }
        const std::optional<InterpolatedPosition> position = InterpolateSuperSpot(superSpot, k);
        if (!position)
            continue;
        const int h = kSpotCropHalfSize;
        GelImageSource source(*gel);
        const bool hasPixels = source.BeginAccess();
        wxImage image = RenderGel(source, hasPixels, static_cast<int>(position->x - h),
                                  static_cast<int>(position->y - h), 2 * h, 2 * h);
        source.EndAccess();
        DrawCircle(image, h, h, h / 5);
        sink(image, file, false);  // alone, a position picture that fails is left out quietly
    }
}

// The group image (WriteGroupGelImage); `failure` receives the reason when
// the file could not be written.
float GroupGelImage(AnalysisSetList& list, const fs::path& file, int tableGroup, int targetWidth,
                    std::optional<std::string>& failure)
{
    GelGroup* group = list.Table().GetGroup(tableGroup);
    const int position = group != nullptr ? group->GetIndex() : -1;
    Gel* gel = SelectSampleGel(list, position);
    if (gel == nullptr)
        return -1.0f;
    GelImageSource source(*gel);
    const bool hasPixels = source.BeginAccess();
    const int width = hasPixels ? source.GetWidth() : 0;
    const int height = hasPixels ? source.GetHeight() : 0;
    if (width <= 0 || height <= 0 || targetWidth <= 0) {
        source.EndAccess();
        failure = "cannot write '" + file.string() + "': the gel's image cannot be read";
        return -1.0f;
    }
    wxImage image = RenderGel(source, true, 0, 0, width, height);
    source.EndAccess();
    const float scale = static_cast<float>(targetWidth) / static_cast<float>(width);
    const int newHeight = std::max(1, static_cast<int>(static_cast<float>(height) * scale));
    image.Rescale(targetWidth, newHeight, wxIMAGE_QUALITY_BOX_AVERAGE);
    DrawSelectedSpotOutlines(list, image, scale, position);
    failure = SavePng(image, file);
    return scale;
}

}  // namespace

std::vector<float> CreateClickableGelImages(AnalysisSetList& list, const fs::path& reportFolder,
                                            std::vector<std::string>& failures)
{
    EnsureImageHandlers();
    SetProgressText("Creating clickable gel images...");
    const fs::path folder = ImageFolder(reportFolder);
    std::vector<float> scales;
    for (int t = 0; t < list.Table().GetGroupCount(); ++t) {
        std::optional<std::string> failure;
        scales.push_back(GroupGelImage(list, folder / ("gelgroup_" + std::to_string(t) + ".png"), t,
                                       kGroupImageWidth, failure));
        if (failure)
            failures.push_back(std::move(*failure));
    }
    return scales;
}

float WriteGroupGelImage(AnalysisSetList& list, const fs::path& file, int tableGroup, int targetWidth)
{
    std::optional<std::string> failure;
    const float scale = GroupGelImage(list, file, tableGroup, targetWidth, failure);
    if (failure)
        ReportSaveFailure(file);
    return scale;
}

void DrawSelectedSpotOutlines(AnalysisSetList& list, wxImage& image, float scale, int groupPosition)
{
    Gel* sample = SelectSampleGel(list, groupPosition);
    if (sample == nullptr || !image.IsOk())
        return;
    const SuperSpotGridTable& table = list.Table();
    for (int row = 0; row < table.GetRowCount(); ++row) {
        const std::optional<ComparedSuperSpot> superSpot = table.GetRowSuperSpot(row);
        if (!superSpot || !superSpot->AreAllSpotsSelected())
            continue;
        Spot* spot = superSpot->Get().GetSpotOnGel(sample);
        if (spot == nullptr)
            continue;
        const std::vector<OutlinePoint>& points = spot->GetOutline(sample).points;
        if (!points.empty()) {
            DrawOutline(image, points, [scale](const OutlinePoint& p) {
                return std::pair{static_cast<int>(std::floor(p.x * scale)), static_cast<int>(std::floor(p.y * scale))};
            });
        } else {
            DrawCircle(image, static_cast<int>(std::floor(spot->x * scale)),
                       static_cast<int>(std::floor(spot->y * scale)), static_cast<int>(std::ceil(spot->r * scale)));
        }
    }
}

std::vector<std::string> WriteSpotDetails(AnalysisSetList& list, const fs::path& reportFolder)
{
    EnsureImageHandlers();
    SetProgressText("Writing spot information...");
    const SuperSpotGridTable& table = list.Table();
    if (CountSelectedSuperSpotRows(table) == 0)
        return {};
    // Each crop takes the gel's pixels; holding them for the whole run loads
    // every compared gel once instead of once per superspot.
    const GelComparison& comparison = list.Comparison();
    std::vector<std::unique_ptr<GelImageSource>> held;
    for (int k = 0; k < comparison.GelCount(); ++k) {
        if (Gel* gel = comparison.GelAt(k)) {
            held.push_back(std::make_unique<GelImageSource>(*gel));
            // A gel without pixels draws nothing; EndAccess balances it either way.
            static_cast<void>(held.back()->BeginAccess());
        }
    }
    PngWriterPool pool(WriterThreads());
    // In a report every picture counts, a position picture too.
    const PictureSink toPool = [&pool](wxImage& image, const fs::path& file, bool) { pool.Add(image, file); };
    for (int row = 0; row < table.GetRowCount(); ++row) {
        const std::optional<ComparedSuperSpot> superSpot = table.GetRowSuperSpot(row);
        if (!superSpot || !superSpot->AreAllSpotsSelected())
            continue;
        YieldForProgress();
        WriteSuperSpotPictures(*superSpot, reportFolder, toPool);
    }
    std::vector<std::string> failed = pool.Stop();
    for (const std::unique_ptr<GelImageSource>& source : held)
        source->EndAccess();
    return failed;
}

void WriteSuperSpotImages(const ComparedSuperSpot& superSpot, const fs::path& reportFolder)
{
    WriteSuperSpotPictures(superSpot, reportFolder, SaveNow);
}

void WriteSpotCropImage(Spot& spot, Gel& gel, const fs::path& file, int halfSize)
{
    wxImage image = MakeSpotCrop(spot, gel, halfSize);
    SaveNow(image, file, true);
}
