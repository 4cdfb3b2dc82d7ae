/*
 * Exercises the state that several image views share: zoom and centre, back and forward history,
 * bookmarks, bars, magnifier and cross hair. Each test changes a ViewSet and then looks at what
 * the set holds and at what its recording views were told. Views are added before use and have to
 * be removed before they die, because a set destroys the members it still has.
 */
#include "viewer/ViewSet.h"
#include "viewer/ViewSetMember.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

// A view that records what its set asks of it.
class RecordingView : public ViewSetMember {
public:
    // ApplyView takes the zoom first, but ViewEntry holds it last, so the arguments are reordered
    // here.
    void ApplyView(double z, int x, int y) override { applied.push_back({x, y, z}); }
    float GetShiftX() const override { return shiftX; }
    float GetShiftY() const override { return shiftY; }
    void ShowBars(bool t, bool s) override
    {
        toolbar = t;
        scrollbars = s;
    }
    void AddBookmarkButton(int index) override { buttons.insert(index); }
    void DeleteBookmarkButton(int index) override { buttons.erase(index); }
    void DrawViewFrame(double z, int x, int y) override { frame = {x, y, z}; }
    // The call carries no zoom, so 1.0 fills that field of the entry.
    void MoveCrossHair(int x, int y) override { crossHair = {x, y, 1.0}; }
    void SetMagnifier(bool on) override { magnifier = on; }
    void Redraw() override { ++redraws; }
    void DestroyView() override { destroyed = true; }

    std::vector<ViewEntry> applied;
    float shiftX = 0.0F;
    float shiftY = 0.0F;
    bool toolbar = false;
    bool scrollbars = false;
    // A set of indices: adding a button twice leaves one, and a deleted button leaves no trace.
    std::set<int> buttons;
    ViewEntry frame;
    ViewEntry crossHair;
    bool magnifier = false;
    int redraws = 0;
    bool destroyed = false;
};

// A set with two views, enough to show that a change reaches more than the view it came from. The
// callback captures this and reads crossHairChecked at each call, so a test may change the flag
// later, but the object must not be copied or moved.
struct TwoViews {
    bool crossHairChecked = false;
    ViewSet set{[this](int id) { return id == 1952 && crossHairChecked; }};
    RecordingView a;
    RecordingView b;
    TwoViews()
    {
        set.AddView(a);
        set.AddView(b);
    }
    // a and b are declared after set and so die before it. Still registered, they would be asked
    // to destroy themselves when they no longer exist.
    ~TwoViews()
    {
        set.RemoveView(a);
        set.RemoveView(b);
    }
};

TEST(ViewSet, AppliesEveryViewAndKeepsZoomWithinItsLimits)
{
    struct Row {
        std::string name;
        double zoom;
        double expected;
    };
    const Row rows[] = {
        {"plain", 2.0, 2.0},
        {"too far in", 1e6, ViewSet::kMaximumZoom},
        {"too far out", 1e-9, ViewSet::kMinimumZoom},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TwoViews views;
        views.set.SetView(row.zoom, 100, 50, true);
        // Exact equality holds because a zoom beyond a limit becomes the limit itself.
        EXPECT_EQ(views.set.GetZoom(), row.expected);
        ASSERT_FALSE(views.a.applied.empty());
        EXPECT_EQ(views.a.applied.back().zoom, row.expected);
        EXPECT_EQ(views.b.applied.back().x, 100);
    }
}

TEST(ViewSet, SixtyZoomStepsEachWayStayWithinTheLimits)
{
    TwoViews views;
    views.set.SetView(1.0, 0, 0, true);
    // 1.5 to the 60th is about 3.7e10, so the steps run into the limit and stay there. The second
    // loop divides by the same amount, starting from the maximum.
    for (int i = 0; i < 60; ++i)
        views.set.SetView(views.set.GetZoom() * 1.5, 0, 0, true);
    EXPECT_EQ(views.set.GetZoom(), ViewSet::kMaximumZoom);
    for (int i = 0; i < 60; ++i)
        views.set.SetView(views.set.GetZoom() * 2.0 / 3.0, 0, 0, true);
    EXPECT_EQ(views.set.GetZoom(), ViewSet::kMinimumZoom);
}

