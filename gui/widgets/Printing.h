#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <wx/cmndata.h>
#include <wx/print.h>

class wxHtmlPrintout;

// The printer settings that all printing of the program shares, for the
// whole process. They start from the default printer's document properties
// (once per process) and keep the last choice confirmed in a print dialog.
class SharedPrintData : public wxPrintData {
public:
    using wxPrintData::operator=;

    static SharedPrintData& Get();

    // Takes the default document properties of the named printer from the
    // CUPS option files; false (nothing changed) for an empty name or a
    // printer they do not name.
    bool InitFromPrinter(const std::string& printerName);
    bool InitFromPrinter(const std::string& printerName, const std::vector<std::filesystem::path>& optionFiles);
};

// The CUPS option files: the system's, then the user's.
std::vector<std::filesystem::path> LpOptionsFiles();

// The first call fills the shared print data from the default printer;
// later calls do nothing.
void InitPrintDataOnce();

// The default printer ($LPDEST, $PRINTER, then the option files), or empty.
// Looked up once per process.
std::string GetDefaultPrinterName();

// Something to print. On GTK the print dialog and the printing are one
// operation, so the pages are drawn by callbacks once the user has confirmed
// the dialog, on the printer's device context.
class PrintJob {
public:
    virtual ~PrintJob() = default;
    // The printer is known (page size: dc.GetSize()); lay the pages out and
    // return how many there are (at least 1).
    virtual int PreparePages(wxDC& dc) = 0;
    // Draws page `page` (from 1).
    virtual void PrintPage(wxDC& dc, int page) = 0;
};

// The printout that runs a PrintJob; usable with any device context.
class PrintJobPrintout : public wxPrintout {
public:
    PrintJobPrintout(PrintJob& job, const wxString& title);

    void OnPreparePrinting() override;
    bool OnPrintPage(int page) override;
    bool HasPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* selFrom, int* selTo) override;

    // True once the printout was prepared on a usable device context.
    bool WasPrepared() const { return prepared_; }

private:
    PrintJob& job_;
    int pages_ = 0;
    bool prepared_ = false;
};

// Runs the print dialog over a copy of the shared print data and, when the
// user confirms it and the printer's device context is usable, prints the
// job and keeps the chosen settings as the shared print data. False when
// cancelled or when no usable printer context came about (nothing printed).
bool AskPrinterSetup(wxWindow* parent, PrintJob& job, const wxString& title = "Tessarune");

// The printout of an HTML text resource titled "Tessarune", with a header
// and footer on every page; an unknown resource prints an empty page.
std::unique_ptr<wxHtmlPrintout> MakeHtmlResourcePrintout(const wxString& header, const wxString& footer,
                                                         std::string_view resourceName);

// Prints the HTML text resource after the print dialog; when printing
// succeeded, the printer's settings become the shared print data.
bool PrintHtmlResource(wxWindow* parent, const wxString& header, const wxString& footer,
                       std::string_view resourceName);

// Renders every page of a printout onto `dc` (a PostScript, SVG or memory
// context) as a printer would, with a page of `pageMm` millimetres at the
// context's resolution; returns the number of pages drawn.
int RenderPrintout(wxPrintout& printout, wxDC& dc, const wxSize& pageMm);
