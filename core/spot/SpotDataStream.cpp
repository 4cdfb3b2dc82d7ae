/*
 * Reads and writes a spot's record through a single sequence of field calls, so that both
 * directions share one field order. The codec passes each field on to the stream when reading, but
 * collects a whole record when writing and delivers it in Finish, which must come before
 * EndRecord. Version tests switch the fields that older records have or lack. A field that a
 * version lacks keeps the value the spot had on entry, apart from the three outline levels, which
 * are then derived from the grey values. A false result can leave the spot partly overwritten.
 */
#include "core/spot/SpotDataStream.h"

#include "core/spot/DetailedSpot.h"
#include "core/base/LittleEndian.h"
#include "core/base/RecordStream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

// Moves one field at a time in the stream's direction, as little-endian
// bytes. Reading a field the record does not have leaves zero bytes (the
// stream copies nothing), and the stream's EndRecord reports the short
// record. Writing collects the record's bytes and hands them to the stream
// in one piece (Finish): a call into the stream per field cost far more
// than the bytes themselves.
class FieldCodec {
public:
    FieldCodec(RecordStream& stream, std::size_t expectedBytes) : stream_(stream), writing_(stream.IsWriting())
    {
        // Sized up front to the expected record, so that Put and PutPoints normally find room;
        // used_, not the vector's size, tells how much is filled.
        if (writing_)
            written_.resize(expectedBytes);
    }

    bool Writing() const { return writing_; }

    void U32(uint32_t& value)
    {
        if (writing_) {
            Put<4>(value);
            return;
        }
        uint8_t b[4] = {};
        stream_.Transfer(b, sizeof b);
        value = LoadU32le(b);
    }
    void I32(int32_t& value)
    {
        auto u = static_cast<uint32_t>(value);
        U32(u);
        value = static_cast<int32_t>(u);
    }
    void F32(float& value)
    {
        // The float travels as its bit pattern, so no value is rounded or converted on the way.
        auto u = std::bit_cast<uint32_t>(value);
        U32(u);
        value = std::bit_cast<float>(u);
    }
    void U16(uint16_t& value)
    {
        if (writing_) {
            Put<2>(value);
            return;
        }
        uint8_t b[2] = {};
        stream_.Transfer(b, sizeof b);
        value = static_cast<uint16_t>(b[0] | (b[1] << 8));
    }
    void I16(int16_t& value)
    {
        auto u = static_cast<uint16_t>(value);
        U16(u);
        value = static_cast<int16_t>(u);
    }
    void U8(uint8_t& value)
    {
        if (writing_) {
            Put<1>(value);
            return;
        }
        uint8_t b = 0;
        stream_.Transfer(&b, 1);
        value = b;
    }
    void Bool(bool& value)
    {
        uint8_t b = value ? 1 : 0;
        U8(b);
        // Any non-zero byte reads as true.
        value = b != 0;
    }
    // A field whose value is not kept: zeros when writing.
    void Discard(std::size_t n)
    {
        if (writing_) {
            for (std::size_t i = 0; i < n; ++i)
                Put<1>(0);
            return;
        }
        for (std::size_t i = 0; i < n; ++i) {
            uint8_t zero = 0;
            stream_.Transfer(&zero, 1);
        }
    }
    void Skip(std::size_t n)
    {
        if (writing_)
            Discard(n);
        else
            stream_.Skip(n);
    }
    // Writing: appends the points, each as two int32 (the int16
    // coordinates sign-extended).
    void PutPoints(const std::vector<OutlinePoint>& points)
    {
        // Room for all points is made once, and the loop then stores without checks. An x of -5 is
        // widened to 32 bits first and goes out as FB FF FF FF.
        const std::size_t bytes = 8 * points.size();
        if (written_.size() - used_ < bytes)
            written_.resize(used_ + bytes);
        uint8_t* out = written_.data() + used_;
        for (const OutlinePoint& point : points) {
            StoreU32le(static_cast<uint32_t>(static_cast<int32_t>(point.x)), out);
            StoreU32le(static_cast<uint32_t>(static_cast<int32_t>(point.y)), out + 4);
            out += 8;
        }
        used_ += bytes;
    }
    // Writing: hands the collected bytes to the stream.
    void Finish()
    {
        if (writing_ && used_ > 0)
            stream_.Transfer(written_.data(), used_);
        used_ = 0;
    }

private:
    // Appends the N low bytes of `value`, least significant first.
    template <std::size_t N>
    void Put(uint32_t value)
    {
        // used_ never exceeds the size, so the subtraction cannot wrap. Doubling keeps repeated
        // growth cheap, and used_ + N covers an empty buffer, where doubling gives 0.
        if (written_.size() - used_ < N)
            written_.resize(std::max(written_.size() * 2, used_ + N));
        uint8_t b[4];
        StoreU32le(value, b);
        std::memcpy(written_.data() + used_, b, N);
        used_ += N;
    }

