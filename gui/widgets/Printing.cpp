/*
 * Gathers the print settings shared by the whole process and runs print jobs with them. The
 * settings are seeded from the default printer's entry in the CUPS option files, then copied into
 * each print dialog and written back once a print has succeeded. A PrintJob reaches the printing
 * framework through PrintJobPrintout, which must be prepared on a usable device context before it
 * draws a page. HTML resources take the same dialog path with wxHtmlPrintout, while RenderPrintout
 * drives the printout callbacks itself on a context given by the caller.
 */
#include "gui/widgets/Printing.h"

#include "gui/MessageBox.h"
#include "gui/widgets/PrinterDefaults.h"
#include "gui/widgets/TextFiles.h"
#include "gui/widgets/TextResource.h"

#include <cstdlib>
#include <optional>

#include <wx/html/htmprint.h>
#include <wx/paper.h>
#include <wx/printdlg.h>
#include <wx/utils.h>

namespace {

// An option file is a handful of lines; a huge one is not read.
constexpr std::size_t kMaxOptionFileBytes = 1u << 20;

// When no text comes back the result is empty, so callers treat such a file like one that names no
// printer.
std::string ReadOptionFile(const std::filesystem::path& path)
{
    return ReadTextFile(path, kMaxOptionFileBytes).value_or(std::string());
}

// Copies, orientation, collation and paper stay as they are in `data` when the printer gives no
// value. Colour, duplex and quality are written every time, falling back to colour, one-sided and
// high quality.
void ApplyDefaults(const PrinterDefaults& d, wxPrintData& data)
{
    if (d.copies)
        data.SetNoCopies(*d.copies);
    if (d.landscape)
        data.SetOrientation(*d.landscape ? wxLANDSCAPE : wxPORTRAIT);
    if (d.collate)
        data.SetCollate(*d.collate);
    data.SetColour(d.colour.value_or(true));
    // A paper id takes precedence over millimetres. An id missing from the paper database leaves
    // the paper unchanged, even if both measurements are present.
    if (d.paperId) {
        const auto id = static_cast<wxPaperSize>(*d.paperId);
        if (const wxPrintPaperType* paper = wxThePrintPaperDatabase->FindPaperType(id)) {
            data.SetPaperId(id);
            // The database holds tenths of a millimetre while the print data takes whole ones: A4
            // is 2100 by 2970 and becomes 210 by 297. The integer division drops any remainder.
            const wxSize tenths = paper->GetSize();
            data.SetPaperSize(wxSize(tenths.x / 10, tenths.y / 10));
        }
    } else if (d.paperWidthMm && d.paperHeightMm) {
        data.SetPaperId(wxPAPER_NONE);
        data.SetPaperSize(wxSize(*d.paperWidthMm, *d.paperHeightMm));
    }
    data.SetDuplex(d.duplex == 2 ? wxDUPLEX_VERTICAL : d.duplex == 1 ? wxDUPLEX_HORIZONTAL : wxDUPLEX_SIMPLEX);
    data.SetQuality(d.quality.value_or(wxPRINT_QUALITY_HIGH));
}

}  // namespace

SharedPrintData& SharedPrintData::Get()
{
    // Made once and never destroyed: the print data holds GTK objects that
    // must not be released after the GUI library has shut down.
    static SharedPrintData* data = new SharedPrintData();
    return *data;
}

std::vector<std::filesystem::path> LpOptionsFiles()
{
    std::vector<std::filesystem::path> files{"/etc/cups/lpoptions"};
    if (const char* home = std::getenv("HOME"); home && *home)
        files.push_back(std::filesystem::path(home) / ".cups" / "lpoptions");
    return files;
}

bool SharedPrintData::InitFromPrinter(const std::string& printerName)
{
    return InitFromPrinter(printerName, LpOptionsFiles());
}

bool SharedPrintData::InitFromPrinter(const std::string& printerName,
                                      const std::vector<std::filesystem::path>& optionFiles)
{
    if (printerName.empty())
        return false;
    std::string text;
    // The added newline keeps the last line of one file from running into the first line of the
    // next. File order matters, since later lines override earlier ones.
    for (const auto& file : optionFiles)
        text += ReadOptionFile(file) + "\n";
    const std::optional<PrinterDefaults> defaults = PrinterDefaultsInLpOptions(text, printerName);
    if (!defaults)
        return false;
    SetPrinterName(wxString::FromUTF8(printerName));
    ApplyDefaults(*defaults, *this);
    return true;
}

std::string GetDefaultPrinterName()
{
    static const std::string name = [] {
        // A variable that is set but empty counts as unset, so an empty LPDEST falls through to
        // PRINTER.
        for (const char* variable : {"LPDEST", "PRINTER"}) {
            if (const char* value = std::getenv(variable); value && *value)
                return std::string(value);
        }
        // The user's file wins over the system's.
        std::optional<std::string> found;
        for (const auto& file : LpOptionsFiles()) {
            if (auto name = DefaultPrinterInLpOptions(ReadOptionFile(file)))
                found = name;
        }
        return found.value_or(std::string());
    }();
    return name;
}

