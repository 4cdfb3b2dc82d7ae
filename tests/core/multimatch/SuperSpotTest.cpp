// The superspot record: sorted entries, packed estimated positions, the
// geometric mean, position estimates and labels.

#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/spot/Spot.h"
#include "core/multimatch/SuperSpot.h"

#include "tests/support/RecordingCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Moves positions by a fixed offset between any two gels, or refuses.
class ShiftingOwner : public SuperSpotOwner {
public:
    // Null here, so whatever the superspot does in these tests has to work without an experiment.
    Experiment* GetExperiment() const override { return nullptr; }
    // Works in place on x and y, and a refusal leaves both as they were. The offset is the same
    // whichever gels are passed and in whichever order, so mapping a point there and back gives
    // +20, +40 and not the start.
    bool TransformPoint(Gel&, Gel&, float& x, float& y) const override
    {
        if (!matched)
            return false;
        x += 10.0f;
        y += 20.0f;
        return true;
    }
    // A test may flip this between calls. The superspot is given the owner's address, so the next
    // estimate sees the new answer.
    bool matched = true;
};

// Four loose gels, ordered by address as the entries are.
struct LooseGels {
    // Each gel is its own heap allocation, so address order need not follow index order. A test
    // that depends on the entry order has to sort All() first.
    LooseGels()
    {
        for (auto& gel : gels)
            gel = std::make_unique<Gel>(nullptr, 0);
    }
    // The pointer is borrowed: the gels die with this struct, so it has to be declared before the
    // superspots that refer to them.
    Gel* operator[](std::size_t i) const { return gels[i].get(); }
    std::vector<Gel*> All() const { return {gels[0].get(), gels[1].get(), gels[2].get(), gels[3].get()}; }
    std::array<std::unique_ptr<Gel>, 4> gels;
};

// The fields are written directly, so UpdateActive has to run last to bring the active state in
// line. The estimate test relies on this, as it counts active spots only.
Spot SpotOn(Gel* gel, float x, float y, float r, float intensity)
{
    Spot spot;
    spot.gel = gel;
    spot.x = x;
    spot.y = y;
    spot.r = r;
    spot.intensity = intensity;
    spot.UpdateActive();
    return spot;
}

TEST(SuperSpotPacking, PositionsRoundTowardZeroAfterAddingAHalf)
{
    // 100.4 + 0.5 = 100.9 gives 100, and -20.6 + 0.5 = -20.1 gives -20, where rounding to the
    // nearest would give -21.
    const uintptr_t packed = SuperSpot::PackPosition(100.4f, -20.6f);
    EXPECT_TRUE(SuperSpot::IsPackedPosition(packed));
    float x = 0, y = 0;
    SuperSpot::UnpackPosition(packed, x, y);
    EXPECT_EQ(x, 100.0f);
    EXPECT_EQ(y, -20.0f);

    // x + 0.5 and y + 0.5 truncated toward zero: -0.6 gives 0, -1.6 gives -1.
    const struct {
        const char* name;
        // The last two rows reach the ends of the ranges: x from -16384 to 16383 needs 15 bits and
        // y from -32768 to 32767 needs 16. For example 16382.6 + 0.5 = 16383.1 gives 16383, the
        // largest x.
        float x, y;
        float packedX, packedY;
    } rows[] = {{"origin", 0, 0, 0, 0},
                {"negatives truncate toward zero", -0.6f, -1.6f, 0, -1},
                {"x and y range ends", -16384.6f, 32766.6f, -16384, 32767},
                {"other ends", 16382.6f, -32768.6f, 16383, -32768}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const uintptr_t v = SuperSpot::PackPosition(row.x, row.y);
        // AddSpot refuses a zero value, so even the origin must pack to something else. The value
        // must also be odd: an aligned Spot address is even, so the lowest bit can tell a packed
        // position from a spot.
        EXPECT_NE(v, 0u);
        EXPECT_EQ(v % 2, 1u);
        SuperSpot::UnpackPosition(v, x, y);
        EXPECT_EQ(x, row.packedX);
        EXPECT_EQ(y, row.packedY);
    }
}

