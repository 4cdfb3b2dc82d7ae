#pragma once

#include <array>
#include <functional>
#include <vector>

class ViewSetMember;

// ViewEntry: one remembered view: a centre in set coordinates and a zoom
// (zoomed pixels per image pixel). A zoom of -1 marks an empty entry.
struct ViewEntry {
    int x = -1;
    int y = -1;
    double zoom = -1.0;

    bool IsEmpty() const { return zoom <= -1.0; }
};

// ViewSet: image views kept in step: all show the same zoom and centre, so
// gels side by side compare point by point while the user zooms or pans in
// any of them. The set holds the shared navigation state: zoom and centre,
// back and forward history (no length limit), ten bookmarks, the switches of
// toolbars, scroll bars and magnifier, and the cross hair.
//
// The set does not own its views, but destroys those still in it when it is
// destroyed. Views join and leave through the ImageView constructor and
// destructor (AddView, RemoveView). Zooms are kept within
// [kMinimumZoom, kMaximumZoom]: past them the 16.16 steps of the renderers
// reach 0 or leave int range.
class ViewSet {
public:
    static constexpr double kMinimumZoom = 1.0 / 1024.0;
    static constexpr double kMaximumZoom = 256.0;
    static constexpr int kBookmarkCount = 10;
    // Two views within this many pixels at one zoom are one history entry.
    static constexpr int kHistoryTolerance = 5;

    // Reads a check item of the main window's View menu
    // (cmd::kShowCrossHair "Show Cross Hair", cmd::kEditReferenceMarker "Edit
    // Reference Marker") at the moment it matters.
    using CheckStateReader = std::function<bool(int id)>;

    // The reader defaults to the main window's menu bar (false when there is
    // none).
    explicit ViewSet(CheckStateReader checkState = {});
    virtual ~ViewSet();
    ViewSet(const ViewSet&) = delete;
    ViewSet& operator=(const ViewSet&) = delete;

    static double ClampZoom(double zoom);

    void AddView(ViewSetMember& view);
    void RemoveView(ViewSetMember& view);
    const std::vector<ViewSetMember*>& GetViews() const { return views_; }

    // Applies a view to every member, last to first. zoom <= 0 keeps the
    // zoom (and leaves history and previous view alone); with `record` the
    // current view goes to the history first.
    void SetView(double zoom, int x, int y, bool record);
    // Applies the bar switches to every view (unless skipped), then the
    // current zoom and centre without recording.
    void Update(bool skipBars);
    void RedrawAll();

    void RecordView();
    void GoBack();
    void GoForward();
    void ClearHistory();

    // Stores the centre as `view` shows it (its shift included) in the first
    // free bookmark; false when all ten are in use.
    bool AddBookmark(const ViewSetMember* view);
    // A negative index deletes every bookmark in use.
    void DeleteBookmark(int index);
    // Puts a stored bookmark back (an empty entry deletes it); indices
    // outside 0-9 and entries with a zoom outside the set's range other than
    // empty are ignored. The views' buttons follow.
    void SetBookmark(int index, const ViewEntry& entry);
    void GoToBookmark(int index);
    // Frames the bookmark in every view; an index outside 0-9 or an empty
    // bookmark removes the frames.
    void PreviewBookmark(int index);
    bool IsBookmarkInUse(int index) const;
    const ViewEntry& GetBookmark(int index) const { return bookmarks_[static_cast<std::size_t>(index)]; }

    void ToggleBars(bool toolbars, bool scrollbars);
    void ToggleMagnifier();
    // Moves the cross hair of every view to the client point (x, y) when
    // "Show Cross Hair" or "Edit Reference Marker" is checked.
    void ShowCrossHairAt(int x, int y);
    bool IsCrossHairWanted() const;
    // The first centring on a superspot uses zoom 1.5; later ones keep the
    // zoom.
    void UseInitialSpotZoom();

    double GetZoom() const { return zoom_; }
    int GetCentreX() const { return centreX_; }
    int GetCentreY() const { return centreY_; }
    bool AreToolbarsShown() const { return toolbarsShown_; }
    bool AreScrollbarsShown() const { return scrollbarsShown_; }
    bool IsMagnifierOn() const { return magnifier_; }
    const ViewEntry& GetPreviousView() const { return previous_; }
    const std::vector<ViewEntry>& GetBackHistory() const { return back_; }
    const std::vector<ViewEntry>& GetForwardHistory() const { return forward_; }

private:
    ViewEntry Current() const { return {centreX_, centreY_, zoom_}; }
    void Step(std::vector<ViewEntry>& from, std::vector<ViewEntry>& to);

    std::vector<ViewSetMember*> views_;
    std::array<ViewEntry, kBookmarkCount> bookmarks_{};
    std::vector<ViewEntry> back_;
    std::vector<ViewEntry> forward_;
    ViewEntry previous_;
    bool toolbarsShown_ = true;
    bool scrollbarsShown_ = true;
    bool magnifier_ = false;
    bool firstSpotCentring_ = true;
    int centreX_ = 0;
    int centreY_ = 0;
    double zoom_ = -1.0;
    CheckStateReader checkState_;
};