void InitPrintDataOnce()
{
    static bool done = false;
    if (done)
        return;
    // Set whatever the outcome of the lookup: if the default printer has no entry, the shared data
    // keeps its present values and no second attempt is made.
    done = true;
    SharedPrintData::Get().InitFromPrinter(GetDefaultPrinterName());
}

PrintJobPrintout::PrintJobPrintout(PrintJob& job, const wxString& title) : wxPrintout(title), job_(job) {}

// Without a usable context `prepared_` stays false, which makes OnPrintPage refuse every page and
// AskPrinterSetup report failure.
void PrintJobPrintout::OnPreparePrinting()
{
    wxDC* dc = GetDC();
    if (!dc || !dc->IsOk())
        return;
    // The printing framework needs at least one page.
    pages_ = std::max(job_.PreparePages(*dc), 1);
    prepared_ = true;
}

bool PrintJobPrintout::OnPrintPage(int page)
{
    wxDC* dc = GetDC();
    if (!dc || !prepared_ || page < 1 || page > pages_)
        return false;
    job_.PrintPage(*dc, page);
    return true;
}

// Agrees with the range from GetPageInfo: before preparation `pages_` is 0 and both report the
// single page 1; with three pages both give 1 to 3.
bool PrintJobPrintout::HasPage(int page) { return page >= 1 && page <= std::max(pages_, 1); }

void PrintJobPrintout::GetPageInfo(int* minPage, int* maxPage, int* selFrom, int* selTo)
{
    const int last = std::max(pages_, 1);
    *minPage = 1;
    *maxPage = last;
    *selFrom = 1;
    *selTo = last;
}

bool AskPrinterSetup(wxWindow* parent, PrintJob& job, const wxString& title)
{
    InitPrintDataOnce();
    wxPrintDialogData dialogData(SharedPrintData::Get());
    wxPrinter printer(&dialogData);
    PrintJobPrintout printout(job, title);
    if (!printer.Print(parent, &printout, true) || !printout.WasPrepared())
        return false;
    // Read back from the printer because wxPrinter works on its own copy of the dialog data, so
    // `dialogData` does not show what the user chose.
    SharedPrintData::Get() = printer.GetPrintDialogData().GetPrintData();
    return true;
}

std::unique_ptr<wxHtmlPrintout> MakeHtmlResourcePrintout(const wxString& header, const wxString& footer,
                                                         std::string_view resourceName)
{
    auto printout = std::make_unique<wxHtmlPrintout>(kProductName);
    printout->SetHeader(header, wxPAGE_ALL);
    printout->SetFooter(footer, wxPAGE_ALL);
    const std::optional<std::string> page = LoadTextResource(resourceName);
    printout->SetHtmlText(page ? wxString::FromUTF8(*page) : wxString(), wxString(), true);
    return printout;
}

bool PrintHtmlResource(wxWindow* parent, const wxString& header, const wxString& footer,
                       std::string_view resourceName)
{
    InitPrintDataOnce();
    std::unique_ptr<wxHtmlPrintout> printout = MakeHtmlResourcePrintout(header, footer, resourceName);
    wxPrintDialogData dialogData(SharedPrintData::Get());
    wxPrinter printer(&dialogData);
    // Print only borrows the printout, which the unique_ptr frees on return.
    if (!printer.Print(parent, printout.get(), true))
        return false;
    SharedPrintData::Get() = printer.GetPrintDialogData().GetPrintData();
    return true;
}

int RenderPrintout(wxPrintout& printout, wxDC& dc, const wxSize& pageMm)
{
    if (!dc.IsOk() || pageMm.x <= 0 || pageMm.y <= 0)
        return 0;
    const wxSize ppi = dc.GetPPI();
    // An inch is 25.4 mm, written as 10 / 254 to stay in integers. At 300 dots per inch a 210 mm
    // width gives 210 * 300 * 10 / 254 = 2480 pixels, rounded down.
    const wxSize pixels(pageMm.x * ppi.x * 10 / 254, pageMm.y * ppi.y * 10 / 254);
    printout.SetDC(&dc);
    printout.SetPPIScreen(wxGetDisplayPPI());
    printout.SetPPIPrinter(ppi);
    printout.SetPageSizePixels(pixels.x, pixels.y);
    printout.SetPaperRectPixels(wxRect(wxPoint(0, 0), pixels));
    printout.SetPageSizeMM(pageMm.x, pageMm.y);
    // Preparation lays the pages out from the context, resolutions and sizes set above, and the
    // page range asked for below depends on its result.
    printout.OnPreparePrinting();

    int minPage = 0, maxPage = 0, from = 0, to = 0;
    printout.GetPageInfo(&minPage, &maxPage, &from, &to);
    int drawn = 0;
    printout.OnBeginPrinting();
    if (printout.OnBeginDocument(minPage, maxPage)) {
        for (int page = minPage; page <= maxPage && printout.HasPage(page); ++page) {
            dc.StartPage();
            const bool more = printout.OnPrintPage(page);
            dc.EndPage();
            // A page whose OnPrintPage returns false is still counted, since it was started and
            // ended on the context; the loop stops after it.
            ++drawn;
            if (!more)
                break;
        }
        printout.OnEndDocument();
    }
    printout.OnEndPrinting();
    // The context belongs to the caller and may go away before the printout does, so the pointer
    // is not kept.
    printout.SetDC(nullptr);
    return drawn;
}
