#include "viewer/PosterPrintJob.h"

#include "core/base/ConfigStore.h"
#include "core/image/RasterSource.h"
#include "gui/MessageBox.h"
#include "gui/widgets/PosterPreviewDialog.h"
#include "viewer/ImageCanvas.h"
#include "viewer/ImageView.h"

#include <utility>

#include <wx/dcmemory.h>
#include <wx/paper.h>
#include <wx/utils.h>

namespace {

constexpr int kMaxPages = 99;     // per direction, as the preview's spin controls
constexpr int kMaxFontSize = 32;

int ReadInRange(const ConfigStore& store, const char* key, int fallback, int highest)
{
    const long value = store.ReadLong(key, fallback);
    return value >= 1 && value <= highest ? static_cast<int>(value) : fallback;
}

}  // namespace

PosterSettings ReadPosterSettings(const ConfigStore& store)
{
    PosterSettings settings;
    settings.columns = ReadInRange(store, kPosterSizeXKey, settings.columns, kMaxPages);
    settings.rows = ReadInRange(store, kPosterSizeYKey, settings.rows, kMaxPages);
    settings.fontSize = ReadInRange(store, kPosterFontSizeKey, settings.fontSize, kMaxFontSize);
    settings.centred = store.ReadBool(kPosterCenteredKey, settings.centred);
    return settings;
}

void WritePosterSettings(ConfigStore& store, const PosterSettings& settings)
{
    store.WriteLong(kPosterSizeXKey, settings.columns);
    store.WriteLong(kPosterSizeYKey, settings.rows);
    store.WriteLong(kPosterFontSizeKey, settings.fontSize);
    store.WriteBool(kPosterCenteredKey, true);
}

PosterPrintJob::PosterPrintJob(ImageView& view, const PosterSettings& settings) : view_(view), settings_(settings)
{
}

PosterPrintJob::~PosterPrintJob() { Finish(); }

int PosterPrintJob::PreparePages(wxDC& dc)
{
    Finish();
    RasterSource* source = view_.GetCanvas().GetSource();
    if (source == nullptr)
        return 1;
    const wxSize page = dc.GetSize();
    plan_ = PlanPoster(source->GetWidth(), source->GetHeight(), page.x, page.y, settings_.columns, settings_.rows);
    if (!plan_)
        return 1;
    busy_ = std::make_unique<wxBusyCursor>();
    source_ = source;
    // A source without pixels prints blank pages; EndAccess balances it either way.
    static_cast<void>(source_->BeginAccess());
    printing_ = true;
    picture_.Create(plan_->imageWidth, plan_->imageHeight);
    if (!picture_.IsEmpty()) {
        picture_.Fill(0);
        source_->RenderScaled(0, 0, plan_->imageWidth, plan_->imageHeight, picture_.GetPixels(), 0, 0,
                              plan_->imageWidth, plan_->imageHeight, picture_.GetRowLength());
        memory_ = std::make_unique<wxMemoryDC>(picture_.SyncToBitmap());
    } else {
        memory_ = std::make_unique<wxMemoryDC>();
    }
    view_.BeginPrinting(*memory_, dc);
    view_.SetPrintTextSize(PosterPrintTextSize(*plan_, settings_.fontSize));
    return plan_->PageCount();
}

void PosterPrintJob::PrintPage(wxDC& dc, int page)
{
    if (!printing_ || !plan_ || page < 1 || page > plan_->PageCount())
        return;
    const int row = (page - 1) / plan_->columns;
    const int column = (page - 1) % plan_->columns;
    const PosterPagePart part = PosterPageAt(*plan_, row, column);
    if (part.empty || part.destWidth <= 0 || part.destHeight <= 0)
        return;  // the page is still printed, blank
    if (memory_ && memory_->IsOk())
        dc.StretchBlit(part.destX, part.destY, part.destWidth, part.destHeight, memory_.get(), part.srcX,
                       part.srcY, part.srcWidth, part.srcHeight, wxCOPY);
    const wxPoint origin = dc.GetDeviceOrigin();
    dc.SetDeviceOrigin(origin.x + part.destX, origin.y + part.destY);
    view_.PaintOverlays(dc, part.overlayX, part.overlayY, plan_->scale, part.destWidth, part.destHeight);
    dc.SetDeviceOrigin(origin.x, origin.y);
}

void PosterPrintJob::Finish()
{
    if (!printing_)
        return;
    printing_ = false;
    view_.SetPrintTextSize(0);
    if (source_ != nullptr)
        source_->EndAccess();
    source_ = nullptr;
    view_.EndPrinting();
    memory_.reset();
    picture_.Create(0, 0);
    busy_.reset();
}

wxSize EstimatedPosterPageSize(const wxPrintData& data)
{
    wxSize tenths(2100, 2970);
    if (const wxPrintPaperType* paper = wxThePrintPaperDatabase->FindPaperType(data.GetPaperId()))
        tenths = paper->GetSize();
    else if (data.GetPaperSize().x > 0 && data.GetPaperSize().y > 0)
        tenths = data.GetPaperSize() * 10;
    if (tenths.x <= 0 || tenths.y <= 0)
        tenths = wxSize(2100, 2970);
    if (data.GetOrientation() == wxLANDSCAPE)
        std::swap(tenths.x, tenths.y);
    return tenths;
}

bool PrintPoster(ImageView& view)
{
    RasterSource* source = view.GetCanvas().GetSource();
    if (source == nullptr || source->GetWidth() <= 0 || source->GetHeight() <= 0)
        return false;
    InitPrintDataOnce();
    ConfigStore& store = GetConfigStore();
    PosterSettings settings = ReadPosterSettings(store);
    const wxSize page = EstimatedPosterPageSize(SharedPrintData::Get());
    {
        PosterPreviewDialog preview(&view, source->GetWidth(), source->GetHeight(), page.x, page.y,
                                    settings.columns, settings.rows, settings.fontSize, settings.centred);
        if (preview.ShowModal() != wxID_OK)
            return false;
        settings.columns = preview.GetColumns();
        settings.rows = preview.GetRows();
        settings.fontSize = preview.GetFontSize();
    }
    WritePosterSettings(store, settings);
    PosterPrintJob job(view, settings);
    const bool printed = AskPrinterSetup(GetDialogParent(&view), job, "Printing...");
    job.Finish();
    return printed;
}
