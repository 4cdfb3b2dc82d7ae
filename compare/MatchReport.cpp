/*
 * Keeps the report's bar, heading and pie in step with one comparison. Build fills the heading,
 * sets the bar from the comparison and asks for a recount; a bar edit first changes the comparison
 * and then takes the same path through ColoursChanged. Recount takes its counts and labels from
 * the comparison but its colours and number of classes from the bar, so both must be up to date
 * before it runs. Printing draws the sections again, scaled to the page.
 */
#include "compare/MatchReport.h"

#include "compare/ColourBarCtrl.h"
#include "compare/ColourPickerPanel.h"
#include "compare/ComparisonSeparators.h"
#include "compare/ImportantSpotsView.h"
#include "compare/MatchRatioClasses.h"
#include "compare/MatchReportHeading.h"
#include "compare/PieChart.h"
#include "core/base/CoreServices.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/match/MatchMatrix.h"
#include "core/match/WarpedPairMatch.h"
#include "core/multimatch/GelComparison.h"

#include <algorithm>

MatchReport::MatchReport(wxWindow* parent, CoreServices* core, GelViewSet& viewSet, WarpedPairMatch& match,
                         GelComparison& comparison, RasterSource& overlay)
    : FoldPanel(parent), ComparisonBarListener(core), match_(match), comparison_(comparison)
{
    MakePickerAndBar(this, wxSize(800, 100));
    heading_ = new MatchReportHeading(this, wxSize(800, 120), match.GetExperiment(), match.Gel0(), match.Gel1());
    pie_ = new PieChart(this, wxDefaultPosition, wxSize(800, 300));
    spots_ = new ImportantSpotsView(this, wxSize(800, 500), core, viewSet, match, comparison, overlay);
    AddSection(*picker_);
    AddSection(*bar_);
    AddSection(*heading_);
    AddSection(*pie_);
    AddSection(*spots_);
    // The font of printed text. Setting it on the report itself would
    // reach the children's native widgets after they were sized.
    printFont_ = heading_->GetFont();
    Bind(wxEVT_MENU, &MatchReport::OnPrintCommand, this, kPrint);
}

// Looked up anew on each call, so a match stored after the report was created is picked up. The
// reference should not be kept beyond the call that asked for it.
PairMatch& MatchReport::ReportedMatch()
{
    Experiment* experiment = match_.GetExperiment();
    PairMatch* stored =
        experiment != nullptr ? experiment->GetMatchMatrix().FindMatch(match_.Gel0(), match_.Gel1()) : nullptr;
    return stored != nullptr ? *stored : match_;
}

void MatchReport::UpdateHeading()
{
    const PairMatch& match = ReportedMatch();
    // The vectors may not be loaded yet, as EnsureLoaded is first called in Recount. With none
    // loaded and counts of 40, 10 and 2, the heading shows 52.
    matches_ = std::max(match.Vectors().Count(), match.PrimaryCount() + match.SecondaryCount() + match.HandCount());
    heading_->UpdateCounts(matches_);
    const wxString title = wxString::Format("%s\n%s\n%d matches", wxString::FromUTF8(match_.Gel0()->GetName()),
                                            wxString::FromUTF8(match_.Gel1()->GetName()), matches_);
    pie_->SetTitle(title);
    wxString flat = title;
    flat.Replace("\n", ", ");
    spots_->SetTitle(flat);
}

void MatchReport::Build()
{
    // Set before the recount is requested below: the bar has just been filled from the comparison,
    // so its colours need not be written back.
    skipColours_ = true;
    // Later edits pass this same width to the boundary helpers, so bar positions are read on the
    // scale on which they were laid out. At least 1, even before the bar has a size.
    barWidth_ = std::max(bar_->GetClientSize().x, 1);
    UpdateHeading();
    bar_->SetSeparators(SeparatorsOfComparison(comparison_, barWidth_));
    ColoursChanged(bar_->Separators());
}

void MatchReport::RecountClasses(ColourSeparatorList&)
{
    // The bar's current separators are read when the count runs, so that a
    // run that was asked for meanwhile sees the latest edit.
    recount_.Request([this] { Recount(); });
}