    RecordStream& stream_;
    bool writing_;
    std::vector<uint8_t> written_;  // the record so far: its first used_ bytes
    std::size_t used_ = 0;
};

// Points travel as two int32 each; reading keeps the low 16 bits.
bool TransferPoints(FieldCodec& codec, RecordStream& stream, SpotOutline& outline)
{
    int32_t count = codec.Writing() ? outline.Count() : 0;
    codec.I32(count);
    if (!codec.Writing()) {
        // Widened to 64 bits before multiplying, so that a huge count cannot wrap and pass the
        // test. With 40 bytes left, a count of 5 is accepted and 6 is refused, before the vector
        // is sized.
        if (count < 0 || static_cast<uint64_t>(count) * 8 > stream.Remaining())
            return false;
        outline.points.assign(static_cast<std::size_t>(count), OutlinePoint{});
    } else {
        codec.PutPoints(outline.points);
        // Writing marks the roundness stale as well, so the spot handed in for writing does not
        // come back unchanged.
        outline.roundness = SpotOutline::kStale;
        return true;
    }
    for (OutlinePoint& point : outline.points) {
        int32_t px = point.x;
        int32_t py = point.y;
        codec.I32(px);
        codec.I32(py);
        // Keeps the low 16 bits, which undoes the sign extension: FFFFFFFB becomes FFFB, that is
        // -5.
        point.x = static_cast<int16_t>(px);
        point.y = static_cast<int16_t>(py);
    }
    outline.roundness = SpotOutline::kStale;
    return true;
}

}  // namespace

bool SpotDataStream::Transfer(DetailedSpot& spot, RecordStream& stream)
{
    FieldCodec codec(stream, stream.IsWriting() ? RecordSize(spot.outline.points.size()) : 0);
    const int length = stream.BeginRecord();
    int32_t version = kVersion;
    // The length alone can identify version 0, because the fields of versions 1 to 8 add up to odd
    // sizes: 41 bytes for version 1, 75 for version 2, 87 + 8 N for version 8.
    if (!codec.Writing() && length == kVersion0Size) {
        version = 0;
    } else {
        codec.I32(version);
        if (version < 0 || version > kVersion)
            return false;
    }

    codec.F32(spot.x);
    codec.F32(spot.y);
    codec.F32(spot.r);
    codec.I32(spot.detectionLevel);
    codec.F32(spot.scaledRadius);
    codec.F32(spot.outline.outlineFactor);
    codec.F32(spot.intensity);
    // This placeholder shifts everything behind it by four bytes, so it has to be consumed even
    // though its value is dropped.
    if (version >= 1 && version <= 6)
        codec.Discard(4);
    codec.Bool(spot.active);
    // Version 0 has extra bytes on both sides of the flags; with the skipped ones its fields come
    // to exactly 80 bytes.
    if (version == 0) {
        codec.U8(spot.spare);
        codec.Skip(2);
        codec.I32(spot.legacyWord);
        codec.Skip(8);
    }
    codec.U32(spot.flags);

    if (version == 0) {
        codec.Discard(4);
        codec.Skip(28);
    } else {
        if (version >= 2) {
            codec.I32(spot.id);
            codec.F32(spot.weightedX);
            codec.F32(spot.weightedY);
            codec.I16(spot.pixelX);
            codec.I16(spot.pixelY);
            codec.U16(spot.maximumGray);
            codec.U16(spot.minimumGray);
            // These two values sit in the middle of the features, so versions 2 to 4 go straight
            // from the minimum grey value to the roughness.
            if (version >= 5) {
                codec.U16(spot.domainPeak);
                codec.U16(spot.domainMinimum);
            }
            codec.I16(spot.roughness);
            codec.I16(spot.featureH);
            codec.I16(spot.featureI);
            codec.I16(spot.featureJ);
            codec.U16(spot.borderMinimum);
            codec.U16(spot.borderMaximum);
            if (version >= 4)
                codec.U16(spot.borderLevel);
            codec.I16(spot.featureK);
        }
        if (version >= 3 && !TransferPoints(codec, stream, spot.outline))
            return false;
    }

    if (version >= 4) {
        codec.U16(spot.outline.backgroundLevel);
        codec.U16(spot.outline.secondBackgroundLevel);
        codec.U16(spot.outline.peakLevel);
    } else {
        // Must follow the feature block, which reads the grey values for versions 2 and 3.
        // Versions 0 and 1 carry none, so the levels come from what the spot already held.
        spot.outline.backgroundLevel = spot.minimumGray;
        spot.outline.secondBackgroundLevel = spot.minimumGray;
        spot.outline.peakLevel = spot.maximumGray;
    }
    if (version == 6 || version == 7)
        codec.U32(spot.legacySetMask);
    // Until this call a writing stream has received none of the fields, so EndRecord would close
    // an empty record.
    codec.Finish();
    return stream.EndRecord();
}
