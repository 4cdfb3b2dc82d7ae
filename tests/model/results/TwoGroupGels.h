#pragma once

#include "tests/support/GelTiff.h"
#include "tests/support/SyntheticGel.h"

#include <filesystem>
#include <fstream>
#include <string>

// Writes two groups of two gels of one sample as 16-bit TIFF files,
// "control/c1.tif", "control/c2.tif", "treated/t1.tif" and "treated/t2.tif"
// below `folder` (whose two subfolders must exist): the same 14 spots, moved
// a little by a smooth warp on each gel, with their own noise; the treated
// gels' first four spots twice as strong.
inline void WriteTwoGroupGels(const std::filesystem::path& folder)
{
    synthgel::GelSpec base;
    base.rows = 220;
    base.columns = 200;
    base.background = 1500;
    base.noiseSigma = 20;
    synthgel::SpotRanges ranges;
    ranges.minAmplitude = 4000;
    ranges.maxAmplitude = 20000;
    ranges.minSigma = 2.5;
    ranges.maxSigma = 4.0;
    ranges.margin = 30;
    base.spots = synthgel::RandomSpots(14, base.rows, base.columns, 7, ranges);
    const char* names[] = {"control/c1.tif", "control/c2.tif", "treated/t1.tif", "treated/t2.tif"};
    for (int i = 0; i < 4; ++i) {
        synthgel::GelSpec spec =
            synthgel::WarpedSpec(base, synthgel::Warp(base.rows, base.columns, 1.5, 100 + i), 200 + i);
        if (i >= 2) {
            for (std::size_t s = 0; s < 4; ++s)
                spec.spots[s].amplitude *= 2.0;
        }
        std::ofstream out(folder / names[i], std::ios::binary);
        const std::string bytes = synthgel::TiffBytes(synthgel::Render(spec).image);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}
