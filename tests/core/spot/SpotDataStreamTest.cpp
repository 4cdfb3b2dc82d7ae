// The spot data record: the version-8 form written, every older form read,
// and damaged records refused cleanly.

#include "core/database/DatabaseRecordBuffer.h"
#include "core/spot/DetailedSpot.h"
#include "core/spot/SpotDataStream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A record read the way the package stream reads it: BeginRecord reports
// the record's length, which is how a version-0 record is recognised.
class LengthPrefixedStream : public DatabaseRecordBuffer {
public:
    // The base call still starts the record, but its result is dropped. When reading, the size of
    // the whole buffer is reported, so the buffer must hold exactly one record.
    int BeginRecord() override
    {
        DatabaseRecordBuffer::BeginRecord();
        return IsWriting() ? 0 : static_cast<int>(Bytes().size());
    }
};

// Builds records field by field, little-endian.
class RecordWriter {
public:
    // The conversion to unsigned wraps modulo 2^32, so -1 becomes four 0xFF bytes.
    RecordWriter& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    RecordWriter& U32(uint32_t v)
    {
        // Lowest byte first: 0x200 is stored as 00 02 00 00.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    // Copies the bit pattern rather than converting the number: 10.5f is 0x41280000 and goes out
    // as 00 00 28 41.
    RecordWriter& F32(float v) { return U32(std::bit_cast<uint32_t>(v)); }
    RecordWriter& U16(uint16_t v)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    RecordWriter& U8(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    RecordWriter& Zeros(std::size_t n)
    {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }
    Bytes bytes;
};

// A spot with every streamed field set to a distinct value.
std::unique_ptr<DetailedSpot> SampleSpot(int points)
{
    // Distinct values make two swapped fields show up as a mismatch; negative ones also test the
    // sign.
    auto spot = std::make_unique<DetailedSpot>();
    spot->id = 42;
    spot->x = 101.25f;
    spot->y = -7.5f;
    spot->r = 3.75f;
    spot->detectionLevel = -123456;
    spot->scaledRadius = 9.5f;
    spot->outline.outlineFactor = 2.5f;
    spot->intensity = 12345.5f;
    spot->flags = 0x02020240;
    // Runs after the flags are set, and the layout test expects the resulting state to be written
    // as 1.
    spot->UpdateActive();
    spot->weightedX = 100.5f;
    spot->weightedY = -8.25f;
    spot->pixelX = 101;
    spot->pixelY = -7;
    spot->minimumGray = 1000;
    spot->maximumGray = 65000;
    spot->domainMinimum = 900;
    spot->domainPeak = 64000;
    spot->roughness = -5;
    spot->featureH = 6;
    spot->featureI = -7;
    spot->featureJ = 8;
    spot->borderMinimum = 1100;
    spot->borderMaximum = 5000;
    spot->borderLevel = 2000;
    spot->featureK = -9;
    for (int i = 0; i < points; ++i)
        spot->outline.points.push_back({static_cast<int16_t>(i * 3 - 20), static_cast<int16_t>(-i * 7 + 5)});
    // Roundness is not part of the record. It is set here so that the reader's kStale can be told
    // from a value carried over.
    spot->outline.roundness = 0.75;
    spot->outline.backgroundLevel = 1500;
    spot->outline.secondBackgroundLevel = 1700;
    spot->outline.peakLevel = 60000;
    return spot;
}

// The spot is not const because the same Serialize both reads and writes; SetWriting picks the
// direction and must come first. EXPECT is used since ASSERT needs a function that returns void.
Bytes Write(DetailedSpot& spot)
{
    DatabaseRecordBuffer buffer;
    buffer.SetWriting(true);
    EXPECT_TRUE(spot.Serialize(buffer));
    return buffer.Bytes();
}

// Reads a record; null when Serialize refused it.
template <class Stream = DatabaseRecordBuffer>
std::unique_ptr<DetailedSpot> Read(const Bytes& bytes)
{
    // The stream type is a template parameter so that a version-0 record can be read through
    // LengthPrefixedStream. A spot that was partly filled before a refusal is discarded with its
    // pointer.
    Stream stream;
    stream.Bytes() = bytes;
    stream.SetWriting(false);
    auto spot = std::make_unique<DetailedSpot>();
    if (!spot->Serialize(stream))
        return nullptr;
    return spot;
}

// Floats are compared exactly, as the record stores their bits. Roundness and legacySetMask are
// left out because version 8 does not carry them; a new streamed field has to be added here.
void ExpectSameStreamedFields(const DetailedSpot& a, const DetailedSpot& b)
{
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.r, b.r);
    EXPECT_EQ(a.detectionLevel, b.detectionLevel);
    EXPECT_EQ(a.scaledRadius, b.scaledRadius);
    EXPECT_EQ(a.outline.outlineFactor, b.outline.outlineFactor);
    EXPECT_EQ(a.intensity, b.intensity);
    EXPECT_EQ(a.active, b.active);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.weightedX, b.weightedX);
    EXPECT_EQ(a.weightedY, b.weightedY);
    EXPECT_EQ(a.pixelX, b.pixelX);
    EXPECT_EQ(a.pixelY, b.pixelY);
    EXPECT_EQ(a.minimumGray, b.minimumGray);
    EXPECT_EQ(a.maximumGray, b.maximumGray);
    EXPECT_EQ(a.domainMinimum, b.domainMinimum);
    EXPECT_EQ(a.domainPeak, b.domainPeak);
    EXPECT_EQ(a.roughness, b.roughness);
    EXPECT_EQ(a.featureH, b.featureH);
    EXPECT_EQ(a.featureI, b.featureI);
    EXPECT_EQ(a.featureJ, b.featureJ);
    EXPECT_EQ(a.borderMinimum, b.borderMinimum);
    EXPECT_EQ(a.borderMaximum, b.borderMaximum);
    EXPECT_EQ(a.borderLevel, b.borderLevel);
    EXPECT_EQ(a.featureK, b.featureK);
    EXPECT_EQ(a.outline.points, b.outline.points);
    EXPECT_EQ(a.outline.backgroundLevel, b.outline.backgroundLevel);
    EXPECT_EQ(a.outline.secondBackgroundLevel, b.outline.secondBackgroundLevel);
    EXPECT_EQ(a.outline.peakLevel, b.outline.peakLevel);
}

