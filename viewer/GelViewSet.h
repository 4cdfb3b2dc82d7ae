#pragma once

#include "gui/CommandIds.h"
#include "viewer/ViewSet.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class Experiment;
class Gel;
class GelComparison;
class GelView;
class SpotChangeListener;
class SuperSpot;
struct Spot;

// Check items of the main window's View and Edit menus that the gel views
// read at the moment of drawing (no view keeps its own copy).
namespace gel_view_checks {
inline constexpr int kShowCrossHair = cmd::kShowCrossHair;
inline constexpr int kAnimate3D = cmd::kAnimate3DViews;
inline constexpr int kSynchronize3D = cmd::kSynchronize3DViews;
inline constexpr int kTransparent3D = cmd::kShowTransparent3D;
inline constexpr int kToggleColourMode = cmd::kToggleColorMode;
inline constexpr int kSynchronizeColours = cmd::kSynchronizeColorScheme;
inline constexpr int kShowCropLines = cmd::kShowCropLines;
inline constexpr int kShowSpots = cmd::kShowSpots;
inline constexpr int kShowSpotIds = cmd::kShowSpotIds;
inline constexpr int kShowOnlyActiveSpots = cmd::kShowOnlyActiveSpots;
inline constexpr int kShowSimpleIds = cmd::kShowSimpleIds;
inline constexpr int kHighlightPickedSpots = cmd::kHighlightPickedSpots;
inline constexpr int kShowSpotOutlines = cmd::kShowSpotOutlines;
inline constexpr int kShowVectors = cmd::kShowVectors;
inline constexpr int kHidePrimaryVectors = cmd::kHidePrimaryVectors;
inline constexpr int kHideSecondaryVectors = cmd::kHideSecondaryVectors;
inline constexpr int kHideHandVectors = cmd::kHideHandMatchVectors;
inline constexpr int kShowGrids = cmd::kShowTransformationGrids;
inline constexpr int kShowOverlays = cmd::kShowOverlays;
inline constexpr int kFilledSetColours = cmd::kSpotColorsFilledOutlined;
inline constexpr int kPointSelectedSpots = cmd::kPointSelectedSpots;
inline constexpr int kEditReferenceMarker = cmd::kEditReferenceMarker;
inline constexpr int kShowCalibrationPoints = cmd::kShowCalibrationPoints;

// The state an item has when the program starts (on: kAnimate3D,
// kShowCropLines, kShowSpots, kShowOnlyActiveSpots).
bool DefaultState(int id);
}  // namespace gel_view_checks

// GelViewSet: the ViewSet of the gel views of one page (the zoom view, a
// pair-match window, the picker-image page). Besides zoom, centre, history
// and bookmarks it holds what all gel views of the page share: the spot-id
// mode of the labels (0 none, 1 identifier, 2 identifier in bold with detail
// lines), the highlighted spot and superspot, the 3-D exaggeration in
// [kMinimumExaggeration, kMaximumExaggeration] when scaled, and the display
// flags; it acts on all its gel views at once.
//
// Display options are the check items of the main window's menus. Where the
// main window has no such item (tests, a view without main window) the set
// keeps the state itself, starting from the program's default.
//
// The highlighted spot is held as (gel, index in the gel's spot array,
// spot id, the array's address): it reads as none once the array moved,
// shrank below the index or holds another spot there, so a stale pointer is
// never handed out.
class GelViewSet : public ViewSet {
public:
    static constexpr float kMinimumExaggeration = 0.02f;
    static constexpr float kMaximumExaggeration = 10.0f;

    GelViewSet();
    ~GelViewSet() override;

    // ---- Check items -----------------------------------------------------------

    bool IsChecked(int id) const;
    void SetChecked(int id, bool on);
    void SetShowCropLines(bool on) { SetChecked(gel_view_checks::kShowCropLines, on); }
    bool ShowCropLines() const { return IsChecked(gel_view_checks::kShowCropLines); }
    bool IsPointSelectedSpotsOn() const { return IsChecked(gel_view_checks::kPointSelectedSpots); }
    bool ShowSpots() const { return IsChecked(gel_view_checks::kShowSpots); }
    bool ShowOnlyActiveSpots() const { return IsChecked(gel_view_checks::kShowOnlyActiveSpots); }
    bool ShowSpotOutlines() const { return IsChecked(gel_view_checks::kShowSpotOutlines); }
    bool IsPointerTracking() const
    {
        return IsChecked(gel_view_checks::kShowCrossHair) || IsChecked(gel_view_checks::kEditReferenceMarker);
    }
    void SetSynchronizeColours(bool on) { SetChecked(gel_view_checks::kSynchronizeColours, on); }
    // "Show Overlays" is checked exactly while a view shows a warped image.
    void SetOverlayCheck(bool on) { SetChecked(gel_view_checks::kShowOverlays, on); }

