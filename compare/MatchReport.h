#pragma once

#include "compare/CoalescedRun.h"
#include "compare/ComparisonBarListener.h"
#include "gui/CommandIds.h"
#include "gui/widgets/FoldPanel.h"
#include "gui/widgets/Printing.h"

#include <wx/font.h>

class ColourBarCtrl;
class ColourPickerPanel;
class CoreServices;
class GelComparison;
class GelViewSet;
class ImportantSpotsView;
class MatchReportHeading;
class PairMatch;
class PieChart;
class RasterSource;
class WarpedPairMatch;

// The "Report" page of the pair-match window: the match of the two gels on
// one printable page of foldable sections: the colour picker and the flat
// regulation-class bar (as on the scatter page, on the same comparison), a
// heading with the experiment, both gels and the number of matches, a pie
// of the matched spot pairs per class of their intensity ratio B / A, and
// the important-spots view. Bar edits change the window's comparison at
// once and recount the pie. "Print..." (cmd::kPrint) prints every open
// section scaled to one page.
//
// The counts come from the stored match of the pair when the experiment's
// matrix holds one, else from the window's own match.
class MatchReport : public FoldPanel, public ComparisonBarListener {
public:
    static constexpr int kPrint = cmd::kPrint;

    MatchReport(wxWindow* parent, CoreServices* core, GelViewSet& viewSet, WarpedPairMatch& match,
                GelComparison& comparison, RasterSource& overlay);

    // What choosing the page does: heading, bar and pie from the comparison.
    void Build();
    // Counts the vectors per class of the bar's separators into the pie. A
    // recount asked for while one runs runs once more after it.
    void RecountClasses(ColourSeparatorList& separators);
    // Asks for a printer and prints the report on it.
    void OnPrint();

    // The report's single page, for the print dialog or any device context.
    class ReportPrintJob : public PrintJob {
    public:
        explicit ReportPrintJob(MatchReport& report) : report_(report) {}
        int PreparePages(wxDC&) override { return 1; }
        void PrintPage(wxDC& dc, int page) override;

    private:
        MatchReport& report_;
    };

    MatchReportHeading& Heading() { return *heading_; }
    PieChart& Pie() { return *pie_; }
    ImportantSpotsView& Spots() { return *spots_; }
    int BarWidth() const { return barWidth_; }
    // The number of matches of the last build.
    int MatchCount() const { return matches_; }

    // ColourBarListener
    void SeparatorInserted(ColourSeparatorList& separators, int index) override;
    void SeparatorRemoved(ColourSeparatorList& separators, int index) override;
    void SeparatorMoved(ColourSeparatorList& separators, int index) override;
    void ColoursChanged(ColourSeparatorList& separators) override;

private:
    PairMatch& ReportedMatch();
    void UpdateHeading();
    void Recount();
    void OnPrintCommand(wxCommandEvent& event);

    WarpedPairMatch& match_;
    GelComparison& comparison_;
    MatchReportHeading* heading_ = nullptr;
    PieChart* pie_ = nullptr;
    ImportantSpotsView* spots_ = nullptr;
    wxFont printFont_;
    int barWidth_ = 1;
    int matches_ = 0;
    // A build leaves the comparison's colours alone on its first recount.
    bool skipColours_ = false;
    CoalescedRun recount_;
};
