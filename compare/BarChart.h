#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

class AnalysisSetList;
class BarChartLayout;
class SuperSpot;
class wxDC;

// BarChart: the chart of one row of the superspot table: its superspot's
// normalized intensity on every compared gel (or each group's average in
// average view) as bars, with each group's regulation factor against its
// reference group, average intensity and coefficient of variation.
// Short-lived: the window makes the charts of the visible rows.
class BarChart {
public:
    BarChart(const BarChartLayout& layout, AnalysisSetList& list, int row, SuperSpot& superSpot, int x, int y);

    int Row() const { return row_; }
    SuperSpot& GetSuperSpot() const { return superSpot_; }
    int X() const { return x_; }
    int Y() const { return y_; }
    int Width() const;
    bool Contains(int x, int y) const;
    double Scale() const { return scale_; }
    // The compared gel whose bar is outlined, or -1.
    int HighlightedGel() const { return highlightedGel_; }
    void SetHighlightedGel(int gel) { highlightedGel_ = gel; }
    const wxString& Title() const { return title_; }
    // Each group's average intensity as the chart shows it; -1: "N.A.".
    const std::vector<float>& Averages() const { return averages_; }
    wxString rightText;
    wxString savedRightText;

    // The whole chart with its top left at (x, y) of the context.
    void Draw(wxDC& dc, int x, int y) const;

    // 100 / the largest of the superspot's normalized intensities on the
    // compared gels and its group averages (100 when that is 0).
    static double ComputeLocalScale(AnalysisSetList& list, SuperSpot& superSpot);

private:
    void DrawTexts(wxDC& dc, int x, int y) const;

    struct Bar {
        int gel = -1;  // compared gel, -1 in average view
        float value = 0.0f;
        bool valid = false;
    };

    const BarChartLayout& layout_;
    AnalysisSetList& list_;
    int row_;
    SuperSpot& superSpot_;
    int x_;
    int y_;
    int highlightedGel_ = -1;
    wxString title_;
    std::vector<float> factors_;
    std::vector<float> averages_;
    std::vector<float> cvs_;
    std::vector<std::vector<Bar>> bars_;
    double scale_ = 0.0;
};
