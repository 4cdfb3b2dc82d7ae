/*
 * Checks printing without a printer. Print jobs and the quick help page are rendered through
 * RenderPrintout into SVG files, whose text is then searched. The print dialog is answered in
 * advance by the test helpers, so no test waits for a user. The last test reads printer option
 * files into the shared print data.
 */
#include "gui/widgets/Printing.h"
#include "gui/widgets/QuickHelpWindow.h"
#include "gui/widgets/TextResource.h"

#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestEnv.h"

#include <fstream>
#include <iterator>

#include <wx/dcsvg.h>
#include <wx/frame.h>
#include <wx/html/htmprint.h>

namespace {

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Draws one labelled box per page.
class BoxJob : public PrintJob {
public:
    // Runs before the pages are printed. It notes the size of the context and announces two pages,
    // which the printout then asks for as 1 and 2.
    int PreparePages(wxDC& dc) override
    {
        pageSize = dc.GetSize();
        return 2;
    }
    void PrintPage(wxDC& dc, int page) override
    {
        dc.DrawRectangle(10, 10, 100, 50);
        dc.DrawText(wxString::Format("box page %d", page), 20, 20);
        printed.push_back(page);
    }

    wxSize pageSize;
    // The page numbers in the order they were printed; still empty when nothing was printed.
    std::vector<int> printed;
};

class PrintingGui : public GuiTest {
protected:
    void TearDown() override
    {
        testgui::DestroyTopLevelWindows();
        GuiTest::TearDown();
    }
};

TEST_F(PrintingGui, APrintJobRendersItsPagesIntoAnSvgFile)
{
    // The job is declared before its printout and so outlives it, and what the printout draws can
    // be read from the job afterwards.
    BoxJob job;
    PrintJobPrintout printout(job, "Tessarune");
    testenv::TempDir dir;
    const auto path = dir / "job.svg";
    {
        // 595 x 842 at 72 dpi is A4 in points: 210 mm / 25.4 * 72 = 595 and 297 mm / 25.4 * 72 =
        // 842. The block closes the file before it is read.
        wxSVGFileDC dc(wxString::FromUTF8(path.string()), 595, 842, 72);
        EXPECT_EQ(RenderPrintout(printout, dc, wxSize(210, 297)), 2);
    }
    EXPECT_TRUE(printout.WasPrepared());
    EXPECT_EQ(job.printed, (std::vector<int>{1, 2}));
    const std::string svg = ReadAll(path);
    EXPECT_NE(svg.find("box page 1"), std::string::npos);
    EXPECT_NE(svg.find("box page 2"), std::string::npos);
}

TEST_F(PrintingGui, TheQuickHelpPrintoutRendersTheHelpPageWithHeader)
{
    auto printout = MakeHtmlResourcePrintout(QuickHelpWindow::kPrintHeader, QuickHelpWindow::kProductWebAddress,
                                             QuickHelpWindow::kResourceName);
    testenv::TempDir dir;
    const auto path = dir / "help.svg";
    int pages = 0;
    {
        wxSVGFileDC dc(wxString::FromUTF8(path.string()), 595, 842, 72);
        pages = RenderPrintout(*printout, dc, wxSize(210, 297));
    }
    // The number of pages depends on how the fonts lay out the text, so only a lower limit is
    // checked.
    EXPECT_GE(pages, 1);
    const std::string svg = ReadAll(path);
    EXPECT_NE(svg.find("Quick"), std::string::npos);
    EXPECT_NE(svg.find("4.0.0.16"), std::string::npos) << "the header";
    EXPECT_NE(svg.find("tessarune.example.org"), std::string::npos) << "the footer";
}

TEST_F(PrintingGui, CancellingThePrintDialogPrintsNothing)
{
    BoxJob job;
    std::string seen;
    // The text caught in seen proves that the dialog came up, as a false result alone would not.
    testgui::AnswerNextModal(wxID_CANCEL, &seen);
    EXPECT_FALSE(AskPrinterSetup(nullptr, job));
    EXPECT_TRUE(job.printed.empty());
    EXPECT_EQ(seen, "Print");
}

TEST_F(PrintingGui, AConfirmedDialogWithoutAPrinterContextPrintsNothing)
{
    // The answer skips the platform's print operation, as when no printer
    // context came about.
    BoxJob job;
    testgui::AnswerNextModal(wxID_OK);
    EXPECT_FALSE(AskPrinterSetup(nullptr, job));
    EXPECT_TRUE(job.printed.empty());
}

TEST_F(PrintingGui, TheQuickHelpPrintCommandRunsThePrintDialog)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "help");
    auto* help = new QuickHelpWindow(frame, wxID_ANY);
    frame->Show();
    // The answer has to be in place before the command is sent, since the command opens the modal
    // dialog and returns only after it has closed.
    testgui::AnswerNextModal(wxID_CANCEL);
    testgui::SendMenuCommand(*help, QuickHelpWindow::kPrintCommand);
}

TEST_F(PrintingGui, TheQuickHelpWindowShowsTheHelpPage)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "help");
    auto* help = new QuickHelpWindow(frame, wxID_ANY);
    frame->Show();
    // The window's name is checked as well, because code can look a window up by it.
    EXPECT_EQ(help->GetName(), "htmlWindow");
    EXPECT_EQ(help->GetOpenedPageTitle(), "Tessarune Quick Help");
    EXPECT_NE(help->ToText().Find("Work-flow steps"), wxNOT_FOUND);
}

TEST_F(PrintingGui, PrinterDefaultsFillThePrintData)
{
    testenv::TempDir dir;
    const auto system = dir.WriteFile("system", "Dest lab copies=2 media=a4\n");
    const auto user = dir.WriteFile("user", "Dest lab copies=3 orientation-requested=4 sides=two-sided-short-edge\n");
    SharedPrintData data;
    // An empty name and a printer that neither file lists both give false.
    EXPECT_FALSE(data.InitFromPrinter("", {system, user}));
    EXPECT_FALSE(data.InitFromPrinter("office", {system, user}));
    // The files are read in the order given, so the user's 3 copies replace the system's 2, while
    // the A4 paper from the system file stays. Neither file names colour or quality, so the last
    // two checks see the values the print data has by itself.
    ASSERT_TRUE(data.InitFromPrinter("lab", {system, user}));
    EXPECT_EQ(data.GetPrinterName(), "lab");
    EXPECT_EQ(data.GetNoCopies(), 3);
    EXPECT_EQ(data.GetOrientation(), wxLANDSCAPE);
    EXPECT_EQ(data.GetPaperId(), wxPAPER_A4);
    EXPECT_EQ(data.GetPaperSize(), wxSize(210, 297));
    EXPECT_EQ(data.GetDuplex(), wxDUPLEX_HORIZONTAL);
    EXPECT_TRUE(data.GetColour());
    EXPECT_EQ(data.GetQuality(), wxPRINT_QUALITY_HIGH);
}

}  // namespace
