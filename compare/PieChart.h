#pragma once

#include "gui/widgets/DrawableView.h"

#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/font.h>
#include <wx/panel.h>

class PieGeometry;

// A chart panel that shows values as a pie: one slice per value in its own
// brush (values beyond the brushes take the last one), the percentage in
// every large slice, a labelled box "label : value" around the pie for each
// labelled value joined to its slice by a leader line, a drop shadow, and a
// title left of the pie ("\n" separates its lines). The owner repaints it
// after a change. Right-click offers "Copy to clipboard" (a bitmap).
class PieChart : public wxPanel, public DrawableView {
public:
    static constexpr int kCopyToClipboard = 16851;

    PieChart(wxWindow* parent, const wxPoint& position, const wxSize& size);

    // Inserts before position `index` when 0 <= index < count, else appends.
    void SetValue(double value, int index = -1);
    void ClearValues();
    void SetBrushes(std::vector<wxBrush> brushes) { brushes_ = std::move(brushes); }
    void SetLabels(std::vector<wxString> labels) { labels_ = std::move(labels); }
    void SetTitle(const wxString& title) { title_ = title; }
    const wxString& Title() const { return title_; }
    const std::vector<double>& Values() const { return values_; }
    const std::vector<wxBrush>& Brushes() const { return brushes_; }
    double Total() const { return total_; }
    // The label boxes as last drawn, relative to the chart's top-left
    // corner; each lies inside the chart.
    const std::vector<wxRect>& LabelBoxes() const { return labelBoxes_; }

    // The whole chart with its top-left corner at (x, y).
    void Draw(wxDC& dc, int x, int y);

    // DrawableView
    void MoveView(const wxPoint& position) override { Move(position); }
    wxPoint ViewPosition() const override { return GetPosition(); }
    wxString ViewTitle() const override { return "PieChart"; }
    wxSize ViewSize() const override { return GetSize(); }
    void HideView(bool hide) override;
    bool DrawView(wxDC& dc, const wxPoint& origin) override;

private:
    void DrawSlices(wxDC& dc, const PieGeometry& geometry, int x, int y, int offset, bool shadow);
    void DrawLabels(wxDC& dc, const PieGeometry& geometry, int x, int y, int offset);
    const wxBrush& BrushFor(std::size_t index) const;
    void MakeFonts(const PieGeometry& geometry);

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnCopy(wxCommandEvent& event);

    std::vector<double> values_;
    double total_ = 0.0;
    std::vector<wxBrush> brushes_;
    std::vector<wxString> labels_;
    wxString title_;
    wxFont largeFont_;
    wxFont smallFont_;
    wxBitmap offscreen_;
    std::vector<wxRect> labelBoxes_;
};