TEST(SpotDataStream, TwelvePointsWrite183BytesThatStartWithVersionEightAndReadBackEqual)
{
    const auto spot = SampleSpot(12);
    const Bytes bytes = Write(*spot);
    // The fixed fields and the point count take 81 bytes, each point 8 (two 32-bit coordinates)
    // and the three closing levels 6: 81 + 12 x 8 + 6 = 183.
    ASSERT_EQ(bytes.size(), 183u);
    EXPECT_EQ(bytes.size(), SpotDataStream::RecordSize(12));
    EXPECT_EQ((Bytes{bytes.begin(), bytes.begin() + 4}), (Bytes{8, 0, 0, 0}));
    // A few fields at their offsets: the active byte at 32, the flags at 33,
    // the point count at 77, the first point's x sign-extended at 81.
    EXPECT_EQ(bytes[32], 1);
    EXPECT_EQ((Bytes{bytes.begin() + 33, bytes.begin() + 37}), (Bytes{0x40, 0x02, 0x02, 0x02}));
    EXPECT_EQ((Bytes{bytes.begin() + 77, bytes.begin() + 81}), (Bytes{12, 0, 0, 0}));
    // The first point's x is 0 x 3 - 20 = -20, which is 0xFFFFFFEC in 32 bits.
    EXPECT_EQ((Bytes{bytes.begin() + 81, bytes.begin() + 85}), (Bytes{0xEC, 0xFF, 0xFF, 0xFF}));

    const auto back = Read(bytes);
    ASSERT_NE(back, nullptr);
    ExpectSameStreamedFields(*spot, *back);
    EXPECT_EQ(back->outline.roundness, SpotOutline::kStale);
    EXPECT_EQ(back->legacySetMask, 0u);
    // Writing the spot again must give the same bytes, which also catches a field that the
    // comparison above does not list.
    EXPECT_EQ(Write(*back), bytes);
}

TEST(SpotDataStream, WritingTakesTheRecordPartsOutlineWhichIsTheEmbeddedOne)
{
    auto spot = SampleSpot(3);
    Spot& record = *spot;
    // Compares addresses, not contents: seen as a plain Spot, the record must hand out the
    // embedded outline and not a copy. Its 3 points then give 87 + 3 x 8 = 111 bytes.
    EXPECT_EQ(&record.GetOutline(), &spot->outline);
    EXPECT_EQ(Write(*spot).size(), SpotDataStream::RecordSize(3));
}

