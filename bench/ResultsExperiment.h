#pragma once

// A results experiment made in memory for the results benchmarks and the
// result hashes: `groups` groups of `gelsPerGroup` gels and `superSpots`
// superspots on a 60-column grid of 16-pixel cells, each on about 90% of the
// gels, with log-normal intensities (every seventh superspot rising from
// group to group). The same seed gives the same experiment.
#include "core/experiment/GelGroup.h"
#include "core/helpers/GroupColour.h"
#include "core/gel/Gel.h"
#include "core/multimatch/GelComparison.h"
#include "core/multimatch/MultiMatch.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotList.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace bench {

class MemoryMultiMatch : public MultiMatch {
public:
    MemoryMultiMatch() : MultiMatch(nullptr) {}
    void RecomputeMatches(int, bool) override {}

protected:
    bool DoLoad() override { return true; }
};

// The gels, spots and superspots; spots are joined to their superspots once
// every gel's spot list is complete (appending may move a list).
struct ResultsExperiment {
    std::vector<std::unique_ptr<GelGroup>> groups;
    std::vector<std::unique_ptr<Gel>> gels;
    MemoryMultiMatch multiMatch;

    ResultsExperiment(int groupCount, int gelsPerGroup, int superSpots, uint32_t seed = 42)
    {
        std::mt19937 random(seed);
        std::lognormal_distribution<float> intensity(6.0f, 0.8f);
        std::uniform_real_distribution<float> chance(0.0f, 1.0f);
        for (int g = 0; g < groupCount; ++g) {
            groups.push_back(std::make_unique<GelGroup>(nullptr, g + 1, 0, 0));
            // Without a store the name cannot be refused.
            static_cast<void>(groups.back()->SetName("Group " + std::to_string(g + 1), false));
            groups.back()->SetColour(GetDefaultColour(g));
            for (int i = 0; i < gelsPerGroup; ++i) {
                gels.push_back(std::make_unique<Gel>(groups.back().get(), 0));
                Gel& gel = *gels.back();
                gel.SetFilePath("/gels/g" + std::to_string(g + 1) + "_" + std::to_string(i + 1) + ".tif");
                for (int s = 0; s < superSpots; ++s) {
                    if (chance(random) > 0.9f)
                        continue;
                    Spot spot;
                    spot.id = gel.Spots().GetCount() + 1;
                    spot.x = static_cast<float>(s % 60) * 16.0f + 8.0f;
                    spot.y = static_cast<float>(s / 60) * 16.0f + 8.0f;
                    spot.r = 4.0f;
                    spot.intensity = intensity(random) * (s % 7 == 0 ? 1.0f + static_cast<float>(g) : 1.0f);
                    spot.UpdateActive();
                    gel.Spots().AppendSpot(spot);
                }
            }
        }
        for (int s = 0; s < superSpots; ++s) {
            auto made = std::make_unique<SuperSpot>(&multiMatch);
            made->SetDatabaseId(s + 1);
            multiMatch.AddSuperSpot(std::move(made));
        }
        // A spot's position tells its superspot.
        for (std::size_t k = 0; k < gels.size(); ++k) {
            Gel& gel = *gels[k];
            for (int i = 0; i < gel.Spots().GetCount(); ++i) {
                Spot& spot = gel.Spots()[i];
                const int s = (static_cast<int>(spot.y) / 16) * 60 + static_cast<int>(spot.x) / 16;
                SuperSpot* superSpot = multiMatch.Comparison().GetSuperSpot(s);
                spot.gel = &gel;
                spot.SetSuperSpot(superSpot);
                superSpot->AddSpot(&gel, &spot);
            }
            multiMatch.Comparison().AddGel(&gel);
        }
    }
};

}  // namespace bench
