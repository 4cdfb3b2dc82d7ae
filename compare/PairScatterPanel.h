#pragma once

#include "compare/ComparisonBarListener.h"

#include <wx/panel.h>

class ColourBarCtrl;
class ColourPickerPanel;
class CoreServices;
class GelComparison;
class GroupScatterPlot;
class PairMatch;

// The "Scatter plot" page of the pair-match window: every superspot of the
// window's two gels as a point at its intensities on gel A and gel B,
// coloured by the regulation class of their ratio. The classes are those of
// the window's gel comparison, shown as separators on a flat colour bar
// above the plot; a colour picker beside the bar colours the chosen class.
// The page keeps no classes of its own: bar edits go into the comparison at
// once, so the gel views and the report see them too.
//
// The bar is rebuilt from the comparison each time the page is chosen
// (UpdatePlot); while another page is shown the plot's data are marked
// stale and colour edits leave the comparison alone.
class PairScatterPanel : public wxPanel, public ComparisonBarListener {
public:
    PairScatterPanel(wxWindow* parent, CoreServices* core, PairMatch* match, GelComparison& comparison);

    // What choosing the page does: the bar from the comparison, the class
    // flags in step with it, the plot's range, the class colours back into
    // the comparison and a repaint. (wxWindow::Update means something else.)
    void UpdatePlot();
    // The plot's data stale (another page is shown) or ready.
    void SetDataReady(bool ready);
    bool DataReady() const;

    GroupScatterPlot& Plot() { return *plot_; }
    int BarWidth() const { return barWidth_; }

    // ColourBarListener
    void SeparatorInserted(ColourSeparatorList& separators, int index) override;
    void SeparatorRemoved(ColourSeparatorList& separators, int index) override;
    void SeparatorMoved(ColourSeparatorList& separators, int index) override;
    void ColoursChanged(ColourSeparatorList& separators) override;

private:
    void LayOut();
    void OnSize(wxSizeEvent& event);

    GelComparison& comparison_;
    GroupScatterPlot* plot_ = nullptr;
    int barWidth_ = 1;
};