TEST(ViewSet, TwoRecordsWithinFivePixelsAtOneZoomLeaveOneEntry)
{
    struct Row {
        std::string name;
        int dx, dy;
        double secondZoom;
        std::size_t entries;
    };
    // The first row is 5 pixels off on both axes, about 7.1 on the diagonal, and still counts as
    // the same view: the tolerance holds for each axis, not for the distance. The zoom has to
    // match as well.
    const Row rows[] = {
        {"5 px apart", 5, 5, 2.0, 1},
        {"6 px apart", 6, 0, 2.0, 2},
        {"another zoom", 0, 0, 3.0, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TwoViews views;
        // The last argument is false, so SetView leaves the history alone and only RecordView
        // writes to it.
        views.set.SetView(2.0, 100, 100, false);
        views.set.RecordView();
        views.set.SetView(row.secondZoom, 100 + row.dx, 100 + row.dy, false);
        views.set.RecordView();
        EXPECT_EQ(views.set.GetBackHistory().size(), row.entries);
    }
}

TEST(ViewSet, GoingBackAndForthRestoresViewsAndAZoomAfterGoingBackEmptiesForward)
{
    TwoViews views;
    // With true as the last argument, SetView records the view being left. After these three calls
    // the back history holds zooms 1 and 2. The first GoBack shows 2 and puts 4 on the forward
    // side; the second shows 1 and leaves the back history empty.
    views.set.SetView(1.0, 10, 10, false);
    views.set.SetView(2.0, 40, 40, true);
    views.set.SetView(4.0, 90, 90, true);
    views.set.GoBack();
    EXPECT_EQ(views.set.GetZoom(), 2.0);
    EXPECT_EQ(views.set.GetPreviousView().zoom, 4.0);
    views.set.GoBack();
    EXPECT_EQ(views.set.GetZoom(), 1.0);
    EXPECT_TRUE(views.set.GetBackHistory().empty());
    views.set.GoForward();
    EXPECT_EQ(views.set.GetZoom(), 2.0);
    EXPECT_EQ(views.set.GetCentreX(), 40);
    // Zoom 4 is still ahead, so the next line has something to discard.
    ASSERT_FALSE(views.set.GetForwardHistory().empty());
    views.set.SetView(3.0, 0, 0, true);
    EXPECT_TRUE(views.set.GetForwardHistory().empty());
    // Going back to an empty history does nothing.
    views.set.ClearHistory();
    views.set.GoBack();
    EXPECT_EQ(views.set.GetZoom(), 3.0);
}

TEST(ViewSet, PanningKeepsZoomAndHistory)
{
    TwoViews views;
    views.set.SetView(2.0, 0, 0, false);
    // A zoom of -1 means keep the present one. The centre moves, but nothing is recorded despite
    // the true, and the views receive the -1 itself, so ApplyView has to cope with it.
    views.set.SetView(-1, 30, 20, true);
    EXPECT_EQ(views.set.GetZoom(), 2.0);
    EXPECT_TRUE(views.set.GetBackHistory().empty());
    EXPECT_EQ(views.a.applied.back().zoom, -1);
}

TEST(ViewSet, AnEleventhBookmarkIsRefusedAndDeleteAllEmptiesThem)
{
    TwoViews views;
    views.set.SetView(2.0, 10, 20, false);
    // At zoom 2 a shift of 5 moves the bookmarked centre by 10, from 10 to 20.
    views.a.shiftX = 5.0F;
    for (int i = 0; i < ViewSet::kBookmarkCount; ++i)
        EXPECT_TRUE(views.set.AddBookmark(&views.a));
    EXPECT_FALSE(views.set.AddBookmark(&views.a));
    EXPECT_EQ(views.b.buttons.size(), 10u);
    // The centre as the given view shows it: its shift times the zoom.
    EXPECT_EQ(views.set.GetBookmark(0).x, 20);
    // An index of -1 clears all bookmarks and removes their buttons from the views.
    views.set.DeleteBookmark(-1);
    EXPECT_TRUE(views.a.buttons.empty());
    EXPECT_FALSE(views.set.IsBookmarkInUse(3));
}

TEST(ViewSet, AStoredBookmarkIsPutBackAndAnUnusableOneIsIgnored)
{
    TwoViews views;
    struct Row {
        const char* name;
        int index;
        ViewEntry entry;
        bool inUse;
    };
    // The rows share one set, so their order matters: the last row deletes the bookmark that the
    // first one stored at index 4. Index 10 is one past the end. A zoom out of range is refused
    // here, whereas SetView clamps it. NaN fails every ordered comparison, so a test for too small
    // or too large alone would let it through.
    const Row rows[] = {
        {"a stored bookmark", 4, {120, -30, 1.5}, true},
        {"an index past the ten", 10, {1, 2, 1.0}, false},
        {"a zoom no view can show", 5, {1, 2, 1e9}, false},
        {"a zoom that is not a number", 6, {1, 2, std::nan("")}, false},
        {"an empty entry deletes", 4, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        views.set.SetBookmark(row.index, row.entry);
        EXPECT_EQ(views.set.IsBookmarkInUse(row.index), row.inUse);
        EXPECT_EQ(views.a.buttons.count(row.index), row.inUse ? 1u : 0u);
        if (row.inUse) {
            EXPECT_EQ(views.set.GetBookmark(row.index).x, row.entry.x);
            EXPECT_EQ(views.set.GetBookmark(row.index).zoom, row.entry.zoom);
        }
    }
}

TEST(ViewSet, GoingToABookmarkRestoresItsViewAndAnEmptyOneDoesNothing)
{
    TwoViews views;
    views.set.SetView(2.0, 10, 20, false);
    // Without a view there is no shift to add, so the centre is stored as it is, in the first free
    // place, 0.
    views.set.AddBookmark(nullptr);
    views.set.SetView(5.0, 70, 80, true);
    views.set.GoToBookmark(1);
    EXPECT_EQ(views.set.GetZoom(), 5.0);
    views.set.GoToBookmark(0);
    EXPECT_EQ(views.set.GetZoom(), 2.0);
    EXPECT_EQ(views.set.GetCentreX(), 10);
    views.set.PreviewBookmark(0);
    EXPECT_EQ(views.a.frame.zoom, 2.0);
    // An index outside the ten still reaches the views, as a frame with a negative zoom that
    // replaces the one from the previous preview.
    views.set.PreviewBookmark(12);
    EXPECT_LT(views.b.frame.zoom, 0);
}

TEST(ViewSet, BarsMagnifierAndCrossHairReachEveryView)
{
    TwoViews views;
    // The arguments choose which bars to flip; they are not the new state. Both start shown, so
    // this hides both, and the next call brings back the scrollbars alone.
    views.set.ToggleBars(true, true);
    EXPECT_FALSE(views.a.toolbar);
    EXPECT_FALSE(views.b.scrollbars);
    views.set.ToggleBars(false, true);
    EXPECT_TRUE(views.b.scrollbars);
    EXPECT_FALSE(views.b.toolbar);
    views.set.ToggleMagnifier();
    EXPECT_TRUE(views.a.magnifier && views.b.magnifier);

    views.set.ShowCrossHairAt(5, 6);
    EXPECT_TRUE(views.a.crossHair.IsEmpty());  // "Show Cross Hair" unchecked
    views.crossHairChecked = true;
    views.set.ShowCrossHairAt(5, 6);
    EXPECT_EQ(views.b.crossHair.x, 5);
}

TEST(ViewSet, TheInitialSpotZoomIsUsedOnce)
{
    TwoViews views;
    views.set.SetView(3.0, 0, 0, false);
    // The first call takes the zoom from 3.0 to 1.5; the second, from the same 3.0, changes
    // nothing.
    views.set.UseInitialSpotZoom();
    EXPECT_EQ(views.set.GetZoom(), 1.5);
    views.set.SetView(3.0, 0, 0, false);
    views.set.UseInitialSpotZoom();
    EXPECT_EQ(views.set.GetZoom(), 3.0);
}

TEST(ViewSet, DestroysTheViewsStillInIt)
{
    // Both views are declared outside the block, so they outlive the set and their flags can be
    // read after its destructor has run.
    RecordingView kept;
    RecordingView left;
    {
        ViewSet set([](int) { return false; });
        set.AddView(kept);
        set.AddView(left);
        set.RemoveView(left);
    }
    EXPECT_TRUE(kept.destroyed);
    EXPECT_FALSE(left.destroyed);
}

}  // namespace
