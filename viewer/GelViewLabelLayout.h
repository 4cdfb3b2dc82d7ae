#pragma once

#include "viewer/SpotLabelLayout.h"

#include <string>
#include <vector>

class GelView;
class wxDC;

// The label text of a spot, line by line: the spot's id ("%d") for a spot
// without superspot object, else its FormatSpotLabel; in mode 2 detail
// lines follow: "I: %f" of the normalized intensity for a spot without
// superspot object, else "title : text" of each non-empty cell of the
// active results table (AnalysisSetList::Active) in the superspot's row that
// belongs to this gel or its group, "Name" and "ID" left out.
std::vector<std::string> SpotLabelLines(Spot& spot, int spotIdMode);

// GelViewLabelLayout: the label layout of one gel view: measures, places and
// draws the labels of its spots, with a connector arrow for labels the user
// moved, and finds the label under a point. Each drawn label joins the
// view's label region.
class GelViewLabelLayout : public SpotLabelLayout {
public:
    explicit GelViewLabelLayout(GelView& view) : view_(view) {}

    Spot* FindLabelAt(int x, int y) override;
    void DrawLabelAt(wxDC& dc, Spot& spot, int x, int y, int mode) override;
    void RequestRedraw() override;

    // Measures the label of the spot (cached by label id) and enters it in
    // the grid; the rectangle has its top-left at (x, y).
    LabelRect Measure(wxDC& dc, Spot& spot, int x, int y);

private:
    GelView& view_;
};
