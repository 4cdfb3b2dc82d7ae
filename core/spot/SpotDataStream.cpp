#include "core/spot/SpotDataStream.h"

#include "core/spot/DetailedSpot.h"
#include "core/base/LittleEndian.h"
#include "core/spot/RecordStream.h"

#include <bit>
#include <cstring>

namespace {

// Moves one field at a time in the stream's direction, as little-endian
// bytes. Reading a field the record does not have leaves zero bytes (the
// stream copies nothing), and the stream's EndRecord reports the short
// record.
class FieldCodec {
public:
    explicit FieldCodec(RecordStream& stream) : stream_(stream), writing_(stream.IsWriting()) {}

    bool Writing() const { return writing_; }

    void U32(uint32_t& value)
    {
        uint8_t b[4] = {};
        if (writing_)
            StoreU32le(value, b);
        stream_.Transfer(b, sizeof b);
        if (!writing_)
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
        auto u = std::bit_cast<uint32_t>(value);
        U32(u);
        value = std::bit_cast<float>(u);
    }
    void U16(uint16_t& value)
    {
        uint8_t b[2] = {};
        if (writing_) {
            b[0] = static_cast<uint8_t>(value);
            b[1] = static_cast<uint8_t>(value >> 8);
        }
        stream_.Transfer(b, sizeof b);
        if (!writing_)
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
        uint8_t b = value;
        stream_.Transfer(&b, 1);
        if (!writing_)
            value = b;
    }
    void Bool(bool& value)
    {
        uint8_t b = value ? 1 : 0;
        U8(b);
        value = b != 0;
    }
    // A field whose value is not kept: zeros when writing.
    void Discard(std::size_t n)
    {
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

private:
    RecordStream& stream_;
    bool writing_;
};

// Points travel as two int32 each; reading keeps the low 16 bits.
bool TransferPoints(FieldCodec& codec, RecordStream& stream, SpotOutline& outline)
{
    int32_t count = codec.Writing() ? outline.Count() : 0;
    codec.I32(count);
    if (!codec.Writing()) {
        if (count < 0 || static_cast<uint64_t>(count) * 8 > stream.Remaining())
            return false;
        outline.points.assign(static_cast<std::size_t>(count), OutlinePoint{});
    }
    for (OutlinePoint& point : outline.points) {
        int32_t px = point.x;
        int32_t py = point.y;
        codec.I32(px);
        codec.I32(py);
        point.x = static_cast<int16_t>(px);
        point.y = static_cast<int16_t>(py);
    }
    outline.roundness = SpotOutline::kStale;
    return true;
}

}  // namespace

bool SpotDataStream::Transfer(DetailedSpot& spot, RecordStream& stream)
{
    FieldCodec codec(stream);
    const int length = stream.BeginRecord();
    int32_t version = kVersion;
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
    if (version >= 1 && version <= 6)
        codec.Discard(4);
    codec.Bool(spot.active);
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
        spot.outline.backgroundLevel = spot.minimumGray;
        spot.outline.secondBackgroundLevel = spot.minimumGray;
        spot.outline.peakLevel = spot.maximumGray;
    }
    if (version == 6 || version == 7)
        codec.U32(spot.legacySetMask);
    return stream.EndRecord();
}
