// The spot edits end to end on every engine: spots of stored gels with
// images in memory, edited through the routines the gel viewer calls, each
// edit one journaled operation that the history's undo takes back.

#include "analysis/GelImageAnalysisServices.h"
#include "analysis/SpotEditing.h"
#include "analysis/SpotEditingOutline.h"
#include "analysis/SpotEditingSet.h"

#include "core/spot/DetailedSpot.h"
#include "core/gel/GelLists.h"
#include "core/match/MatchMatrix.h"
#include "core/operation/OperationManager.h"
#include "core/match/PairMatch.h"
#include "core/spot/SpotEditingServices.h"

#include "tests/core/journal/HistoryTestFixture.h"
#include "tests/support/StoredSpots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using Corners = std::vector<OutlinePoint>;

// The corners of the rectangle [left, right] x [top, bottom].
Corners Rectangle(int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    // Starts at the top left and goes round by way of the right side, without repeating the first
    // corner. Rectangle(10, 10, 30, 20) encloses 20 x 10 = 200 square pixels, the figure the split
    // tests build on.
    return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

// The 32 corners of a circle, as detection outlines a round spot.
Corners Circle(float cx, float cy, float radius)
{
    SpotOutline circle;
    const float descriptor[] = {0.0f, radius};
    circle.FromFourierShape(cx, cy, descriptor, 0, 1.0f);
    // Leaves out the last generated point, so that the 32 corners remain and the list is open like
    // those of Rectangle and RegularPolygon.
    circle.points.pop_back();
    return circle.points;
}

// `n` corners on the circle of `radius` about (cx, cy), rounded to pixels.
Corners RegularPolygon(int n, double cx, double cy, double radius)
{
    Corners corners;
    for (int k = 0; k < n; ++k) {
        const double angle = 2.0 * 3.14159265358979 * k / n;
        // lround gives a long, so the cast is needed to fill the 16-bit corners inside braces.
        // Rounding bends the shape slightly: 200 corners on a radius of 38 lie about 1.2 pixels
        // apart, so neighbours may fall on the same pixel.
        corners.push_back({static_cast<int16_t>(std::lround(cx + radius * std::cos(angle))),
                           static_cast<int16_t>(std::lround(cy + radius * std::sin(angle)))});
    }
    return corners;
}

double AreaOf(Spot& spot)
{
    return spotediting::EnclosedArea(CropPolygon::FromOutline(spot.GetOutline()));
}

// The centre of a spot's outline points.
OutlineCentre CentreOf(Spot& spot)
{
    // Works on a copy, because the first point is appended to close the ring and the spot's own
    // outline must stay as it is. The outline needs at least one point, since front() is undefined
    // on an empty vector.
    SpotOutline closed = spot.GetOutline();
    closed.points.push_back(closed.points.front());
    return CentreOfOutline(closed);
}

OutlineBox BoxOf(Spot& spot)
{
    OutlineBox box;
    spot.GetOutline().GetBoundingBox(box);
    return box;
}

// Runs each test with the spot editing services registered and the earlier registrations kept
// aside. Tests build their gels with Gels() and StoredSpot(), call an edit, then compare the spots
// in memory with the journal and the rows in the database.
class SpotEditingTest : public HistoryFixture {
protected:
    void SetUp() override
    {
        HistoryFixture::SetUp();
        // A skip or a fatal failure inside the base SetUp returns only from that function, so it
        // has to be checked here before the set-up goes on.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Exchange hands back the services that were in place. They must be saved before
        // RegisterSpotEditing runs, or TearDown would put back the registrations made for the
        // test.
        previous_ = GetSpotEditingServices().Exchange({});
        previousFinder_ = SetMfaPartnerFinder(nullptr);
        RegisterSpotEditing();
    }
    void TearDown() override
    {
        // Restores the services and the partner finder, which outlive the fixture. The finder
        // matters in particular because one test below clears it and runs the start-up
        // registration.
        GetSpotEditingServices().Exchange(previous_);
        SetMfaPartnerFinder(previousFinder_);
    }

    // A writable experiment of one group with `count` gels, each with a dark
    // 120 x 100 image in memory; with `mfa` the gels form one MFA set whose
    // IPS gel is the first.
    std::vector<Gel*> Gels(const std::string& name, int count, bool mfa = false)
    {
        // experiment_ follows the latest call. A test that calls Gels() more than once has to use
        // experiment_ before the next call, or it will address the newer experiment.
        experiment_ = &Create(name);
        experiment_->SetAllOperationsAllowed(true);
        GroupWithGels(*experiment_, count);
        std::vector<Gel*> gels = CollectExperimentGels(*experiment_);
        for (Gel* gel : gels) {
            // Rows come first: 100 high and 120 wide, so x = 100 is still inside the image. With
            // every pixel at 0, a measured intensity comes from the painted pixels alone.
            EXPECT_TRUE(gel->RawImage().InitSized(100, 120));
            gel->RawImage().Fill(0);
        }
        if (mfa) {
            // The set is formed by an operation of its own, which is why tests count the
            // operations only after Gels() has returned. Sets of two, three, eight and nine gels
            // are all made this way.
            EXPECT_TRUE(OperationManager::SetMfaTriplet(*experiment_, gels));
        }
        return gels;
    }

    // PixelAt takes the row first, so x and y change places here.
    static void Paint(Gel& gel, int x, int y, uint16_t value) { *gel.RawImage().PixelAt(y, x) = value; }

    // A stored spot with the outline and the intensity (as detection would
    // have stored it); the spot in the gel's list.
    Spot* StoredSpot(Gel& gel, const Corners& corners, float intensity)
    {
        return StoreSpotWithOutline(gel, corners, intensity);
    }

    // Counts the operations of the whole database, including those of the set-up, so tests compare
    // the count before and after an edit instead of expecting a fixed number.
    int Operations() { return Count("SELECT COUNT(*) FROM tqt_operations"); }
    int LastOperation() { return Count("SELECT MAX(id) FROM tqt_operations"); }
    std::string LastOperationType()
    {
        // front() needs a row, so at least one operation must exist when this is called.
        return Column("SELECT oper_type FROM tqt_operations WHERE id = ?", {SqlParam::Int(LastOperation())}).front();
    }
    // The current rows of the gel's spots: "id:intensity:active".
    std::vector<std::string> StoredSpots(const Gel& gel)
    {
        // The engines join text differently: SQLite uses ||, which MySQL by default reads as a
        // logical OR, hence CONCAT there. Adding 0 makes actv a number, so both give texts such as
        // "1:600:1". Rows with a valid_to are superseded versions and are left out; the order by
        // id keeps the comparison stable.
        return Column("SELECT " + std::string(IsSqlite() ? "id || ':' || CAST(ROUND(intn) AS INTEGER) || ':' || actv"
                                                         : "CONCAT(id, ':', CAST(ROUND(intn) AS SIGNED), ':', actv + 0)") +
                          " FROM tqt_spots WHERE gel_id = ? AND valid_to IS NULL ORDER BY id",
                      {SqlParam::Int(gel.DatabaseId())});
    }
    int CurrentVectors()
    {
        // Not limited to one experiment: the exact numbers expected from it hold because the tests
        // that call it create a single set.
        return Count("SELECT COUNT(*) FROM tqt_vectors WHERE valid_to IS NULL");
    }

    Experiment* experiment_ = nullptr;
    SpotEditingServices previous_;
    MfaPartnerFinder previousFinder_ = nullptr;
};

TEST_P(SpotEditingTest, SplittingASpotOfIntensity800GivesItsPiecesThreeQuartersAndOneQuarter)
{
    Gel& gel = *Gels("split", 1).front();
    // The spot measures 300 right of the cut and 100 left of it.
    Paint(gel, 24, 15, 300);
    // Together the two pixels give the spot 400, of which 300 and 100 fall on either side of x =
    // 15. The stored 800 is shared in that ratio: 800 x 300 / 400 = 600 and 800 x 100 / 400 = 200.
    Paint(gel, 12, 15, 100);
    Spot* spot = StoredSpot(gel, Rectangle(10, 10, 30, 20), 800);
    const int before = Operations();

    std::string refusal;
    // The segment runs from (15, 25) to (15, 5) and so passes beyond the rectangle, which spans y
    // 10 to 20, at both ends.
    ASSERT_TRUE(spotediting::SplitSpot(spot, 15, 25, 15, 5, &refusal)) << refusal;

    EXPECT_EQ(Operations(), before + 1);
    EXPECT_EQ(LastOperationType(), "SPLIT_SPOT");
    ASSERT_EQ(gel.Spots().GetCount(), 2);
    // The total of 800 is kept; the pieces do not take over the 300 and 100 measured in the image.
    EXPECT_NEAR(gel.Spots()[0].intensity, 600.0f, 1e-3);
    EXPECT_NEAR(gel.Spots()[1].intensity, 200.0f, 1e-3);
    // The spot keeps the larger piece, right of the cut.
    EXPECT_EQ(BoxOf(gel.Spots()[0]).left, 15);
    // Both pieces include the cut itself, so the right edge of one equals the left edge of the
    // other.
    EXPECT_EQ(BoxOf(gel.Spots()[1]).Right(), 15);
    // The database must agree with memory: the old row of spot 1 is superseded by one with 600,
    // and the new piece is stored as spot 2.
    EXPECT_EQ(StoredSpots(gel), (std::vector<std::string>{"1:600:1", "2:200:1"}));
}

TEST_P(SpotEditingTest, ASplitOfASpotThatMeasuresNothingSharesItsIntensityByArea)
{
    Gel& gel = *Gels("flat split", 1).front();
    // Nothing is painted, so both pieces measure 0 and a share by measured volume would be 0 / 0.
    // The areas decide instead: 800 x 150 / 200 = 600.
    Spot* spot = StoredSpot(gel, Rectangle(10, 10, 30, 20), 800);

    ASSERT_TRUE(spotediting::SplitSpot(spot, 15, 25, 15, 5));

    ASSERT_EQ(gel.Spots().GetCount(), 2);
    // Areas 150 and 50 of 200; before the mend both pieces became NaN.
    EXPECT_NEAR(gel.Spots()[0].intensity, 600.0f, 1e-3);
    EXPECT_NEAR(gel.Spots()[1].intensity, 200.0f, 1e-3);
}

TEST_P(SpotEditingTest, ASegmentThatCutsNothingOffKeepsTheShapeAndStillRunsTheOperation)
{
    Gel& gel = *Gels("no cut", 1).front();
    Spot* spot = StoredSpot(gel, Rectangle(10, 10, 30, 20), 800);
    // A copy, taken before the edit, since the spot's own outline is what the edit could change.
    const Corners shape = spot->GetOutline().points;
    const int before = Operations();

    // The cut at x = 50 lies to the right of the rectangle, which ends at 30. This counts as
    // success, not as a refusal, and leaves one journaled operation without a second spot.
    EXPECT_TRUE(spotediting::SplitSpot(spot, 50, 25, 50, 5));

    EXPECT_EQ(Operations(), before + 1);
    EXPECT_EQ(LastOperationType(), "SPLIT_SPOT");
    ASSERT_EQ(gel.Spots().GetCount(), 1);
    EXPECT_EQ(gel.Spots()[0].GetOutline().points, shape);
    EXPECT_FLOAT_EQ(gel.Spots()[0].intensity, 800.0f);
}

TEST_P(SpotEditingTest, MergingKeepsTheBrighterSpotOrBOnEqualIntensities)
{
    // The equal row settles the tie: the second argument is kept. The other two rows show that
    // otherwise the intensity decides, whichever position the brighter spot has.
    const struct {
        const char* name;
        float a, b;
        bool keepsB;
    } rows[] = {{"equal", 500, 500, true}, {"a brighter", 900, 100, false}, {"b brighter", 100, 900, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Gel& gel = *Gels(std::string("merge ") + row.name, 1).front();
        StoredSpot(gel, Rectangle(10, 10, 20, 20), row.a);
        StoredSpot(gel, Rectangle(21, 10, 31, 20), row.b);

        std::string refusal;
        // The squares end at x = 20 and begin at x = 21, a gap of one pixel, which the viewer's
        // limit accepts; the next test shows that it refuses a gap of two.
        ASSERT_TRUE(spotediting::MergeSpots(&gel.Spots()[0], &gel.Spots()[1], spotediting::kViewerMergeDistance,
                                            &refusal))
            << refusal;

        EXPECT_EQ(LastOperationType(), "MERGE_SPOTS");
        // The removed spot stays in the list and is only made inactive, so the indices of both
        // spots are the same after the merge.
        Spot& kept = gel.Spots()[row.keepsB ? 1 : 0];
        Spot& removed = gel.Spots()[row.keepsB ? 0 : 1];
        EXPECT_TRUE(kept.active);
        EXPECT_FALSE(removed.active);
        // The stored intensities are added, for example 900 + 100 = 1000. Measuring the merged
        // outline on this black image would give 0 instead.
        EXPECT_FLOAT_EQ(kept.intensity, row.a + row.b);
        // The kept spot's outline covers both squares.
        EXPECT_EQ(BoxOf(kept).left, 10);
        EXPECT_EQ(BoxOf(kept).Right(), 31);
    }
}

TEST_P(SpotEditingTest, SpotsTwoPixelsApartAreNotMergedUnderTheViewersLimit)
{
    Gel& gel = *Gels("apart", 1).front();
    StoredSpot(gel, Rectangle(10, 10, 20, 20), 500);
    StoredSpot(gel, Rectangle(22, 10, 32, 20), 500);
    const int before = Operations();

    std::string refusal;
    // The gap from x = 20 to x = 22 is two pixels. The refusal comes before any operation starts,
    // and both spots stay active, so the same pair can be merged afterwards with a wider limit.
    EXPECT_FALSE(spotediting::MergeSpots(&gel.Spots()[0], &gel.Spots()[1], spotediting::kViewerMergeDistance,
                                         &refusal));

    EXPECT_EQ(refusal, spotediting::kTooFarApart);
    EXPECT_EQ(Operations(), before);
    EXPECT_TRUE(gel.Spots()[0].active);
    EXPECT_TRUE(gel.Spots()[1].active);
    // Two pixels are within a limit of two.
    EXPECT_TRUE(spotediting::MergeSpots(&gel.Spots()[0], &gel.Spots()[1], 2.0f));
}

TEST_P(SpotEditingTest, ARefusedMergeChangesNothingInMemory)
{
    Gel& gel = *Gels("refused merge", 1).front();
    StoredSpot(gel, Rectangle(10, 10, 20, 20), 500);
    StoredSpot(gel, Rectangle(21, 10, 31, 20), 700);
    for (Spot& spot : gel.Spots().Spots())
        spot.SetSelected(true);
    // Spot 1 is the brighter one, 700 against 500, so it is the one a merge would keep, with a new
    // outline and an intensity of 1200. Its shape and intensity are therefore the ones compared
    // below.
    const Corners shape = gel.Spots()[1].GetOutline().points;
    // Set only after the spots are stored, because storing them writes to the experiment.
    experiment_->SetReadOnly(true);
    // Drops questions recorded during the set-up, so that exactly one call below means one message
    // from the refused merge.
    core_.askCalls.clear();
    const int before = Operations();

    EXPECT_FALSE(spotediting::MergeSpots(&gel.Spots()[0], &gel.Spots()[1], spotediting::kViewerMergeDistance));

    EXPECT_EQ(Operations(), before);
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, "This operation is not allowed in read-only mode.");
    // Before the mend the removed spot stayed inactive in memory only.
    for (Spot& spot : gel.Spots().Spots()) {
        EXPECT_TRUE(spot.active);
        EXPECT_TRUE(spot.selected);
        // A merge that had gone part of the way could leave a manual flag behind even with active
        // restored, so the flags are checked as well.
        EXPECT_EQ(spot.flags & (Spot::kManualActive | Spot::kManualInactive), 0u);
    }
    EXPECT_FLOAT_EQ(gel.Spots()[1].intensity, 700.0f);
    EXPECT_EQ(gel.Spots()[1].GetOutline().points, shape);
}

TEST_P(SpotEditingTest, MovingASpotPutsTheCentreOfItsOutlineAtThePosition)
{
    Gel& gel = *Gels("move", 1).front();
    Spot* spot = StoredSpot(gel, Rectangle(10, 10, 20, 20), 500);
    // The only bright pixel lies at the target. The outline, 10 pixels wide, then reaches from
    // about 95 to 105 and contains it, so the new intensity is 40 and the stored 500 is given up.
    Paint(gel, 100, 50, 40);

    // One routine serves three edits: a position inside the image moves the spot, while negative
    // coordinates stretch it when the flag is true and shrink it when it is false.
    ASSERT_TRUE(spotediting::DrawSpot(spot, false, 100, 50));

    EXPECT_EQ(LastOperationType(), "MOVE_SPOT");
    EXPECT_EQ(CentreOf(*spot).x, 100);
    EXPECT_EQ(CentreOf(*spot).y, 50);
    EXPECT_FLOAT_EQ(spot->x, 100.0f);
    EXPECT_FLOAT_EQ(spot->y, 50.0f);
    // Measured again where it is now.
    EXPECT_FLOAT_EQ(spot->intensity, 40.0f);
    EXPECT_EQ(StoredSpots(gel), std::vector<std::string>{"1:40:1"});
}

TEST_P(SpotEditingTest, StretchingAndShrinkingGrowAndShrinkTheOutline)
{
    Gel& gel = *Gels("stretch", 1).front();
    Spot* spot = StoredSpot(gel, Circle(50, 50, 12), 500);
    const int width = BoxOf(*spot).width;

    ASSERT_TRUE(spotediting::DrawSpot(spot, true, -1, -1));
    EXPECT_EQ(LastOperationType(), "STRETCH_SPOT");
    const int stretched = BoxOf(*spot).width;
    EXPECT_GT(stretched, width);

    // Here only x is negative, and the call still shrinks the spot instead of moving it to a
    // position with y = 0.
    ASSERT_TRUE(spotediting::DrawSpot(spot, false, -1, 0));
    EXPECT_EQ(LastOperationType(), "SHRINK_SPOT");
    // Compared with the stretched width, not the first one: shrinking need not bring back exactly
    // the outline from before the stretch.
    EXPECT_LT(BoxOf(*spot).width, stretched);
}

// Stretching grows and shrinking shrinks every outline. A drawn rectangle
// used to lose three quarters of its area to the smoothing, so that
// stretching it shrank it.
TEST_P(SpotEditingTest, StretchingGrowsAndShrinkingShrinksOutlinesOfEveryPointCountAndUndoRestoresThem)
{
    const struct {
        const char* name;
        Corners corners;
    } rows[] = {
        {"4 corners", Rectangle(40, 30, 70, 60)},
        {"5 corners", RegularPolygon(5, 60, 50, 18)},
        {"12 corners", RegularPolygon(12, 60, 50, 18)},
        {"200 corners", RegularPolygon(200, 60, 50, 38)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const bool stretch : {true, false}) {
            SCOPED_TRACE(stretch ? "stretch" : "shrink");
            // A fresh experiment for each shape and direction, so every edit starts from the drawn
            // corners and not from the result of the edit before.
            Gel& gel = *Gels(std::string(row.name) + (stretch ? " stretch" : " shrink"), 1).front();
            Spot* spot = StoredSpot(gel, row.corners, 500);
            // The area is compared because a polygon can keep its bounding box and still lose its
            // corners to smoothing.
            const double area = AreaOf(*spot);
            EXPECT_TRUE(Db().Commit());
            const std::vector<std::string> before = Snapshot(experiment_->DatabaseId());

            std::string refusal;
            ASSERT_TRUE(spotediting::DrawSpot(spot, stretch, -1, -1, &refusal)) << refusal;

            EXPECT_EQ(LastOperationType(), stretch ? "STRETCH_SPOT" : "SHRINK_SPOT");
            if (stretch)
                EXPECT_GT(AreaOf(*spot), area);
            else
                EXPECT_LT(AreaOf(*spot), area);
            // Shows that the edit did change stored rows; without this, the comparison after the
            // undo would also hold for an edit that wrote nothing.
            EXPECT_NE(Snapshot(experiment_->DatabaseId()), before);
            ASSERT_TRUE(OperationManager::UndoOperation(*experiment_, LastOperation()));
            EXPECT_EQ(Snapshot(experiment_->DatabaseId()), before);
        }
    }
}

// In the program, selecting a spot of an IPS gel selects its partners on the
// set's other gels: the start-up registration installs the finder (it was
// installed only by tests before).
TEST_P(SpotEditingTest, SelectingASpotOfAnIpsGelSelectsItsPartnersThroughTheStartUpRegistration)
{
    std::vector<Gel*> gels = Gels("mfa select", 3, true);
    SpotOutline drawn;
    drawn.points = Rectangle(10, 10, 20, 20);
    // Adding to the IPS gel puts the spot on all three gels and links them, so after both calls
    // each gel holds two spots with matching indices.
    ASSERT_TRUE(spotediting::AddSpotToGels(*gels[0], 15, 15, drawn));
    drawn.points = Rectangle(40, 40, 50, 50);
    ASSERT_TRUE(spotediting::AddSpotToGels(*gels[0], 45, 45, drawn));
    // Clears the finder first, so that the partners found below can only come from the start-up
    // registration.
    SetMfaPartnerFinder(nullptr);
    RegisterGelImageAnalysis();

    // The second spot is chosen so that the first can serve as a check: it must stay unselected on
    // every gel.
    gels[0]->Spots()[1].SetSelected(true);

    for (Gel* gel : gels) {
        SCOPED_TRACE(gel->GetName());
        EXPECT_FALSE(gel->Spots()[0].selected);
        EXPECT_TRUE(gel->Spots()[1].selected);
    }
    // A partner is not selected on its own: it follows its IPS gel's spot.
    gels[1]->Spots()[0].SetSelected(true);
    EXPECT_FALSE(gels[1]->Spots()[0].selected);

    gels[0]->Spots()[1].SetSelected(false);
    for (Gel* gel : gels)
        EXPECT_FALSE(gel->Spots()[1].selected);
}

// One edit reaches at most eight gels of an MFA set; a ninth gel in the set
// refuses the edit with its reason instead of changing some of the gels.
TEST_P(SpotEditingTest, AnMfaSetOfNineGelsIsRefusedWithItsReasonAndEightAreEdited)
{
    // Eight is the largest set that can be edited and nine the first that cannot, so the pair
    // tests both sides of the limit.
    for (const int count : {8, 9}) {
        SCOPED_TRACE(count);
        std::vector<Gel*> gels = Gels("mfa " + std::to_string(count), count, true);
        SpotOutline drawn;
        drawn.points = Rectangle(10, 10, 20, 20);
        const int before = Operations();

        std::string refusal;
        const bool drawnOn = spotediting::AddSpotToGels(*gels[0], 15, 15, drawn, &refusal);

        if (count == 8) {
            EXPECT_TRUE(drawnOn) << refusal;
            EXPECT_EQ(Operations(), before + 1);
            for (Gel* gel : gels)
                EXPECT_EQ(gel->Spots().GetCount(), 1);
            continue;
        }
        EXPECT_FALSE(drawnOn);
        EXPECT_EQ(refusal, spotediting::TooLargeSetText(*gels[0], 9));
        EXPECT_NE(refusal.find("holds 9 gels, but a spot can be edited on at most 8 gels"), std::string::npos);
        EXPECT_EQ(Operations(), before);
        // The refusal must leave all nine gels alone; a spot on only the first eight would break
        // the set apart.
        for (Gel* gel : gels)
            EXPECT_EQ(gel->Spots().GetCount(), 0);
    }
}

TEST_P(SpotEditingTest, ADrawnSpotOnAnMfaGelIsAddedToEveryGelOfTheSetAndLinkedFromTheIpsGel)
{
    std::vector<Gel*> gels = Gels("mfa draw", 3, true);
    ASSERT_TRUE(gels[0]->IsIpsGel());
    for (Gel* gel : gels)
        Paint(*gel, 15, 15, 10);
    SpotOutline drawn;
    drawn.points = Rectangle(10, 10, 20, 20);
    const int before = Operations();

    std::string refusal;
    // Drawn on the second gel, which is not the IPS gel, to show that the links still start at the
    // IPS gel wherever the user draws.
    ASSERT_TRUE(spotediting::AddSpotToGels(*gels[1], 15, 15, drawn, &refusal)) << refusal;

    EXPECT_EQ(Operations(), before + 1);
    EXPECT_EQ(LastOperationType(), "DRAW_SPOT");
    for (Gel* gel : gels) {
        ASSERT_EQ(gel->Spots().GetCount(), 1);
        EXPECT_FLOAT_EQ(gel->Spots()[0].intensity, 10.0f);
        EXPECT_TRUE(gel->Spots()[0].flags & Spot::kManualActive);
    }
    for (Gel* other : {gels[1], gels[2]}) {
        std::vector<Spot*> partners;
        PairMatch* match = experiment_->GetMatchMatrix().FindMatch(gels[0], other);
        ASSERT_NE(match, nullptr);
        // The search takes a list of matches. A list of one limits it to the match between these
        // two gels, so a partner on the third gel cannot be counted.
        PairMatch* const one[] = {match};
        ASSERT_EQ(CollectVectorPartners(one, &gels[0]->Spots()[0], partners), 1);
        EXPECT_EQ(partners[0], &other->Spots()[0]);
        EXPECT_EQ(match->Vectors()[0].kind, MatchVector::kPrimary);
    }
    // One link for each gel other than the IPS gel: three gels give two.
    EXPECT_EQ(CurrentVectors(), 2);
}

TEST_P(SpotEditingTest, SplittingOnAnIpsGelSplitsThePartnersAndLinksTheirNewSpots)
{
    std::vector<Gel*> gels = Gels("mfa split", 2, true);
    SpotOutline drawn;
    drawn.points = Rectangle(10, 10, 30, 20);
    ASSERT_TRUE(spotediting::AddSpotToGels(*gels[0], 20, 15, drawn));
    // Set by hand because the black image would have measured 0. Without volumes to compare, the
    // areas of 150 and 50 share the 80 as 60 and 20.
    gels[1]->Spots()[0].intensity = 80;  // what the partner had stored

    std::string refusal;
    // On a set, a split has to start from the IPS gel, whose links lead to the partners; the
    // partner's own spot is refused.
    EXPECT_FALSE(spotediting::SplitSpot(&gels[1]->Spots()[0], 15, 25, 15, 5, &refusal));
    EXPECT_EQ(refusal, spotediting::kSecondaryMfaGel);
    ASSERT_TRUE(spotediting::SplitSpot(&gels[0]->Spots()[0], 15, 25, 15, 5, &refusal)) << refusal;

    for (Gel* gel : gels)
        ASSERT_EQ(gel->Spots().GetCount(), 2);
    EXPECT_NEAR(gels[1]->Spots()[0].intensity, 60.0f, 1e-3);
    EXPECT_NEAR(gels[1]->Spots()[1].intensity, 20.0f, 1e-3);
    PairMatch* match = experiment_->GetMatchMatrix().FindMatch(gels[0], gels[1]);
    ASSERT_NE(match, nullptr);
    std::vector<Spot*> partners;
    PairMatch* const one[] = {match};
    // Looks up the second spot, the piece made by the split, whose partner must be the new piece
    // on the other gel and not the spot that was there before.
    ASSERT_EQ(CollectVectorPartners(one, &gels[0]->Spots()[1], partners), 1);
    EXPECT_EQ(partners[0], &gels[1]->Spots()[1]);
    // The link of the first drawn spot remains and the new pieces add a second one.
    EXPECT_EQ(CurrentVectors(), 2);
}

TEST_P(SpotEditingTest, MergingOnAnMfaGelMergesThePartnersToo)
{
    std::vector<Gel*> gels = Gels("mfa merge", 2, true);
    SpotOutline left, right;
    left.points = Rectangle(10, 10, 20, 20);
    right.points = Rectangle(21, 10, 31, 20);
    ASSERT_TRUE(spotediting::AddSpotToGels(*gels[0], 15, 15, left));
    ASSERT_TRUE(spotediting::AddSpotToGels(*gels[0], 26, 15, right));
    // The partners' own intensities are added on their gel: 30 + 50 = 80. Spot 1 is kept on both
    // gels, on the IPS gel because both spots measured 0 and a tie keeps the second.
    gels[1]->Spots()[0].intensity = 30;
    gels[1]->Spots()[1].intensity = 50;

    ASSERT_TRUE(spotediting::MergeSpots(&gels[0]->Spots()[0], &gels[0]->Spots()[1], 1.5f));

    for (Gel* gel : gels) {
        EXPECT_TRUE(gel->Spots()[1].active);
        EXPECT_FALSE(gel->Spots()[0].active);
    }
    EXPECT_FLOAT_EQ(gels[1]->Spots()[1].intensity, 80.0f);
}

// Each edit is one operation of its type; undoing it gives back every row
// the experiment had before.
TEST_P(SpotEditingTest, EveryEditIsOneOperationThatTheHistoryUndoes)
{
    using Edit = std::function<bool(Gel&)>;
    // The edits look up their spots by index when called, since each row gets its own gel. The
    // drawn square lies away from the two stored spots, and the merge bridges one pixel, from x =
    // 30 to 31, under a limit of 1.5.
    const struct {
        const char* name;
        const char* type;
        Edit edit;
    } rows[] = {
        {"draw", "DRAW_SPOT",
         [](Gel& gel) {
             SpotOutline drawn;
             drawn.points = Rectangle(60, 60, 70, 70);
             return spotediting::AddSpotToGels(gel, 65, 65, drawn);
         }},
        {"move", "MOVE_SPOT", [](Gel& gel) { return spotediting::DrawSpot(&gel.Spots()[0], false, 80, 70); }},
        {"stretch", "STRETCH_SPOT", [](Gel& gel) { return spotediting::DrawSpot(&gel.Spots()[0], true, -1, -1); }},
        {"shrink", "SHRINK_SPOT", [](Gel& gel) { return spotediting::DrawSpot(&gel.Spots()[0], false, -1, -1); }},
        {"merge", "MERGE_SPOTS",
         [](Gel& gel) { return spotediting::MergeSpots(&gel.Spots()[0], &gel.Spots()[1], 1.5f); }},
        {"split", "SPLIT_SPOT",
         [](Gel& gel) { return spotediting::SplitSpot(&gel.Spots()[0], 15, 25, 15, 5); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Gel*> gels = Gels(std::string("undo ") + row.name, 2);
        Gel& gel = *gels[0];
        StoredSpot(gel, Rectangle(10, 10, 30, 20), 800);
        StoredSpot(gel, Rectangle(31, 10, 41, 20), 200);
        // A match of the gel, which every edit but the draw invalidates.
        ASSERT_NE(experiment_->GetMatchMatrix().GetOrCreateMatch(0, gels[0], gels[1]), nullptr);
        // Saving the match begins an operation of its own, so it has to come before the snapshot
        // and the count; otherwise the edit would seem to have run two operations.
        ASSERT_TRUE(experiment_->GetMatchMatrix().FindMatch(gels[0], gels[1])->Save(Begin("PAIRMATCH_GELS", experiment_->DatabaseId())));
        EXPECT_TRUE(Db().Commit());
        const int e = experiment_->DatabaseId();
        const std::vector<std::string> before = Snapshot(e);
        const int operations = Operations();

        ASSERT_TRUE(row.edit(gel));

        ASSERT_EQ(Operations(), operations + 1);
        const int edit = LastOperation();
        EXPECT_EQ(LastOperationType(), row.type);
        EXPECT_NE(Snapshot(e), before);
        ASSERT_TRUE(OperationManager::UndoOperation(*experiment_, edit));
        // The whole snapshot is compared, so the match that the edit invalidated has to come back
        // along with the spots.
        EXPECT_EQ(Snapshot(e), before);
        EXPECT_TRUE(ui_.errors.empty());
    }
}

TEST_P(SpotEditingTest, BadInputsAreRefusedClearlyWithoutAnOperation)
{
    std::vector<Gel*> gels = Gels("bad inputs", 2);
    Gel& gel = *gels[0];
    StoredSpot(gel, Rectangle(10, 10, 30, 20), 800);
    StoredSpot(gel, {{40, 10}, {50, 10}, {40, 10}}, 100);  // three points, no area
    StoredSpot(*gels[1], Rectangle(10, 10, 30, 20), 800);
    // These pointers are taken after the last spot has been stored on the gels, so later growth of
    // the lists cannot leave them stale.
    Spot* good = &gels[0]->Spots()[0];
    Spot* line = &gels[0]->Spots()[1];
    Spot* other = &gels[1]->Spots()[0];
    // A gel without spots whose image cannot be loaded.
    Gel& empty = *Gels("no spots", 1).front();
    empty.RawImage().FreeBuffer();
    const std::function<bool(std::string*)> noImageDraw = [&](std::string* why) {
        SpotOutline drawn;
        drawn.points = Rectangle(10, 10, 20, 20);
        return spotediting::AddSpotToGels(empty, 15, 15, drawn, why);
    };
    // Each input is wrong in one way, so that the expected reason is the one that applies. The
    // merge with the flat outline has a limit of 100, so the gap of 10 pixels is no reason to
    // refuse, and the split at x = 45 does cross that outline, which runs from 40 to 50.
    const struct {
        const char* name;
        std::function<bool(std::string*)> edit;
        const char* refusal;
    } rows[] = {
        {"zero-length split", [&](std::string* why) { return spotediting::SplitSpot(good, 20, 15, 20, 15, why); },
         spotediting::kZeroLengthSegment},
        {"split of a 3-point outline",
         [&](std::string* why) { return spotediting::SplitSpot(line, 45, 0, 45, 30, why); },
         spotediting::kDegenerateOutline},
        {"move of a 3-point outline",
         [&](std::string* why) { return spotediting::DrawSpot(line, false, 60, 60, why); },
         spotediting::kDegenerateOutline},
        {"stretch of a 3-point outline",
         [&](std::string* why) { return spotediting::DrawSpot(line, true, -1, -1, why); },
         spotediting::kDegenerateOutline},
        {"merge with a 3-point outline",
         [&](std::string* why) { return spotediting::MergeSpots(good, line, 100.0f, why); },
         spotediting::kDegenerateOutline},
        {"drawn 3-point outline",
         [&](std::string* why) {
             SpotOutline drawn;
             drawn.points = {{40, 10}, {50, 10}, {40, 10}};
             return spotediting::AddSpotToGels(gel, 45, 10, drawn, why);
         },
         spotediting::kDegenerateOutline},
        {"merge with itself", [&](std::string* why) { return spotediting::MergeSpots(good, good, 1.5f, why); },
         spotediting::kSameSpot},
        {"merge across gels", [&](std::string* why) { return spotediting::MergeSpots(good, other, 1.5f, why); },
         spotediting::kDifferentGels},
        {"no spot to move", [&](std::string* why) { return spotediting::DrawSpot(nullptr, false, 1, 1, why); },
         spotediting::kNoSpot},
        {"no spots to merge",
         [&](std::string* why) { return spotediting::MergeSpots(nullptr, nullptr, 1.5f, why); },
         spotediting::kNoSpot},
        {"no spot to split",
         [&](std::string* why) { return spotediting::SplitSpot(nullptr, 0, 0, 5, 5, why); }, spotediting::kNoSpot},
        {"move off the image",
         [&](std::string* why) { return spotediting::DrawSpot(good, false, 500, 20, why); },
         spotediting::kOutsideImage},
        {"drawn on a gel without image", noImageDraw, spotediting::kNoImage},
    };
    // Counted after all the set-up, so that one unchanged number covers every row of the table.
    const int before = Operations();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string refusal;
        EXPECT_FALSE(row.edit(&refusal));
        EXPECT_EQ(refusal, row.refusal);
    }
    EXPECT_EQ(Operations(), before);
    EXPECT_EQ(gel.Spots().GetCount(), 2);
    EXPECT_EQ(empty.Spots().GetCount(), 0);
    // All rows share the same good spot, so its intensity also shows that no refused edit left a
    // trace for the rows after it.
    EXPECT_FLOAT_EQ(good->intensity, 800.0f);
}

TEST_P(SpotEditingTest, ASpotDrawnInAnMfaSetWithoutIpsGelIsRefused)
{
    std::vector<Gel*> gels = Gels("no ips", 2);
    for (Gel* gel : gels)
        gel->Info().SetMfaInfo(-1, 7, false);
    // Confirms the starting point: -1 means that no gel of the set is marked as its IPS gel, so
    // there is nothing the links could start from.
    ASSERT_EQ(spotediting::FindIpsGelIndex(gels), -1);
    SpotOutline drawn;
    drawn.points = Rectangle(10, 10, 20, 20);
    const int before = Operations();

    std::string refusal;
    EXPECT_FALSE(spotediting::AddSpotToGels(*gels[1], 15, 15, drawn, &refusal));

    EXPECT_EQ(refusal, spotediting::kNoIpsGel);
    EXPECT_EQ(Operations(), before);
    for (Gel* gel : gels)
        EXPECT_EQ(gel->Spots().GetCount(), 0);
}

TEST_P(SpotEditingTest, AnOutlineDrawnOnAGelBecomesASpotThroughTheCoresSlot)
{
    Gel& gel = *Gels("slot", 1).front();
    SpotOutline drawn;
    drawn.points = Rectangle(20, 20, 40, 40);
    // Repeats the first corner, so the outline arrives closed. The other tests pass open outlines,
    // and both forms must give one spot.
    drawn.points.push_back(drawn.points.front());

    // The call goes to the core's gel, which reaches the editing code through the services that
    // SetUp registered.
    ASSERT_TRUE(gel.AddSpotFromOutline(drawn));

    ASSERT_EQ(gel.Spots().GetCount(), 1);
    EXPECT_EQ(LastOperationType(), "DRAW_SPOT");
}

// TEST_P only defines the tests; this line supplies the engines as parameters, so that each test
// runs once per engine.
TQ_INSTANTIATE_ENGINES(SpotEditingTest);

}  // namespace
