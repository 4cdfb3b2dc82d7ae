// The spot list of a gel: growth that keeps every reference, look-up by id
// and by position, selection and the crop flags.

#include "core/spot/EditablePolygon.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/match/MatchVector.h"
#include "core/spot/SpotArrayListener.h"
#include "core/spot/SpotList.h"
#include "core/multimatch/SuperSpot.h"

#include "tests/support/RecordingCore.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Checks a gel's spot list where other objects depend on it: growth while pointers into the array
// are held, look-up by id and position, selection, activation, cropping and reset. The fixture
// makes one experiment with a group of two gels; List() is the first gel's list, and the second
// gel supplies partner spots or a separate list. At builds a loose spot, and after appending it
// the tests check the record inside the list. A VectorHolder hears of moved arrays only while it
// is registered with the experiment.
Spot At(float x, float y, float r, int id = 0)
{
    Spot spot;
    spot.x = x;
    spot.y = y;
    spot.r = r;
    spot.id = id;
    spot.UpdateActive();
    return spot;
}

// Holds match vectors into one gel's spots, as a pair match does, and
// follows the gel's array when it moves.
class VectorHolder : public SpotArrayListener {
public:
    // The old base arrives as a number, so nothing can be read through it here. Both ends are
    // passed on because the moved gel may be on either side of a match; an address outside the old
    // array must come back unchanged.
    void OnSpotArrayMoved(Gel&, uintptr_t oldBase, std::size_t count, Spot* newBase) override
    {
        ++moves;
        for (MatchVector& v : vectors) {
            v.spot0 = RebaseSpotAddress(v.spot0, oldBase, count, newBase);
            v.spot1 = RebaseSpotAddress(v.spot1, oldBase, count, newBase);
        }
    }
    MatchVectorArray vectors;
    // Lets a test tell one notice from none or several.
    int moves = 0;
};

class SpotListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        experiment_ = core_.NewExperiment();
        group_ = experiment_->AddGroup(1, 0, 0, -1);
        gel_ = group_->AddNewGel(0);
        other_ = group_->AddNewGel(0);
    }
    SpotList& List() { return gel_->Spots(); }

    RecordingCore core_;
    Experiment* experiment_ = nullptr;
    GelGroup* group_ = nullptr;
    Gel* gel_ = nullptr;
    Gel* other_ = nullptr;
};

TEST_F(SpotListTest, TheNinthSpotDoublesTheCapacityAndEveryReferenceFollows)
{
    std::vector<std::unique_ptr<SuperSpot>> superSpots;
    // No further spot is added to this gel, so the reference stays valid throughout the test.
    Spot& fixed = *other_->Spots().AppendSpot(At(1, 1, 1));
    for (int i = 0; i < 8; ++i) {
        Spot* spot = List().AppendSpot(At(static_cast<float>(i), 0, 2, i + 1));
        auto superSpot = std::make_unique<SuperSpot>();
        ASSERT_TRUE(superSpot->AddSpot(gel_, spot));
        ASSERT_TRUE(superSpot->AddSpot(other_, &fixed));
        // The link is made in both directions. The superspot sits behind a unique_ptr, so its
        // address holds while the vector around it grows.
        spot->SetSuperSpot(superSpot.get());
        superSpots.push_back(std::move(superSpot));
    }
    // With eight spots in eight places, the next append is forced to grow the array.
    ASSERT_EQ(List().Capacity(), 8u);
    VectorHolder holder;
    // Registered only now, so that the moves counted come from the ninth spot alone.
    experiment_->AddSpotArrayListener(&holder);
    // The first pointer given becomes spot1 and the second spot0, as the checks below show.
    for (int i = 0; i < 8; ++i)
        holder.vectors.Resize(holder.vectors.Count() + 1, {&List()[i], &fixed, 0, MatchVector::kPrimary});
    SpotOutline outline;
    outline.points = {{1, 1}, {2, 2}, {3, 1}};
    List()[3].SetOwnedOutline(outline);
    const SpotOutline* outlineBefore = List()[3].LoadedOutline();
    const Spot* before = List().LoadedSpots().data();

    List().AppendSpot(At(100, 100, 2, 9));
    // If the array had stayed where it was, the checks that follow would pass without proving
    // anything.
    ASSERT_NE(List().LoadedSpots().data(), before);
    EXPECT_EQ(List().Capacity(), 16u);
    EXPECT_EQ(holder.moves, 1);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(superSpots[static_cast<std::size_t>(i)]->GetSpotOnGel(gel_), &List()[i]);
        EXPECT_EQ(superSpots[static_cast<std::size_t>(i)]->GetSpotOnGel(other_), &fixed);
        EXPECT_EQ(holder.vectors[i].spot1, &List()[i]);
        EXPECT_EQ(holder.vectors[i].spot0, &fixed);
        EXPECT_EQ(List()[i].gel, gel_);
    }
    // The outline moved with its record: no copy was made.
    EXPECT_EQ(List()[3].LoadedOutline(), outlineBefore);
    // The holder is a local object, so the experiment must drop its pointer before the test
    // returns.
    experiment_->RemoveSpotArrayListener(&holder);
}

