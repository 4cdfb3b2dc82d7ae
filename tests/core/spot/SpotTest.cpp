// The spot record: flags and the active rule, the superspot link, copies and
// outlines, selection in MFA sets and the intensity with the gel's factors.

#include "core/spot/DetailedSpot.h"
#include "core/spot/EditablePolygon.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/spot/Spot.h"
#include "core/multimatch/SuperSpot.h"

#include "tests/support/RecordingCore.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An experiment in memory with one group; its gels have no rows.
class MemoryExperiment : public ::testing::Test {
protected:
    void SetUp() override
    {
        experiment_ = core_.NewExperiment();
        // The tests change the live settings directly, so these are loaded first.
        experiment_->Settings().EnsureLoaded();
        group_ = experiment_->AddGroup(1, 0, 0, -1);
    }
    Gel* NewGel() { return group_->AddNewGel(0); }
    // Gel factors come into the intensity only once this step is reached, so a test can compare
    // the values before and after. A failed ASSERT leaves just this helper, not the calling test.
    void ReachNormalization()
    {
        experiment_->SelectWorkflowSteps(109);
        ASSERT_GE(experiment_->GetWorkflow().GetReachedStep().id, 109);
    }

    RecordingCore core_;
    Experiment* experiment_ = nullptr;
    GelGroup* group_ = nullptr;
};

// Applies the active rule to a bare set of flags, with no gel or experiment involved.
Spot SpotWith(uint32_t flags)
{
    Spot spot;
    spot.flags = flags;
    spot.UpdateActive();
    return spot;
}

TEST(SpotFlags, ManualStatesAndReasonBitsFollowTheActiveRule)
{
    EXPECT_FALSE(SpotWith(Spot::kManualInactive).active);
    EXPECT_TRUE(SpotWith(Spot::kManualActive | 0x800).active);
    // The manual state outranks the reason bits; kOutsideCrop without it makes a spot inactive, as
    // the next line shows. kPicked is no reason for inactivity.
    EXPECT_TRUE(SpotWith(Spot::kManualActive | Spot::kOutsideClipRange).active);
    EXPECT_FALSE(SpotWith(Spot::kOutsideCrop).active);
    EXPECT_TRUE(SpotWith(Spot::kPicked).active);

    Spot spot = SpotWith(Spot::kManualInactive);
    spot.SetManualActive(true);
    EXPECT_TRUE(spot.active);
    // Comparing the whole value shows that the manual-inactive bit was taken away, not just
    // outvoted.
    EXPECT_EQ(spot.flags, Spot::kManualActive);

    // Setting a bit the spot has already changes nothing, not even the
    // active state (which a detector may have cleared on its own).
    Spot crop = SpotWith(Spot::kOutsideCrop);
    // Set against the rule on purpose. ChangeFlags returns false because no bit changed, and the
    // check after it shows that the state was still worked out anew.
    crop.active = true;
    EXPECT_FALSE(crop.ChangeFlags(false, Spot::kOutsideCrop));
    EXPECT_FALSE(crop.active);  // recomputed by the rule
}

TEST(SpotSuperSpotLink, OddLinksCarryTheStoredIdAndEvenOnesTheSuperSpot)
{
    Spot spot;
    EXPECT_EQ(spot.GetSuperSpotId(), 0);
    // The lowest bit marks a stored id and the rest holds it: 7 is binary 111, so the id is 7 >> 1
    // = 3. No superspot object stands behind such a link, hence the null pointer.
    spot.superSpotLink = 7;
    EXPECT_EQ(spot.GetSuperSpotId(), 3);
    EXPECT_EQ(spot.GetSuperSpot(), nullptr);
    spot.SetSuperSpotIdLink(123456);
    // 123456 x 2 + 1 = 246913.
    EXPECT_EQ(spot.superSpotLink, (uintptr_t{123456} << 1) | 1u);
    EXPECT_EQ(spot.GetSuperSpotId(), 123456);

    SuperSpot superSpot;
    superSpot.SetDatabaseId(99);
    // An object's address is even because of its alignment, so it can share the field with the odd
    // ids. The id then comes from the superspot itself.
    spot.SetSuperSpot(&superSpot);
    EXPECT_EQ(spot.GetSuperSpot(), &superSpot);
    EXPECT_EQ(spot.GetSuperSpotId(), 99);
}

TEST(SpotCopies, CopyingDropsTheOutlineAssigningCopiesItMovingTakesIt)
{
    Spot spot;
    spot.id = 4;
    spot.setMarks = {1, 2};
    SpotOutline outline;
    outline.points = {{1, 1}, {5, 1}, {5, 5}};
    spot.SetOwnedOutline(outline);

    const Spot copied(spot);
    EXPECT_EQ(copied.id, 4);
    EXPECT_EQ(copied.setMarks, spot.setMarks);
    EXPECT_FALSE(copied.HasLoadedOutline());

    Spot assigned;
    assigned = spot;
    ASSERT_TRUE(assigned.HasLoadedOutline());
    // Assignment makes a deep copy: the points are equal but the addresses differ, so the two
    // spots do not share ownership.
    EXPECT_NE(assigned.LoadedOutline(), spot.LoadedOutline());
    EXPECT_EQ(assigned.LoadedOutline()->points, outline.points);

    // The address is noted before the move, since afterwards the source no longer holds the
    // outline.
    SpotOutline* const owned = spot.LoadedOutline();
    const Spot moved(std::move(spot));
    EXPECT_EQ(moved.LoadedOutline(), owned);

    // Without an outline, a stored spot of no experiment answers with the
    // shared empty one.
    Spot bare;
    bare.id = 3;
    EXPECT_TRUE(bare.GetOutline().IsEmpty());
    EXPECT_FALSE(bare.HasLoadedOutline());
}