TEST(SuperSpotEntries, StaySortedByGelAndHoldEachGelOnce)
{
    LooseGels gels;
    std::vector<Gel*> sorted = gels.All();
    // std::less gives a total order even for pointers to unrelated objects, which the built-in <
    // does not promise. The indices below are positions in this sorted order.
    std::sort(sorted.begin(), sorted.end(), std::less<Gel*>());
    Spot spots[4];
    SuperSpot superSpot;
    // A gel that is missing gives -(insert position) - 1, so the empty superspot answers -1 for
    // position 0. Below, position 1 gives -2. Any negative result therefore means not found.
    EXPECT_EQ(superSpot.FindGelIndex(sorted[0]), -1);
    // Adding 2, then 0, then 3 makes one entry go in front and one at the end, so the order cannot
    // come from the calls. Gel 1 is left out to keep a gap for the search.
    for (const int i : {2, 0, 3}) {
        spots[i].gel = sorted[static_cast<std::size_t>(i)];
        EXPECT_TRUE(superSpot.AddSpot(sorted[static_cast<std::size_t>(i)], &spots[i]));
    }
    // The gel already has an entry, so a different spot is refused and does not replace the first.
    // The zero value on the next line is refused although its gel is still free.
    EXPECT_FALSE(superSpot.AddSpot(sorted[2], &spots[1]));
    EXPECT_FALSE(superSpot.AddSpot(sorted[1], uintptr_t{0}));
    ASSERT_EQ(superSpot.Count(), 3);
    EXPECT_EQ(superSpot.Entry(0).gel, sorted[0]);
    EXPECT_EQ(superSpot.Entry(1).gel, sorted[2]);
    EXPECT_EQ(superSpot.Entry(2).gel, sorted[3]);
    // A gel that sorts between the first two entries.
    EXPECT_EQ(superSpot.FindGelIndex(sorted[1]), -2);

    // One entry holds either a spot or an estimated position, so the two getters exclude each
    // other: here the spot is null and the position is found, while gel 0 with its real spot has
    // no estimated position.
    EXPECT_TRUE(superSpot.AddSpot(sorted[1], SuperSpot::PackPosition(3, 4)));
    EXPECT_EQ(superSpot.GetSpotOnGel(sorted[1]), nullptr);
    float x = 0, y = 0;
    EXPECT_TRUE(superSpot.GetEstimatedPosition(sorted[1], x, y));
    EXPECT_FALSE(superSpot.GetEstimatedPosition(sorted[0], x, y));
    // Four entries, three with a spot: the estimated one is left out of this count.
    EXPECT_EQ(superSpot.CountSpots(false), 3);
    // Drops the whole entry and does not just blank its position, so the count falls from 4 to 3.
    superSpot.RemoveEstimatedPositions();
    EXPECT_EQ(superSpot.Count(), 3);
    // Takes an entry from the middle. The one behind it must still be found under its own gel.
    superSpot.RemoveGel(sorted[2]);
    EXPECT_EQ(superSpot.GetSpotOnGel(sorted[2]), nullptr);
    EXPECT_EQ(superSpot.GetSpotOnGel(sorted[3]), &spots[3]);
}

