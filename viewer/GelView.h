#pragma once

#include "gui/CommandIds.h"
#include "viewer/ImageView.h"
#include "viewer/SpotLabelLayout.h"

#include "core/spot/EditablePolygon.h"

#include <functional>
#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/region.h>
#include <wx/timer.h>

class Gel;
class GelComparison;
class GelView;
class GelViewLabelLayout;
class GelViewSet;
class PairMatch;
class SpotChangeListener;
class SpotList;
class SuperSpot;
class wxGraphicsPath;
struct Spot;

// Commands of the gel view (popup menu, accelerators, toolbar).
namespace gel_view_commands {
inline constexpr int kMatchWithSelected = 100;
inline constexpr int kUnmatchFromSelected = 101;
inline constexpr int kConfirmMatches = 102;
inline constexpr int kToggle3D = 103;
inline constexpr int kCropPolygonMenu = 104;
inline constexpr int kCalibrationMenu = 105;
inline constexpr int kManualMatchingMenu = 106;
inline constexpr int kPointMenu = 107;  // popup kind of the crop polygon's point menu
inline constexpr int kSelectAllPoints = 108;
inline constexpr int kDeselectAllPoints = 109;
inline constexpr int kDeleteSelectedPoints = 110;
inline constexpr int kUseFilteredImage = 111;
inline constexpr int k3DClosed = 95;
inline constexpr int kGroupColourTool = 208;
inline constexpr int kToggleColourMode = cmd::kToggleColorMode;
inline constexpr int kSynchronizeColours = cmd::kSynchronizeColorScheme;
inline constexpr int kFilledSetColours = cmd::kSpotColorsFilledOutlined;
inline constexpr int kEscape = cmd::kDeselectAllSpots;
inline constexpr int kKeypadStar = cmd::kInvertSpotSelection;
inline constexpr int kMetadata = cmd::kSuperSpotMetadata;
inline constexpr int kCreateCropPolygon = cmd::kCreateCropPolygon;
inline constexpr int kPasteCropPolygon = cmd::kPasteCropPolygon;
inline constexpr int kModifyCropPolygon = OperationCode::MODIFY_CROP_POLYGON;
inline constexpr int kDeleteCropPolygon = cmd::kDeleteCropPolygon;
inline constexpr int kPreMatchingFilter = cmd::kPreMatchingFilter;
inline constexpr int kCopyCropPolygon = cmd::kCopyCropPolygon;
inline constexpr int kEditCalibrationPoints = cmd::kEditCalibrationPoints;
inline constexpr int kAddCalibrationPoint = cmd::kAddCalibrationPoint;
inline constexpr int kDeactivateSelectedSpots = cmd::kDeactivateSelectedSpots;
inline constexpr int kUseFilteredImageMenu = cmd::kUseFilteredImageData;
inline constexpr int kHistogram = cmd::kHistogram;
inline constexpr int kColourScheme = cmd::kColorScheme;  // "Color Scheme...": the views redraw
}  // namespace gel_view_commands

// Where the windows that other parts of the viewer build are opened from a
// gel view: the 3-D view (tool 103), the histogram dialog (cmd::kHistogram)
// and the calibration editor (cmd::kEditCalibrationPoints,
// cmd::kAddCalibrationPoint). Until a window is installed its hook is empty
// and the command does nothing.
struct GelViewWindowHooks {
    // Shows or hides the view's 3-D window; returns whether it is shown now.
    std::function<bool(GelView& view)> toggle3DView;
    // The view set moved or zoomed: the shown 3-D window takes the new region.
    std::function<void(GelView& view)> sync3DRegion;
    // The view redraws: the shown 3-D window repaints and builds its lists
    // again, so that changed spots and labels show in it too.
    std::function<void(GelView& view)> invalidate3D;
    std::function<void(GelView& view)> showHistogram;
    std::function<void(GelView& view)> refreshHistogram;
    // A Shift click at the image point (x, y) while the histogram is shown.
    std::function<void(GelView& view, int x, int y)> markHistogram;
    // `addPoint` for cmd::kAddCalibrationPoint; (x, y) the image point and
    // its intensity.
    std::function<void(GelView& view, bool addPoint, float x, float y, float intensity)> editCalibration;
    // cmd::kPreMatchingFilter, for a view that shows a comparison: the
    // pre-matching filter.
    std::function<void(GelView& view)> preMatchingFilter;
};
GelViewWindowHooks& GetGelViewWindowHooks();