    // ---- Shared display state ---------------------------------------------------

    int GetSpotIdMode() const { return spotIdMode_; }
    // 0 -> 1 -> 2 -> 0; every label layout is reset; cmd::kShowSpotIds
    // carries its check mark while the mode is not 0.
    void CycleSpotIdMode();
    bool GetFilledSetColours() const { return filledSetColours_; }
    void SetFilledSetColours(bool on) { filledSetColours_ = on; }
    // The analysis-set highlight: spots the analysis sets did not mark as
    // shown are drawn too, in a pen of their own, so that the marked ones
    // stand out. The analysis-set and regulation-factor windows set and
    // clear it.
    bool GetShowUnmarkedSpots() const { return showUnmarkedSpots_; }
    void SetShowUnmarkedSpots(bool on) { showUnmarkedSpots_ = on; }
    bool GetShowWizardMarkers() const { return showWizardMarkers_; }
    void SetShowWizardMarkers(bool on) { showWizardMarkers_ = on; }
    bool GetLast3DClickPlain() const { return last3DClickPlain_; }
    void SetLast3DClickPlain(bool plain) { last3DClickPlain_ = plain; }

    float GetExaggeration() const { return exaggeration_; }
    // No clamping: the zoom view's slider reaches its own range.
    void SetExaggeration(float value);
    // Multiplies, then clamps to [kMinimumExaggeration, kMaximumExaggeration].
    void ScaleExaggeration(float factor);

    // ---- Highlighted spot and superspot -----------------------------------------

    // The spot under the mouse (null for none) on `gel`, and the superspot
    // index in the page's comparison (-1 for none).
    void SetHighlighted(Gel* gel, Spot* spot, int superSpotIndex);
    void SetHighlightedSuperSpotIndex(int index) { highlightedSuperSpot_ = index; }
    Spot* GetHighlightedSpot() const;
    Gel* GetHighlightedGel() const;
    // The gel goes: the set keeps no highlight on it.
    void ForgetGel(const Gel* gel);
    int GetHighlightedSuperSpotIndex() const { return highlightedSuperSpot_; }
    // The superspot id of the highlighted spot: the id itself for a packed
    // link, the linked superspot's id, 0 without either.
    int32_t GetHighlightedSuperSpotId() const;
    SuperSpot* GetHighlightedSuperSpot(const GelComparison* comparison) const;

    // ---- Operations on all gel views --------------------------------------------

    std::vector<GelView*> GetGelViews() const;
    void SetChangeListener(SpotChangeListener* listener);
    // Every view showing `gel` (every view for null), last to first.
    void RedrawGel(const Gel* gel);
    // From the histogram dialog: a negative value leaves its value; with
    // "Synchronize Color Scheme" every shown gel takes it, else only `gel`.
    void SetDisplayRange(int colourMode, int low, int high, Gel* gel);
    void Toggle3DViews();
    // Aligns on the superspot's spot, the zoom 1.5 on the first call.
    void CenterOnSuperSpot(SuperSpot* superSpot, Gel* gel);
    // Every view shows the superspot's spot of its own gel at the same place;
    // `keepView` (when given) stays where it is.
    void AlignViewsOnSuperSpot(double zoom, int x, int y, Gel* gel, SuperSpot* superSpot, GelView* keepView);
    // Views shown with their parents, last to first; the marked ones (or
    // the only one shown when none is marked).
    int CollectMarkedViews(std::vector<GelView*>* marked, std::vector<GelView*>* shown) const;
    // The gels of the marked views that belong to `experiment` (or are
    // picker images) and have an experiment, without repeats.
    void CollectShownGels(std::vector<Gel*>* gels, Experiment* experiment, std::vector<GelView*>* marked,
                          std::vector<GelView*>* shown) const;

private:
    int spotIdMode_ = 0;
    bool filledSetColours_ = false;
    bool last3DClickPlain_ = true;
    bool showUnmarkedSpots_ = false;
    bool showWizardMarkers_ = false;
    float exaggeration_ = 1.0f;

    Gel* highlightedGel_ = nullptr;
    std::size_t highlightedIndex_ = 0;
    int32_t highlightedId_ = 0;
    const Spot* highlightedBase_ = nullptr;
    bool hasHighlightedSpot_ = false;
    int highlightedSuperSpot_ = -1;

    std::map<int, bool> localChecks_;
};
