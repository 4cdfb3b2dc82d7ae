#pragma once

#include "gui/widgets/Printing.h"
#include "viewer/OffscreenBitmap.h"
#include "viewer/PosterPages.h"

#include <memory>
#include <optional>

class ConfigStore;
class ImageView;
class RasterSource;
class wxBusyCursor;
class wxMemoryDC;

// The poster values of the program configuration: pages across and down
// (1-99), the text size of the overlay labels (1-32) and the centred flag
// handed to the preview. Values out of range read as their defaults.
struct PosterSettings {
    int columns = 4;
    int rows = 3;
    int fontSize = 8;
    bool centred = true;

    friend bool operator==(const PosterSettings&, const PosterSettings&) = default;
};

inline constexpr const char* kPosterSizeXKey = "Poster Size X";
inline constexpr const char* kPosterSizeYKey = "Poster Size Y";
inline constexpr const char* kPosterFontSizeKey = "Poster Font Size";
inline constexpr const char* kPosterCenteredKey = "Poster Centered";

PosterSettings ReadPosterSettings(const ConfigStore& store);
// Writes all four keys; "Poster Centered" is always written as true.
void WritePosterSettings(ConfigStore& store, const PosterSettings& settings);

// The whole picture of an image view printed as a poster of
// columns x rows pages. When the printer's context is known the source is
// rendered once at 1:1 into a bitmap; each page then stretches its part of
// that bitmap onto the page and lets the view draw its overlays over it at
// the poster's scale (PosterPages.h). Between the first page and the end of
// the job the view is in printing mode (BeginPrinting, its print text size
// set for the labels); Finish, or the destructor, ends it.
class PosterPrintJob : public PrintJob {
public:
    PosterPrintJob(ImageView& view, const PosterSettings& settings);
    ~PosterPrintJob() override;
    PosterPrintJob(const PosterPrintJob&) = delete;
    PosterPrintJob& operator=(const PosterPrintJob&) = delete;

    // The page size is the context's size in device pixels.
    int PreparePages(wxDC& dc) override;
    void PrintPage(wxDC& dc, int page) override;
    // Ends the printing mode and frees the bitmap; nothing when not begun.
    void Finish();

    const std::optional<PosterPlan>& Plan() const { return plan_; }

private:
    ImageView& view_;
    PosterSettings settings_;
    std::optional<PosterPlan> plan_;
    RasterSource* source_ = nullptr;  // accessed from PreparePages to Finish
    OffscreenBitmap picture_;
    std::unique_ptr<wxMemoryDC> memory_;
    std::unique_ptr<wxBusyCursor> busy_;  // while the pages are made
    bool printing_ = false;
};

// The page proportions the preview shows before the print dialog has run:
// the shared print data's paper in tenths of a millimetre, turned for
// landscape (A4 when it names no paper).
wxSize EstimatedPosterPageSize(const wxPrintData& data);

// Poster printing of the view (cmd::kPrint): the "Poster Preview" dialog
// with the configured values, which it writes back after "Print"; then the
// print dialog, which prints the job on the chosen printer. False when the
// view shows nothing, the preview is cancelled or nothing was printed.
//
// GTK runs the print dialog and the printing as one operation, and a page
// count cannot be withdrawn once it runs, so the preview comes before the
// print dialog here and shows the pages in the paper's proportions.
bool PrintPoster(ImageView& view);