// What a gel view draws of a gel (its raw or processed image with its
// display range); one source per gel, so a view can tell by the source
// whether it shows this gel's image.
RasterSource& GelDisplaySource(Gel& gel);

// GelView: the image view of one gel. Its canvas shows the gel through the
// gel's display raster source; over it go the spot overlay with its colour
// rules, superspot letters and estimated positions, labels, match vectors
// and mesh grids of a pair match, the crop polygon, calibration points,
// wizard markers and reference markers (PaintOverlays, in that order). The
// mouse selects spots (click, Ctrl toggles, Shift band), drags labels,
// edits the crop polygon and, in the spot-editing step, applies the spot
// tools; the hover timer highlights the spot under the mouse in every view
// of the set.
//
// Every gel view belongs to a GelViewSet, which holds what the views of a
// page share. Spots are referred to across edits by id: an edit may move a
// gel's spot array.
class GelView : public ImageView {
public:
    // Hover delays: 100 ms, 25 ms while a tool other than Select is used.
    static constexpr int kHoverMilliseconds = 100;
    static constexpr int kToolHoverMilliseconds = 25;
    // Most selected spots that still get pointer arrows.
    static constexpr int kMaximumPointedSpots = 99;

    GelView(wxWindow* parent, GelViewSet& viewSet, Gel* gel, GelViewHost* host, GelComparison* comparison);
    ~GelView() override;

    void SetGel(Gel* gel);
    Gel* GetGel() override { return gel_; }
    GelViewSet& GetGelViewSet() { return gelViewSet_; }
    GelComparison* GetComparison() const { return comparison_; }
    // The comparison's pair match (a pair-match window's views), or null.
    PairMatch* GetPairMatch() const;
    bool IsActive() const { return active_; }
    SpotChangeListener* GetChangeListener() const { return changeListener_; }
    int GetSelectedCount() const { return selectedCount_; }
    SpotLabelLayout& GetLabelLayout();
    // The union of the label rectangles the last paint drew.
    const wxRegion& GetLabelRegion() const { return labelRegion_; }

    // The spot tool in use: 0 outside the spot-editing step or without the
    // tools, else the pressed one of the spot tools (cmd::kSelectSpotsTool
    // to cmd::kDeleteSpotsTool).
    int GetActiveTool();
    // Everything deselected: all compared gels, or this gel's spots.
    void DeselectAll();
    // From the pair-matching step on, the superspot of `spot` (all for null)
    // takes the spot's selection on every compared gel.
    void SyncSuperSpotSelection(Spot* spot);
    // The change listener's RefreshCharts, and the set redrawn.
    void OnSpotsChanged(bool redrawViews, bool notifyListener);
    // Highlights the spot under the last mouse position (the hover timer).
    void HighlightSpotUnderMouse();
    bool IsCreatingCropPolygon();

    // 3-D view, histogram, calibration editor: through GelViewWindowHooks.
    void Toggle3DView();
    void ShowHistogramDialog();
    void Set3DShown(bool shown);
    bool Is3DShown() const { return shown3D_; }

    // ImageView hooks.
    void Redraw() override;
    void BeginPrinting(wxMemoryDC& memory, wxDC& printer) override;
    void EndPrinting() override;
    void ShowStatus(wxMouseEvent& event) override;
    // The gel's description with its spot counts in the host's status line.
    void ShowDescription();
    void SetActive(bool active) override;
    void PaintOverlays(wxDC& dc, int originX, int originY, double zoom, int width, int height) override;
    bool OnMouse(wxMouseEvent& event) override;
    bool OnKey(wxKeyEvent& event) override;
    void BuildPopupMenu(wxMenu* menu, std::vector<wxAcceleratorEntry>* accelerators, int kind) override;
    void AddToolbarTools() override;
    void RefreshHistogram() override;
    void Sync3DRegion() override;
    void SetChangeListener(SpotChangeListener* listener) override;
    void DrawMarks(wxDC& dc) override;

    // The accelerators every gel view installs, built by the first.
    static const std::vector<wxAcceleratorEntry>& Accelerators();

private:
    friend class GelViewLabelLayout;