TEST_F(SpotListTest, AppendingWithoutRebaseLeavesReferencesAlone)
{
    VectorHolder holder;
    experiment_->AddSpotArrayListener(&holder);
    // With true the listeners are not told, so a caller who passes it must not rely on pointers
    // into the array being followed. Only the third append is reported.
    List().AppendSpot(At(0, 0, 1), true);
    List().AppendSpot(At(0, 0, 1), true);
    EXPECT_EQ(holder.moves, 0);
    List().AppendSpot(At(0, 0, 1));
    EXPECT_EQ(holder.moves, 1);
    experiment_->RemoveSpotArrayListener(&holder);
}

TEST_F(SpotListTest, FindByIdLooksForwardFromItsIndexThenBackward)
{
    // The search for id n starts at index n - 1. The order is mixed and 5 occurs twice, so the
    // starting place decides which spot is found.
    for (const int id : {1, 5, 2, 3, 5, 6})
        List().AppendSpot(At(0, 0, 1, id));
    // Spot 5 at index 4 is found at once (the one at index 1 comes later).
    EXPECT_EQ(List().FindById(5), &List()[4]);
    // Spot 2 sits at index 2: forward from index 1 finds it.
    EXPECT_EQ(List().FindById(2), &List()[2]);
    EXPECT_EQ(List().FindById(6), &List()[5]);
    // For 7 the start index 6 lies past the six spots, and for 0 it would be -1; both give null.
    EXPECT_EQ(List().FindById(7), nullptr);
    EXPECT_EQ(List().FindById(0), nullptr);

    SpotList& other = other_->Spots();
    for (const int id : {1, 2, 4, 3})
        other.AppendSpot(At(0, 0, 1, id));
    // Spot 3 is looked for from index 2 forward and found at 3; spot 4 is
    // not at or after index 3 and is found backward at 2.
    EXPECT_EQ(other.FindById(3), &other[3]);
    EXPECT_EQ(other.FindById(4), &other[2]);
}

TEST_F(SpotListTest, FindSpotAtTakesTheNearerCentreAndAnExactEdgeDoesNotHit)
{
    List().AppendSpot(At(10, 10, 5));
    List().AppendSpot(At(14, 10, 5));
    List().AppendSpot(At(50, 50, 3));
    // The circles overlap here: x = 11 is 1 from the first centre and 3 from the second, and at x
    // = 13 it is the reverse.
    EXPECT_EQ(List().FindSpotAt(11, 10, false), &List()[0]);
    EXPECT_EQ(List().FindSpotAt(13, 10, false), &List()[1]);
    // d = 9 = r^2: no hit; one pixel nearer hits.
    EXPECT_EQ(List().FindSpotAt(53, 50, false), nullptr);
    EXPECT_EQ(List().FindSpotAt(52, 50, false), &List()[2]);
    // A tie keeps the earlier spot.
    EXPECT_EQ(List().FindSpotAt(12, 10, false), &List()[0]);

    // A loaded outline decides for its spot, and wins over a circle found
    // before it.
    Spot outlined = At(100, 100, 1);
    SpotOutline square;
    // The outline lies far from its spot's centre at (100, 100). The point (11, 11) is therefore
    // inside the outline and the first spot's circle, but not inside the outlined spot's own
    // circle.
    square.points = {{8, 8}, {20, 8}, {20, 20}, {8, 20}, {8, 8}};
    outlined.SetOwnedOutline(square);
    List().AppendSpot(outlined);
    EXPECT_EQ(List().FindSpotAt(11, 11, false), &List()[3]);

    List()[0].SetManualActive(false);
    EXPECT_EQ(List().FindSpotAt(50, 50, true), &List()[2]);
}