// The older versions, each built field by field as that version laid it
// out, with the values the reader must derive.
struct OldVersion {
    const char* name;
    Bytes bytes;
    // True for version 0 alone, which has no version field and is recognised by its length.
    bool lengthPrefixed;
    int32_t id;
    int points;
    uint16_t background;
    uint16_t secondBackground;
    uint16_t peak;
    uint16_t domainMinimum;
    // Stays 0 for the versions that store no mask.
    uint32_t setMask;
};

// The fields every version from 1 on shares, up to the flags.
RecordWriter Head(int version)
{
    // The order of the calls is the byte layout, so fields cannot be regrouped. The trailing 1 and
    // 0x200 are the active byte and the flags.
    RecordWriter w;
    w.I32(version).F32(10.5f).F32(20.5f).F32(3.0f).I32(77).F32(6.0f).F32(2.0f).F32(500.0f);
    if (version <= 6)
        w.I32(0);  // the placeholder
    w.U8(1).U32(0x200);
    return w;
}

RecordWriter Body(int version)
{
    // Each condition adds what a version brought in, at the place where it sits in the record.
    // Version 8 is not built here: it equals version 7 without the mask.
    RecordWriter w = Head(version);
    w.I32(9).F32(10.25f).F32(20.75f).U16(10).U16(20).U16(3000).U16(400);
    // Without this pair the reader leaves domainMinimum at 0; with it the expected value is 450.
    if (version >= 5)
        w.U16(2900).U16(450);
    w.U16(1).U16(2).U16(3).U16(4).U16(500).U16(600);
    if (version >= 4)
        w.U16(550);
    w.U16(5);
    // A count of two, then the points (10, 20) and (-1, 70000), each coordinate in 32 bits.
    if (version >= 3)
        w.I32(2).I32(10).I32(20).I32(-1).I32(70000);
    // Before version 4 these levels are missing, and the reader takes them from the grey values:
    // 400 for both backgrounds and 3000 for the peak.
    if (version >= 4)
        w.U16(410).U16(420).U16(2800);
    if (version == 6 || version == 7)
        w.U32(0x5);
    return w;
}

std::vector<OldVersion> OldVersions()
{
    // Starts directly with x, where later versions have their number, and comes to 80 bytes. The
    // fillers keep the remaining fields at their offsets; a wrong size would also change the
    // length by which the record is recognised.
    RecordWriter v0;
    v0.F32(10.5f).F32(20.5f).F32(3.0f).I32(77).F32(6.0f).F32(2.0f).F32(500.0f);
    v0.U8(1).U8(9).Zeros(2).I32(1234).Zeros(8).U32(0x200).Zeros(4).Zeros(28);
    return {
        {"version 0: no version field, levels from the zero grey values", v0.bytes, true, 0, 0, 0, 0, 0, 0, 0},
        {"version 1: ends after the flags", Head(1).bytes, false, 0, 0, 0, 0, 0, 0, 0},
        {"version 2: no points, levels from the grey values", Body(2).bytes, false, 9, 0, 400, 400, 3000, 0, 0},
        {"version 3: points, levels from the grey values", Body(3).bytes, false, 9, 2, 400, 400, 3000, 0, 0},
        {"version 4: border level and levels, no features E and F", Body(4).bytes, false, 9, 2, 410, 420, 2800, 0,
         0},
        {"version 5: features E and F", Body(5).bytes, false, 9, 2, 410, 420, 2800, 450, 0},
        {"version 6: placeholder and set mask", Body(6).bytes, false, 9, 2, 410, 420, 2800, 450, 5},
        {"version 7: set mask without placeholder", Body(7).bytes, false, 9, 2, 410, 420, 2800, 450, 5},
    };
}