    void OnCommand(wxCommandEvent& event);
    void OnHoverTimer(wxTimerEvent& event);
    void RedrawSetAndFocus();
    void ShowManualMatchingProblem(const char* heading, const std::string& text);
    void MatchWithSelected();
    void UnmatchFromSelected();
    void CropPointCommand(int id);
    bool CropEscapeOrDelete(int id);
    void PassToMainWindow(int id);
    void StartCropPolygon();
    // The right click that ends a polygon being drawn: a complete polygon is
    // stored, anything less leaves the polygon the gel had.
    void FinishCropPolygon();
    bool CommitCrop(int code);
    // Deletes the selected points of the gel's polygon and stores it; a
    // deletion that would leave less than a complete polygon (and more than
    // nothing) is refused and said so in the status line.
    void DeleteSelectedCropPoints(OutlinePolygon& polygon);
    void TellCrop(const wxString& text);
    void OpenPointMenu(const wxPoint& at);

    // Paint steps.
    void PaintGrid(wxDC& dc, int originX, int originY, double zoom);
    void PaintSpots(wxDC& dc, int originX, int originY, double zoom, int width, int height);
    // `batch` (when given) collects the shapes drawn in the base pen, to be
    // stroked at once.
    bool PaintSpot(wxDC& dc, Spot& spot, int originX, int originY, double zoom, int width, int height,
                   bool setColours, wxGraphicsPath* batch = nullptr);
    void MarkDrawn(const Spot& spot);
    void PaintVectors(wxDC& dc, int originX, int originY, double zoom);
    void PaintCropPolygon(wxDC& dc, int originX, int originY, double zoom);
    void PaintCalibrationPoints(wxDC& dc, int originX, int originY, double zoom);
    void PaintWizardMarkers(wxDC& dc, int originX, int originY, double zoom, int width, int height);
    void PaintReferenceMarkers(wxDC& dc, int originX, int originY, double zoom);
    void PaintLabels(wxDC& dc, int originX, int originY, double zoom, int width, int height);
    bool IsHighlighted(const Spot& spot) const;

    // Mouse steps.
    bool HandleTools(wxMouseEvent& event, int tool);
    bool ApplyTool(wxMouseEvent& event, int tool);
    bool HandleCropPolygon(wxMouseEvent& event);
    bool HandleLabelDrag(wxMouseEvent& event);
    void HandleLeftRelease(wxMouseEvent& event);
    void ShowPositionReadout(wxMouseEvent& event);
    Spot* SpotUnder(const wxPoint& image);
    void SetToolCursor(int tool);
    void SplitAlongLine(int x0, int y0, int w, int h);
    bool MergeSelected();
    void StartHover(int milliseconds);
    wxPoint ToImage(int x, int y) const;

    GelViewSet& gelViewSet_;
    Gel* gel_ = nullptr;
    GelComparison* comparison_ = nullptr;
    SpotList* spotList_ = nullptr;
    SpotChangeListener* changeListener_ = nullptr;
    bool active_ = false;
    int selectedCount_ = 0;
    bool shown3D_ = false;
    wxTimer hoverTimer_;
    std::unique_ptr<GelViewLabelLayout> labels_;
    wxRegion labelRegion_;
    wxFont savedLabelFont_;
    std::vector<char> drawn_;  // per spot index: drawn by the last paint
    // The display options of the paint under way.
    struct PaintChecks {
        bool onlyActive = true;
        bool showSpots = true;
        bool outlines = false;
        bool pointSelected = false;
        bool highlightPicked = false;
        bool unmarked = false;
        SuperSpot* highlightedSuperSpot = nullptr;
        const Spot* highlightedSpot = nullptr;
        int32_t highlightedSuperSpotId = 0;
    };
    PaintChecks checks_;

    // Mouse state.
    wxPoint dragStart_;
    wxSize band_;
    bool moved_ = false;
    bool bandActive_ = false;
    bool doubleClick_ = false;
    int toolState_ = 0;  // 0 idle, 1 split line, 3 outline
    int cursorTool_ = 0;
    wxPoint lastMouse_{-1, -1};
    wxPoint lastHover_{-1, -1};
    CropPolygon drawOutline_;
    wxPoint lastDrawPoint_;
    std::vector<wxPoint> drawTrail_;  // client points of the outline being drawn
    std::vector<int> splitIds_;
    wxPoint splitEnd_;

    // Label drag.
    bool labelDragging_ = false;
    int labelDragId_ = -1;
    int labelDragIndex_ = -1;
    wxPoint labelGrab_;
    wxPoint labelPosition_;
    wxRect labelDragRect_;

    wxPoint rubberEnd_;
    // The gel's polygon when Create began, which a polygon drawn with fewer
    // than three corners leaves in place.
    OutlinePolygon cropBeforeCreate_;
};
