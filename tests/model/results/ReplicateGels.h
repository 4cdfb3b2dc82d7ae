#pragma once

#include "tests/support/GelTiff.h"
#include "tests/support/SyntheticGel.h"

#include <filesystem>
#include <fstream>
#include <string>

// Generated gels for experiments that are made, processed and opened again
// (16-bit grey TIFF files below `folder`, whose subfolders are made):
// - "control/g1.tif" .. "g3.tif" and "treated/g1.tif" .. "g3.tif": six gels
//   of one sample of 18 spots, each warped and with noise of its own, each
//   brighter or darker as a whole (so that the normalization has work), the
//   treated gels' first four spots twice as strong;
// - "mfa/ips1.tif", "mfa/a1.tif", "mfa/b1.tif" and the same with 2: two gels
//   scanned in three channels (the internal standard, sample A, sample B),
//   the channels of one gel warped alike, sample B's first four spots twice
//   as strong.
namespace replicategels {

inline void WriteGel(const std::filesystem::path& path, const synthgel::GelSpec& spec)
{
    std::filesystem::create_directories(path.parent_path());
    const std::string bytes = synthgel::TiffBytes(synthgel::Render(spec).image);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void Write(const std::filesystem::path& folder)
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
    base.spots = synthgel::RandomSpots(18, base.rows, base.columns, 11, ranges);
    const double gains[] = {1.0, 0.9, 1.12, 1.05, 0.85, 1.2};
    for (int i = 0; i < 6; ++i) {
        synthgel::GelSpec spec =
            synthgel::WarpedSpec(base, synthgel::Warp(base.rows, base.columns, 1.5, 300 + i), 400 + i);
        for (std::size_t s = 0; s < spec.spots.size(); ++s)
            spec.spots[s].amplitude *= gains[i] * (i >= 3 && s < 4 ? 2.0 : 1.0);
        WriteGel(folder / (i < 3 ? "control" : "treated") / ("g" + std::to_string(i % 3 + 1) + ".tif"), spec);
    }
    const char* channels[] = {"ips", "a", "b"};
    for (int k = 0; k < 2; ++k) {
        const synthgel::Warp warp(base.rows, base.columns, 1.5, 500 + k);
        const double gain[] = {1.0, 0.8 + 0.3 * k, 1.1 - 0.2 * k};
        for (int c = 0; c < 3; ++c) {
            synthgel::GelSpec spec = synthgel::WarpedSpec(base, warp, 600 + 3 * k + c);
            for (std::size_t s = 0; s < spec.spots.size(); ++s)
                spec.spots[s].amplitude *= gain[c] * (c == 2 && s < 4 ? 2.0 : 1.0);
            WriteGel(folder / "mfa" / (std::string(channels[c]) + std::to_string(k + 1) + ".tif"), spec);
        }
    }
}

}  // namespace replicategels