TEST(SpotDataStream, EveryOlderVersionReadsWithItsDerivedLevelsAndSetMask)
{
    for (const OldVersion& row : OldVersions()) {
        SCOPED_TRACE(row.name);
        // The stream is a template argument, so the choice at run time has to be made between two
        // separate calls.
        const auto spot = row.lengthPrefixed ? Read<LengthPrefixedStream>(row.bytes) : Read(row.bytes);
        ASSERT_NE(spot, nullptr);
        EXPECT_EQ(spot->x, 10.5f);
        EXPECT_EQ(spot->y, 20.5f);
        EXPECT_EQ(spot->r, 3.0f);
        EXPECT_EQ(spot->detectionLevel, 77);
        EXPECT_EQ(spot->scaledRadius, 6.0f);
        EXPECT_EQ(spot->outline.outlineFactor, 2.0f);
        EXPECT_EQ(spot->intensity, 500.0f);
        EXPECT_TRUE(spot->active);
        EXPECT_EQ(spot->flags, 0x200u);
        EXPECT_EQ(spot->id, row.id);
        EXPECT_EQ(spot->outline.Count(), row.points);
        EXPECT_EQ(spot->outline.backgroundLevel, row.background);
        EXPECT_EQ(spot->outline.secondBackgroundLevel, row.secondBackground);
        EXPECT_EQ(spot->outline.peakLevel, row.peak);
        EXPECT_EQ(spot->domainMinimum, row.domainMinimum);
        EXPECT_EQ(spot->legacySetMask, row.setMask);
        // Rows with points hold the same two. Of 70000 the low 16 bits are 70000 - 65536 = 4464.
        if (row.points == 2) {
            // 70000 keeps its low 16 bits.
            EXPECT_EQ(spot->outline.points[1], (OutlinePoint{-1, static_cast<int16_t>(70000 & 0xFFFF)}));
        }
    }
    // The loop does not look at the two fields that only version 0 fills, so that record is read
    // once more.
    const auto v0 = Read<LengthPrefixedStream>(OldVersions()[0].bytes);
    ASSERT_NE(v0, nullptr);
    EXPECT_EQ(v0->spare, 9);
    EXPECT_EQ(v0->legacyWord, 1234);
}

TEST(SpotDataStream, BadRecordsReadAsFalseWithoutAllocatingFromTheirCounts)
{
    const Bytes good = Write(*SampleSpot(12));
    // Overwrites only the count at offset 77 and leaves the length alone, so count and size
    // disagree.
    const auto withCount = [&](int32_t count) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i)
            b[77 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * i));
        return b;
    };
    const auto withVersion = [&](int32_t version) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i)
            b[static_cast<std::size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(version) >> (8 * i));
        return b;
    };
    Bytes longer = good;
    longer.push_back(0);
    const Bytes shorter(good.begin(), good.end() - 1);
    // Behind the count, 183 - 81 = 102 bytes remain. Thirteen points need 104, so even one extra
    // point must be refused; 0x7FFFFFFF would ask for about 17 billion bytes. A record with a byte
    // left over is refused too.
    const struct {
        const char* name;
        Bytes bytes;
    } rows[] = {
        {"version 9", withVersion(9)},
        {"version -1", withVersion(-1)},
        {"negative point count", withCount(-1)},
        {"point count far beyond the record", withCount(0x7FFFFFFF)},
        {"one point more than the bytes that remain", withCount(13)},
        {"a byte too short", shorter},
        {"a byte too long", longer},
        {"empty", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Read(row.bytes), nullptr);
    }
}

// Every truncation and every single-byte change of a valid record: a clean
// answer each time (under the sanitizers: no read outside the record, no
// allocation from a damaged count).
TEST(SpotDataStream, TruncationAndByteFlipSweepEndsCleanly)
{
    // Five points make a record of 87 + 5 x 8 = 127 bytes, short enough to try every position.
    const Bytes good = Write(*SampleSpot(5));
    // Stops one byte short of the full record, so every prefix, the empty one included, has to be
    // refused.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_EQ(Read(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n))), nullptr) << n;
    for (std::size_t i = 0; i < good.size(); ++i) {
        // The masks flip the lowest bit, the highest bit and the whole byte.
        for (const uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
            Bytes damaged = good;
            damaged[i] ^= flip;
            const auto spot = Read(damaged);
            // A flip inside a plain value still leaves a readable record, so a refusal is not
            // demanded. No result may hold more points than the five written, though.
            if (spot != nullptr) {
                EXPECT_LE(spot->outline.Count(), 5) << i;
            }
        }
    }
}

}  // namespace