TEST(SuperSpotIntensity, IsTheGeometricMeanOfThePositiveIntensities)
{
    LooseGels gels;
    // The mean is taken over the positive values only: sqrt(10 * 1000) = 100, while 0 and 50 give
    // 50 and not 0. With no positive value the result is 0.
    const struct {
        const char* name;
        float a, b;
        float mean;
    } rows[] = {{"10 and 1000", 10, 1000, 100}, {"0 is skipped", 0, 50, 50}, {"none above 0", 0, -5, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Spot a = SpotOn(gels[0], 0, 0, 1, row.a);
        Spot b = SpotOn(gels[1], 0, 0, 1, row.b);
        SuperSpot superSpot;
        superSpot.AddSpot(gels[0], &a);
        superSpot.AddSpot(gels[1], &b);
        EXPECT_NEAR(superSpot.GetMeanIntensity(), row.mean, 1e-3);
        // Cached until the entries change.
        a.intensity = 1e6f;
        // Writing to the spot directly does not reach the cache. A fresh calculation in the first
        // row would give sqrt(1000000 * 1000), about 31623, and not 100.
        EXPECT_NEAR(superSpot.GetMeanIntensity(), row.mean, 1e-3);
    }
}

TEST(SuperSpotEstimate, NeedsTheMinimumShareOfGelsWithActiveSpots)
{
    LooseGels gels;
    ShiftingOwner owner;
    Spot a = SpotOn(gels[0], 100, 200, 4, 10);
    Spot b = SpotOn(gels[1], 110, 210, 6, 30);
    SuperSpot superSpot(&owner);
    superSpot.AddSpot(gels[0], &a);
    const std::vector<Gel*> all = gels.All();

    Spot out;
    // One of four gels has an active spot, 25 percent and so below the 50 asked for. The output
    // spot stays as it was constructed.
    EXPECT_FALSE(superSpot.EstimateSpot(out, all, gels[0], 50, false));
    EXPECT_EQ(out.x, 0.0f);

    superSpot.AddSpot(gels[1], &b);
    // Two of four gels is exactly 50 percent, so reaching the minimum is enough.
    ASSERT_TRUE(superSpot.EstimateSpot(out, all, gels[0], 50, true));
    // Gel 1's spot is mapped onto the reference gel 0 (+10, +20).
    EXPECT_FLOAT_EQ(out.x, (100 + 120) / 2.0f);
    EXPECT_FLOAT_EQ(out.y, (200 + 230) / 2.0f);
    EXPECT_FLOAT_EQ(out.r, 5.0f);
    // The arithmetic mean of 10 and 30. The geometric mean that GetMeanIntensity gives would be
    // about 17.3.
    EXPECT_FLOAT_EQ(out.intensity, 20.0f);
    EXPECT_TRUE(out.active);

    // An inactive spot does not count.
    b.SetManualActive(false);
    EXPECT_FALSE(superSpot.EstimateSpot(out, all, gels[0], 50, false));
    b.SetManualActive(true);

    // The two gels without entries get packed positions mapped from the
    // reference gel; without a pair match a gel is skipped.
    Spot estimated = SpotOn(gels[0], 50, 60, 3, 0);
    owner.matched = false;
    // The result is not the number of positions added: this call adds none and the next one adds
    // two, yet both return 2.
    EXPECT_EQ(superSpot.AddEstimatedPositions(estimated, all, gels[0], 50), 2);
    EXPECT_EQ(superSpot.Count(), 2);
    owner.matched = true;
    EXPECT_EQ(superSpot.AddEstimatedPositions(estimated, all, gels[0], 50), 2);
    ASSERT_EQ(superSpot.Count(), 4);
    float x = 0, y = 0;
    ASSERT_TRUE(superSpot.GetEstimatedPosition(gels[3], x, y));
    // 50 + 10 and 60 + 20. Both are whole numbers, so packing loses nothing.
    EXPECT_EQ(x, 60.0f);
    EXPECT_EQ(y, 80.0f);
    EXPECT_EQ(superSpot.CountSpots(false), 2);
}

TEST(SuperSpotRebase, MovesOnlyTheGelsSpotAddress)
{
    LooseGels gels;
    // Both buffers stay alive, and the spot sits at index 2, so a rebase that pointed to the start
    // of the new buffer would be noticed.
    std::vector<Spot> oldBuffer(4), newBuffer(4);
    SuperSpot superSpot;
    superSpot.AddSpot(gels[0], &oldBuffer[2]);
    superSpot.AddSpot(gels[1], SuperSpot::PackPosition(1, 2));
    const auto oldBase = reinterpret_cast<uintptr_t>(oldBuffer.data());
    superSpot.RebaseSpot(gels[0], oldBase, 4, newBuffer.data());
    // This entry holds a packed position and no address. Shifting it by the distance between the
    // buffers would spoil the coordinates, so it has to stay a position.
    superSpot.RebaseSpot(gels[1], oldBase, 4, newBuffer.data());
    EXPECT_EQ(superSpot.GetSpotOnGel(gels[0]), &newBuffer[2]);
    float x = 0, y = 0;
    EXPECT_TRUE(superSpot.GetEstimatedPosition(gels[1], x, y));
}

TEST(SpotLabel, ShowsIntensityNameOrIdentifier)
{
    Spot spot;
    spot.id = 17;
    spot.intensity = 2.5f;
    // Without a superspot the label falls back to the spot's own id, marked with an asterisk.
    EXPECT_EQ(FormatSpotLabel(nullptr, &spot, false), "*17");
    EXPECT_EQ(FormatSpotLabel(nullptr, &spot, true), "i: 2.500000");
    SuperSpot superSpot;
    superSpot.SetDatabaseId(31);
    spot.SetSuperSpot(&superSpot);
    EXPECT_EQ(FormatSpotLabel(&superSpot, &spot, false), "31");
    // A name takes the place of the database id, which is shown only while the name is empty.
    superSpot.SetTexts("Albumin", "", "");
    EXPECT_EQ(FormatSpotLabel(&superSpot, &spot, false), "Albumin");
    // With the intensity asked for, a spot flagged this way gives an empty label. It does not fall
    // back to the name set above.
    spot.flags = Spot::kNoIntensity;
    EXPECT_EQ(FormatSpotLabel(&superSpot, &spot, true), "");
}

// Metadata with scripted values that records what was written.
class FakeMetadata : public SuperSpotMetadata {
public:
    // An empty key stands for an experiment that has no "Description" annotation yet.
    std::optional<int32_t> FindDescriptionKey() override { return key; }
    std::vector<SuperSpotAnnotationValue> ReadValues(int32_t, int32_t) override { return values; }
    bool IsPresent(int32_t, int32_t) override { return present; }
    // Records the call before answering, so a refused write shows up in `stored` too. Only the
    // first value is kept, and at(0) throws if the list is empty.
    bool Store(int operation, int32_t, int32_t, int32_t keyId, const std::vector<SuperSpotAnnotationValue>& v) override
    {
        stored.push_back({operation, keyId, v.at(0).text + "|" + v.at(0).comment + "|" + v.at(0).urlSuffix});
        return storing;
    }
    // Kept apart from Store, so that a test can tell texts that only reached the cache from stored
    // ones. A cache write has no operation and is recorded with 0.
    void SetValues(int32_t, int32_t keyId, const std::vector<SuperSpotAnnotationValue>& v) override
    {
        cached.push_back({0, keyId, v.at(0).text + "|" + v.at(0).comment + "|" + v.at(0).urlSuffix});
    }

    struct Write {
        int operation;
        int32_t key;
        std::string value;
        // Lets EXPECT_EQ compare whole lists of writes, so operation, key, text and order are all
        // checked at once.
        bool operator==(const Write&) const = default;
    };
    std::optional<int32_t> key;
    std::vector<SuperSpotAnnotationValue> values;
    bool present = false;
    // What Store answers: false as a store that refused the values.
    bool storing = true;
    std::vector<Write> stored;
    std::vector<Write> cached;
};

TEST(SuperSpotAnnotations, ReadTakesTheFirstNonEmptyPartOfEachKind)
{
    FakeMetadata metadata;
    // The first value has only a name. The second fills the two missing parts, but its own name
    // "B" loses to the earlier "A".
    metadata.values = {{"A", "", "", 0}, {"B", "N", "X", 0}};
    // The metadata is shared by all superspots, and the fake lives on this test's stack. The
    // previous one has to be put back before the test ends.
    SuperSpotMetadata* saved = SetSuperSpotMetadata(&metadata);
    SuperSpot superSpot;
    superSpot.ReadAnnotations();
    EXPECT_EQ(superSpot.Name(), "A");
    EXPECT_EQ(superSpot.Annotation(), "N");
    EXPECT_EQ(superSpot.Url(), "X");
    SetSuperSpotMetadata(saved);
}

// Regression: a superspot without a stored "Description" annotation had
// its texts cached only, so they were gone when the experiment was opened
// again (the package import's spot notes, for one).
TEST(SuperSpotAnnotations, SavingStoresTheTextsAndMakesTheAnnotationOnTheFirstSave)
{
    FakeMetadata metadata;
    SuperSpotMetadata* saved = SetSuperSpotMetadata(&metadata);
    SuperSpot superSpot;
    // No "Description" key: the texts change in memory only.
    EXPECT_TRUE(superSpot.SaveAnnotations(5, "name", "note", "url"));
    EXPECT_EQ(superSpot.Name(), "name");
    EXPECT_EQ(superSpot.AnnotationKeyId(), -1);
    EXPECT_TRUE(metadata.stored.empty() && metadata.cached.empty());

    // From here the key is found. Each save then sends all three texts, so the first stored write
    // also carries "note" and "url", which had been in memory only.
    metadata.key = 12;
    EXPECT_TRUE(superSpot.SetAnnotationName(5, "other"));
    EXPECT_EQ(superSpot.AnnotationKeyId(), 12);
    metadata.present = true;
    EXPECT_TRUE(superSpot.SetAnnotationUrl(-1, "text"));
    EXPECT_TRUE(superSpot.SetAnnotationComment(7, "link"));
    EXPECT_EQ(metadata.stored, (std::vector<FakeMetadata::Write>{
                                   {5, 12, "other|note|url"}, {-1, 12, "other|note|text"}, {7, 12, "other|link|text"}}));
    EXPECT_TRUE(metadata.cached.empty()) << "nothing is left in the cache alone";
    SetSuperSpotMetadata(saved);
}

// The two setters used to fill each other's text.
TEST(SuperSpotAnnotations, UrlSetterFillsTheUrlAndCommentSetterTheComment)
{
    SuperSpot superSpot;
    EXPECT_TRUE(superSpot.SetAnnotationUrl(-1, "https://example.org/P60709"));
    EXPECT_TRUE(superSpot.SetAnnotationComment(-1, "actin"));
    EXPECT_EQ(superSpot.Url(), "https://example.org/P60709");
    EXPECT_EQ(superSpot.Annotation(), "actin");
}

TEST(SuperSpotLifetime, DestructionCountsAsASelectionChange)
{
    // Read before the superspot exists, so the exact +1 also shows that creating one does not
    // count.
    const uint64_t before = SelectionChangeCounter();
    { SuperSpot superSpot; }
    EXPECT_EQ(SelectionChangeCounter(), before + 1);
}

}  // namespace
