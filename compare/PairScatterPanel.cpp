/*
 * Keeps a flat colour bar, a colour picker and a scatter plot in step with one gel comparison.
 * Each bar edit arrives in a Separator callback, goes into the comparison first, then into the
 * plot's class flags if the number of classes changed, and ends in ColoursChanged. UpdatePlot goes
 * the other way and fills the bar from the comparison. Both directions turn separators into pixels
 * with barWidth_, so that must match the bar's client width before either runs.
 */
#include "compare/PairScatterPanel.h"

#include "compare/ColourBarCtrl.h"
#include "compare/ColourPickerPanel.h"
#include "compare/ComparisonSeparators.h"
#include "compare/GroupScatterPlot.h"
#include "compare/PairScatterLayout.h"
#include "core/base/CoreServices.h"
#include "core/multimatch/GelComparison.h"

#include <algorithm>

PairScatterPanel::PairScatterPanel(wxWindow* parent, CoreServices* core, PairMatch* match, GelComparison& comparison)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN, "panel"),
      ComparisonBarListener(core),
      comparison_(comparison)
{
    MakePickerAndBar(this, wxSize(300, 100));
    plot_ = new GroupScatterPlot(this, core, match, comparison, bar_, nullptr);
    barWidth_ = bar_->GetClientSize().x;
    Bind(wxEVT_SIZE, &PairScatterPanel::OnSize, this);
}

void PairScatterPanel::LayOut()
{
    const wxSize client = GetClientSize();
    const PairScatterLayout layout = ComputePairScatterLayout(client.x, client.y);
    picker_->SetSize(layout.picker.x, layout.picker.y, layout.picker.width, layout.picker.height);
    bar_->SetSize(layout.bar.x, layout.bar.y, layout.bar.width, layout.bar.height);
    plot_->SetSize(layout.plot.x, layout.plot.y, layout.plot.width, layout.plot.height);
    // Separators sit on the client width, which can be less than the width just set; at least 1
    // keeps the scale above zero.
    barWidth_ = std::max(bar_->GetClientSize().x, 1);
}

void PairScatterPanel::OnSize(wxSizeEvent& event)
{
    LayOut();
    // The bar scales its separators to its new width, which rounds them;
    // once the sizes have settled they are placed afresh from the
    // comparison, which holds every edit.
    if (plot_->DataReady()) {
        // The width is read again because the call runs after this event, when the bar may have
        // changed size once more.
        CallAfter([this] {
            barWidth_ = std::max(bar_->GetClientSize().x, 1);
            bar_->SetSeparators(SeparatorsOfComparison(comparison_, barWidth_));
            bar_->Refresh(false);
        });
    }
    event.Skip();
}

void PairScatterPanel::UpdatePlot()
{
    // Layout comes first: it sets the barWidth_ that the next line places the separators with.
    LayOut();
    bar_->SetSeparators(SeparatorsOfComparison(comparison_, barWidth_));
    const std::size_t classes = comparison_.Separators().size() + 1;
    // Flags survive a visit while the class count matches; otherwise every class is switched on.
    // Three separators, for example, need four flags.
    if (plot_->ClassFlags().size() != classes)
        plot_->SetClassFlags(std::vector<bool>(classes, true));
    plot_->ComputeRange();
    // Must precede ColoursChanged, which leaves the comparison alone while the data are not ready.
    plot_->SetDataReady(true);
    ColoursChanged(bar_->Separators());
}

void PairScatterPanel::SetDataReady(bool ready) { plot_->SetDataReady(ready); }

bool PairScatterPanel::DataReady() const { return plot_->DataReady(); }

void PairScatterPanel::SeparatorInserted(ColourSeparatorList& separators, int index)
{
    // When the comparison refuses the boundary, flags and colours stay as they were, so the flag
    // count still fits the classes.
    if (!InsertComparisonBoundary(comparison_, separators, index, barWidth_))
        return;
    plot_->InsertClassFlag(index - 1, false);
    ColoursChanged(separators);
}

void PairScatterPanel::SeparatorRemoved(ColourSeparatorList& separators, int index)
{
    if (!RemoveComparisonBoundary(comparison_, index))
        return;
    plot_->RemoveClassFlag(index - 1);
    ColoursChanged(separators);
}

void PairScatterPanel::SeparatorMoved(ColourSeparatorList& separators, int index)
{
    if (MoveComparisonBoundary(comparison_, separators, index, barWidth_))
        ColoursChanged(separators);
}

void PairScatterPanel::ColoursChanged(ColourSeparatorList& separators)
{
    // IsShown covers only the plot's own state, not its parents', so the ready flag is what holds
    // colours back on other pages.
    if (plot_->IsShown() && plot_->DataReady())
        comparison_.SetClassColours(ClassColoursOfSeparators(separators));
    plot_->Refresh(false);
}