TEST(SpotCopies, AssigningIntoADetailedSpotFillsItsEmbeddedOutline)
{
    Spot spot;
    spot.id = 8;
    SpotOutline outline;
    outline.points = {{2, 3}, {4, 5}};
    outline.peakLevel = 777;
    spot.SetOwnedOutline(outline);

    DetailedSpot detailed;
    // A DetailedSpot keeps its outline as a member, so the points are copied into that member
    // rather than into a separately owned outline.
    detailed.AssignFromSpot(spot);
    EXPECT_EQ(detailed.id, 8);
    EXPECT_EQ(detailed.outline.points, outline.points);
    EXPECT_EQ(detailed.outline.peakLevel, 777);
    EXPECT_EQ(&detailed.GetOutline(), &detailed.outline);

    const DetailedSpot copy(detailed);
    // The copy must refer to its own member. Taking over the source's address would leave it
    // pointing into another object.
    EXPECT_EQ(copy.LoadedOutline(), &copy.outline);
    EXPECT_EQ(copy.outline.points, outline.points);
}

TEST(SpotOutlineEditing, APolygonBecomesTheOutlineAndTheCentreMovesToItsCentroid)
{
    Spot spot;
    CropPolygon polygon;
    // The polygon is closed: its fifth point repeats the first. The outline stores the corners
    // without that repeat, which is why its count is 4.
    for (const OutlinePoint p : {OutlinePoint{0, 0}, OutlinePoint{10, 0}, OutlinePoint{10, 10}, OutlinePoint{0, 10},
                                 OutlinePoint{0, 0}})
        polygon.AddPoint(p);
    spot.SetOutline(polygon, true);
    ASSERT_TRUE(spot.HasLoadedOutline());
    EXPECT_EQ(spot.LoadedOutline()->Count(), 4);
    EXPECT_EQ(polygon.Count(), 5);  // closed again
    // The centroid of the 10 x 10 square. Averaging the five points with the repeated corner would
    // give 4 instead.
    EXPECT_EQ(spot.x, 5.0f);
    EXPECT_EQ(spot.y, 5.0f);
}

TEST_F(MemoryExperiment, IntensityTakesThePreMatchAndGelFactors)
{
    Gel* gel = NewGel();
    Spot spot;
    spot.gel = gel;
    spot.intensity = 100.0f;
    // A factor of 0 counts as no factor; multiplying by it would make the intensity 0 instead of
    // 100.
    experiment_->Settings().Live().PreMatchNormalizationFactor = 0.0f;
    EXPECT_FLOAT_EQ(spot.GetIntensity(), 100.0f);

    experiment_->Settings().Live().PreMatchNormalizationFactor = 2.0f;
    gel->Info().SetNormFactor(-1, 1.5f);
    // 100 x 2 x 1.5 = 300.
    EXPECT_FLOAT_EQ(spot.GetIntensity(), 300.0f);

    // From the Normalization step on, the experiment's factor of the gel.
    gel->SetNormFactor(0.5f);
    ReachNormalization();
    EXPECT_FLOAT_EQ(spot.GetIntensity(), 150.0f);
    experiment_->Settings().Live().SkipPairMatchNormalization = true;
    EXPECT_FLOAT_EQ(spot.GetIntensity(), 300.0f);
}

// TestPartners has no other way to reach a test's own list, so the list is passed through this
// pointer. It must be set before the finder is called, as it is dereferenced unchecked.
std::vector<Spot*>* g_partners = nullptr;
void TestPartners(Spot&, std::vector<Spot*>& partners)
{
    partners = *g_partners;
}

TEST_F(MemoryExperiment, SelectionInAnMfaSetGoesThroughTheIpsGel)
{
    Gel* ips = NewGel();
    Gel* sample = NewGel();
    ips->Info().SetMfaInfo(-1, 1, true);
    sample->Info().SetMfaInfo(-1, 1, false);
    Spot onIps, onSample;
    onIps.gel = ips;
    onSample.gel = sample;
    std::vector<Spot*> partners{&onIps, &onSample};
    g_partners = &partners;
    // The finder is global state, so the previous one is kept and put back at the end. Otherwise
    // later tests would reach the partners list after it is gone.
    const MfaPartnerFinder saved = SetMfaPartnerFinder(&TestPartners);

    const uint64_t before = SelectionChangeCounter();
    // Selecting the sample's spot while its IPS partner is unselected has no effect and does not
    // move the change counter.
    onSample.SetSelected(true);
    EXPECT_FALSE(onSample.selected);
    EXPECT_EQ(SelectionChangeCounter(), before);

    onIps.SetSelected(true);
    EXPECT_TRUE(onIps.selected);
    EXPECT_TRUE(onSample.selected);
    // Two spots were selected, but the counter moves by one for the whole set.
    EXPECT_EQ(SelectionChangeCounter(), before + 1);
    SetMfaPartnerFinder(saved);
}

TEST(SpotDistance, IsTheSquaredEuclideanDistance)
{
    Spot a, b;
    a.x = 1;
    a.y = 2;
    b.x = 4;
    b.y = 6;
    // 3 x 3 + 4 x 4 = 25, with no root taken, so thresholds compared with it must be squared as
    // well.
    EXPECT_EQ(SquaredDistance(a, b), 25.0L);
}

}  // namespace