void MatchReport::Recount()
{
    PairMatch& match = ReportedMatch();
    // Loading the vectors may let the event loop run (and a bar edit ask
    // for another recount); the request then waits for this one.
    match.EnsureLoaded();
    // Must follow EnsureLoaded, or vectors still to be loaded would be missing from the classes.
    const std::vector<int> counts = CountMatchRatioClasses(match.Vectors(), comparison_.Separators());

    ColourSeparatorList& separators = bar_->Separators();
    pie_->ClearValues();
    // The flag holds for one recount only; later ones store the bar's colours in the comparison.
    if (skipColours_)
        skipColours_ = false;
    else
        comparison_.SetClassColours(ClassColoursOfSeparators(separators));

    // A class lies between two neighbouring separators, so 4 separators make 3 classes. Class i
    // takes the colour above separator i, and the last separator opens no class.
    const int classes = std::max(static_cast<int>(separators.size()) - 1, 0);
    const std::vector<std::string> labels = MatchRatioClassLabels(comparison_.Separators(), classes);
    std::vector<wxBrush> brushes;
    std::vector<wxString> pieLabels;
    for (int i = 0; i < classes; ++i) {
        const PackedColour colour = separators[static_cast<std::size_t>(i)]->colourAbove;
        brushes.emplace_back(wxColour(RedOf(colour), GreenOf(colour), BlueOf(colour)));
        pieLabels.push_back(wxString::FromUTF8(labels[static_cast<std::size_t>(i)]));
        // The counts follow the comparison and the loop follows the bar; should the bar have more
        // classes, the extra ones get 0 so that values, brushes and labels stay equal in number.
        pie_->SetValue(i < static_cast<int>(counts.size()) ? counts[static_cast<std::size_t>(i)] : 0);
    }
    pie_->SetBrushes(std::move(brushes));
    pie_->SetLabels(std::move(pieLabels));
    pie_->Refresh(false);
}

void MatchReport::SeparatorInserted(ColourSeparatorList& separators, int index)
{
    // The comparison is changed first because Recount reads its boundaries. When the helper
    // returns false there is no recount; removing and moving work the same way.
    if (InsertComparisonBoundary(comparison_, separators, index, barWidth_))
        ColoursChanged(separators);
}

void MatchReport::SeparatorRemoved(ColourSeparatorList& separators, int index)
{
    if (RemoveComparisonBoundary(comparison_, index))
        ColoursChanged(separators);
}

void MatchReport::SeparatorMoved(ColourSeparatorList& separators, int index)
{
    if (MoveComparisonBoundary(comparison_, separators, index, barWidth_))
        ColoursChanged(separators);
}

void MatchReport::ColoursChanged(ColourSeparatorList& separators) { RecountClasses(separators); }

void MatchReport::ReportPrintJob::PrintPage(wxDC& dc, int)
{
    const wxSize content = report_.GetContentSize();
    const wxSize page = dc.GetSize();
    // An empty content or page would make the divisions below meaningless, so nothing is drawn.
    if (content.x <= 0 || content.y <= 0 || page.x <= 0 || page.y <= 0)
        return;
    // The smaller factor keeps the whole report on the page at its own proportions: content of 800
    // x 1500 on a page of 2400 x 3000 gives min(3, 2) = 2.
    const double scale = std::min(static_cast<double>(page.x) / content.x, static_cast<double>(page.y) / content.y);
    dc.SetFont(report_.printFont_);
    double oldX = 1.0, oldY = 1.0;
    // The caller's scale is saved here and put back after drawing, so that later output on the
    // same context is unaffected.
    dc.GetUserScale(&oldX, &oldY);
    dc.SetUserScale(scale, scale);
    report_.DrawSectionsOnPage(dc);
    dc.SetUserScale(oldX, oldY);
}

void MatchReport::OnPrint()
{
    ReportPrintJob job(*this);
    AskPrinterSetup(this, job, "Printing...");
}

void MatchReport::OnPrintCommand(wxCommandEvent&) { OnPrint(); }
