#pragma once

#include <cstddef>
#include <cstdint>

class RecordStream;
struct DetailedSpot;

// SpotDataStream: the versioned byte record of a spot's outline and
// detection features, as it lives in the `data` column of the spot rows and
// in the spot records of an experiment package.
//
// Written in version 8 only: little-endian, floats IEEE single precision,
// 87 + 8 N bytes for N outline points (each point as two int32, the int16
// coordinates sign-extended). Versions 0 to 7 are read: version 0 has no
// version field and is recognised by a length-prefixed stream reporting 80
// bytes; 1 to 6 carry a placeholder after the intensity; 1 ends after the
// flags; 1 and 2 have no points; 1 to 3 have no border level and no levels
// (those come from the grey values); 1 to 4 lack features E and F; 6 and 7
// append the legacy set mask. The roundness is never stored: a read outline
// has a stale one.
//
// Every count read is checked against the bytes that remain before anything
// is allocated; a version outside 0..8, a negative or oversized point count,
// or a record that is too short or too long reads as false.
class SpotDataStream {
public:
    static constexpr int32_t kVersion = 8;
    static constexpr int kVersion0Size = 80;

    // The size of a version-8 record with that many outline points.
    static constexpr std::size_t RecordSize(std::size_t points) { return 87 + 8 * points; }

    // Writes the spot into a writing stream or reads it from a reading one.
    [[nodiscard]] static bool Transfer(DetailedSpot& spot, RecordStream& stream);
};
