#pragma once

#include "compare/ScatterMapping.h"
#include "gui/CommandIds.h"
#include "gui/widgets/Printing.h"
#include "viewer/OffscreenBitmap.h"

#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/menu.h>
#include <wx/pen.h>
#include <wx/window.h>

class AnalysisSetList;
class ChartZoomView;
class ColourBarCtrl;
class ComparedSuperSpot;
class CoreServices;
class GelComparison;
class PairMatch;
class SpotChangeListener;
class SuperSpot;
class wxDC;

// GroupScatterPlot: every superspot as a point whose X and Y are its
// intensities on two compared sides, on logarithmic axes that span the same
// decades, with the class boundaries as lines of constant ratio X / Y and
// the points in their class colours. Hovering reports both intensities and
// their factor; a click selects the points under it or, off the points, a
// whole class (filled); the popup menu chooses the sides, filters the points
// and copies the picture.
//
// Group mode (the overview's "Scatter Plot" page): the sides are the two
// analysis groups chosen in the menu, the classes the automatic factor sets
// of the analysis-set list. Pair mode (the pair-match window): the sides are
// the comparison's two gels, the classes its own boundaries in the colours
// of the colour bar.
class GroupScatterPlot : public wxWindow {
public:
    // Menu ids: wxWidgets takes ids below 32767 only, so the plot's own
    // commands sit 30000 below their traditional numbers (56849 ...).
    static constexpr int kAdjustLines = cmd::kSpotExpressions;
    static constexpr int kShowOnlySelected = 26849;
    static constexpr int kCopyToClipboard = 26850;
    static constexpr int kGroupForY = 26851;
    static constexpr int kGroupForX = 26852;
    static constexpr int kFirstGroupItem = 26853;
    static constexpr int kClearClassSelection = 27900;
    // "Print...": the plot on one page.
    static constexpr int kPrint = cmd::kPrint;

    // Group mode.
    GroupScatterPlot(wxWindow* parent, CoreServices* statusSink, AnalysisSetList& list, SpotChangeListener* listener);
    // Pair mode.
    GroupScatterPlot(wxWindow* parent, CoreServices* statusSink, PairMatch* axisLabels, GelComparison& comparison,
                     ColourBarCtrl* colourBar, SpotChangeListener* listener);

    void SetZoomView(ChartZoomView* zoomView) { zoomView_ = zoomView; }
    // The range, the group menus, and a repaint when asked.
    void Recalculate(bool repaint);
    void ComputeRange();
    void FillGroupMenus();

    // Renders the picture as the window shows it (client size).
    void Render();
    // Draws the plot as the window shows it onto a page of `page` pixels,
    // scaled to fit (2 pixels to spare) and centred: what printing draws.
    // Nothing while the data are not ready.
    void DrawOnPage(wxDC& dc, const wxSize& page);

    // The plot on one page, for the print dialog or any device context.
    class PlotPrintJob : public PrintJob {
    public:
        explicit PlotPrintJob(GroupScatterPlot& plot) : plot_(plot) {}
        int PreparePages(wxDC&) override { return 1; }
        void PrintPage(wxDC& dc, int page) override;

    private:
        GroupScatterPlot& plot_;
    };
    // The last rendered picture as pixel words (read back on each call).
    const OffscreenBitmap& Picture();
    const ScatterRect& PlotRect() const { return plot_; }
    const ScatterRange& Range() const { return range_; }
    const std::vector<double>& Boundaries() const { return boundaries_; }
    const std::vector<bool>& ClassFlags() const { return classFlags_; }
    // The colour of each class's points and boundary, as last drawn.
    const std::vector<wxColour>& ClassColours() const { return classColours_; }
    wxMenu& Menu() { return menu_; }

    // The texts of the X and Y axes (titles and hover read-out).
    ScatterAxisTexts AxisTexts() const;
    // The status text that hovering at the client point (x, y) inside the
    // plot shows.
    std::string HoverText(int x, int y) const;

    // Where a superspot's point lies (false when it is not shown).
    bool PointOf(const ComparedSuperSpot& superSpot, ScatterPixel& point, int* cls = nullptr) const;

    // The class-selection flags of pair mode, kept in step with the
    // classes of the colour bar by its owner.
    void SetClassFlags(std::vector<bool> flags) { classFlags_ = std::move(flags); }
    void InsertClassFlag(int index, bool flag);
    void RemoveClassFlag(int index);
    // The data are ready once the range was computed for the shown page;
    // the owner marks them stale while another page is shown.
    bool DataReady() const { return dataReady_; }
    void SetDataReady(bool ready) { dataReady_ = ready; }

    // Flips class c; true when some class is selected (group mode) or some
    // superspot matched (pair mode).
    bool ToggleClass(int cls);
    void ClearClassSelection();

    // Marked by a click, unmarked when another chart page is entered.
    bool IsCurrent() const { return current_; }
    void SetCurrent(bool current) { current_ = current; }

    // Empties the status line when it shows this plot's hover text: the
    // pointer left the plot, or its page or window was left for another,
    // where the text would describe a point no longer shown.
    void ClearHoverText();

private:
    // Calls visit(superSpot, compared) for every superspot of the
    // comparison until it returns false.
    template <typename Visit>
    void ForEachSuperSpot(Visit&& visit) const;
    void Init();
    void BuildMenu();
    void BuildClassPens();
    void LayOut();
    bool ShowOnlySelected() const;
    // The two sides (X, Y) of a superspot.
    void Sides(const ComparedSuperSpot& superSpot, float& x, float& y) const;
    // The sides of every superspot, kept from the last range computation:
    // painting then only asks which are active and selected.
    void CacheSides();

    // The plot, axes, boundaries and labels in client coordinates.
    void Draw(wxDC& dc);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnPrint(wxCommandEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnClearClasses(wxCommandEvent& event);

    CoreServices* status_;
    AnalysisSetList* list_ = nullptr;
    GelComparison* comparison_;
    PairMatch* axisLabels_ = nullptr;
    ColourBarCtrl* colourBar_ = nullptr;
    SpotChangeListener* listener_;
    ChartZoomView* zoomView_ = nullptr;
    struct PlotPoint {
        SuperSpot* superSpot;
        float x;
        float y;
    };
    std::vector<PlotPoint> points_;
    wxBitmap picture_;
    OffscreenBitmap offscreen_;
    ScatterRect plot_;
    ScatterRange range_;
    std::vector<double> boundaries_;
    std::vector<bool> classFlags_;
    std::vector<wxColour> classColours_;
    wxMenu menu_;
    wxMenu* xMenu_ = nullptr;
    wxMenu* yMenu_ = nullptr;
    wxFont font_;
    bool layoutDirty_ = true;
    bool dataReady_ = false;
    bool current_ = false;
    bool hoverShown_ = false;  // the status line shows the hover text
};