TEST_F(SpotListTest, SelectionByRectangleSkipsEdgesAndDetectedSpotsWhenAllAreEligible)
{
    List().AppendSpot(At(5, 5, 1));    // inside
    List().AppendSpot(At(10, 5, 1));   // on the right edge
    List().AppendSpot(At(6, 6, 1));    // detected
    List()[2].ChangeFlags(false, Spot::kDetected);
    // The edges do not count as inside, so x = 10 misses a rectangle that ends at 10.
    List().SelectInRect(0, 0, 10, 10, false);
    EXPECT_TRUE(List()[0].selected);
    EXPECT_FALSE(List()[1].selected);
    EXPECT_FALSE(List()[2].selected);
    EXPECT_EQ(List().CountSelected(), 1);

    // The detected spot is passed over here too; otherwise the inversion would have selected it.
    List().InvertSelection(false);
    EXPECT_FALSE(List()[0].selected);
    EXPECT_TRUE(List()[1].selected);
    EXPECT_FALSE(List()[2].selected);

    // Active only: inactive spots (0x200 is a deactivating reason) and the
    // spots of an inactive superspot stay out.
    List().DeselectAll();
    SuperSpot inactive;
    inactive.SetActive(false);
    List()[0].SetSuperSpot(&inactive);
    // The wider rectangle now takes in the spot at x = 10, leaving activity as the only reason for
    // the other two to stay out.
    List().SelectInRect(0, 0, 20, 20, true);
    EXPECT_FALSE(List()[0].selected);
    EXPECT_TRUE(List()[1].selected);
    EXPECT_FALSE(List()[2].selected);
    // The superspot ends with this test body while the list lives on in the fixture, so the
    // pointer is cleared first.
    List()[0].SetSuperSpot(nullptr);
}

TEST_F(SpotListTest, ManualActivationOfTheSelectionListsTheChangedSpots)
{
    List().AppendSpot(At(0, 0, 1));
    List().AppendSpot(At(0, 0, 1));
    List().AppendSpot(At(0, 0, 1));
    List()[0].selected = true;
    List()[2].selected = true;
    // Already inactive before the call, so it is selected but not changed and must be missing from
    // the list. The unselected middle spot is the one still active.
    List()[2].SetManualActive(false);
    std::vector<Spot*> changed;
    List().SetManualActiveForSelected(false, changed);
    EXPECT_EQ(changed, std::vector<Spot*>{&List()[0]});
    EXPECT_EQ(List().CountActiveSpots(), 1);
}

TEST_F(SpotListTest, CropPolygonFlagsOutsideSpotsAndAnOpenPolygonChangesNothing)
{
    List().AppendSpot(At(5.9f, 5.9f, 1));
    List().AppendSpot(At(50, 50, 1));
    OutlinePolygon polygon;
    for (const OutlinePoint p : {OutlinePoint{0, 0}, OutlinePoint{20, 0}, OutlinePoint{20, 20}, OutlinePoint{0, 20},
                                 OutlinePoint{0, 0}})
        polygon.AddPoint(p);
    // While the polygon is marked as modified, cropping leaves every flag as it was, although (50,
    // 50) lies outside.
    polygon.modified = true;
    EXPECT_EQ(List().ApplyCropPolygon(polygon), 0);
    EXPECT_EQ(List()[1].flags, 0u);

    polygon.modified = false;
    EXPECT_EQ(List().ApplyCropPolygon(polygon), 1);
    EXPECT_EQ(List()[0].flags, 0u);
    EXPECT_EQ(List()[1].flags, Spot::kOutsideCrop);
    EXPECT_FALSE(List()[1].active);

    DetailedSpot detected(nullptr, 18, 18, 2, 0, 0);
    DetailedSpot* spots[] = {&detected};
    // Without an offset (18, 18) is inside and the result is 1. An x offset of 5 takes it to 23,
    // past the edge at 20: the result is 0 and the spot is flagged.
    EXPECT_EQ(SpotList::ApplyCropFlags(polygon, spots, 0, 0), 1);
    EXPECT_EQ(SpotList::ApplyCropFlags(polygon, spots, 5, 0), 0);
    EXPECT_EQ(detected.flags, Spot::kOutsideCrop);
}

TEST_F(SpotListTest, ResetMakesFreshRecordsAndUnloadEmpties)
{
    List().AppendSpot(At(1, 1, 1, 1));
    List().Reset(3);
    ASSERT_EQ(List().GetCount(), 3);
    // Reset allocates exactly the number asked for, not a doubled size.
    EXPECT_EQ(List().Capacity(), 3u);
    EXPECT_TRUE(List()[0].shown);
    // The spot appended before had id 1, so 0 shows that its record was replaced.
    EXPECT_EQ(List()[0].id, 0);
    List().Unload();
    EXPECT_EQ(List().LoadedSpots().size(), 0u);
    EXPECT_FALSE(gel_->HasSpots());
}

}  // namespace
