#pragma once

#include "compare/BarChartGeometry.h"
#include "viewer/OffscreenBitmap.h"

#include <wx/bitmap.h>
#include <wx/font.h>

class AnalysisSetList;

// BarChartLayout: what every chart of the bar charts window shares: the
// geometry of the groups, the scale (pixels per intensity unit; 0 with
// local scaling, where each chart has its own) and the template picture of
// an empty chart. Rebuilt whenever the scaling, the view mode or the bar
// width setting changes.
class BarChartLayout {
public:
    static constexpr int kLocalScaling = 1;
    static constexpr int kAverageView = 2;

    // `barWidthSetting` grows by 5 when a bar had to be widened to its
    // minimum (kept by the window for later layouts).
    BarChartLayout(AnalysisSetList& list, int& barWidthSetting, int flags, const wxFont& font);

    const BarChartGeometry& Geometry() const { return geometry_; }
    int Width() const { return geometry_.width; }
    int Flags() const { return flags_; }
    bool LocalScaling() const { return (flags_ & kLocalScaling) != 0; }
    bool AverageView() const { return (flags_ & kAverageView) != 0; }
    double Scale() const { return scale_; }
    const OffscreenBitmap& Template() const { return template_; }
    // The template as a bitmap, for drawing charts with a device context.
    const wxBitmap& TemplateBitmap() const { return templateBitmap_; }

    // 100 / the largest normalized intensity of any row's superspot on any
    // compared gel or group average of any row (1 when that is 0).
    static double ComputeGlobalScale(AnalysisSetList& list);

private:
    void DrawTemplate(AnalysisSetList& list, const wxFont& font);

    BarChartGeometry geometry_;
    int flags_;
    double scale_ = 0.0;
    OffscreenBitmap template_;
    wxBitmap templateBitmap_;
};
