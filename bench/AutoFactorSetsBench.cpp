// The regulation factors window's bands on a large comparison: 30 gels in 3
// groups of 10 and 5,000 superspots (each on about 90% of the gels), made in
// memory. One step inserts a threshold and updates the spot marks of every
// band (all shown and coloured), as the window does after each click; 20
// steps leave 21 bands. The counters give the mean and the slowest step in
// milliseconds; the goal is under 50 ms a step.
#include "core/analysisset/AnalysisSet.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/multimatch/GelComparison.h"
#include "core/multimatch/MultiMatch.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotList.h"
#include "model/results/AnalysisSetList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kGroupCount = 3;
constexpr int kGelsInGroup = 10;
constexpr int kSuperSpotCount = 5000;
constexpr int kThresholds = 20;

class InMemoryMultiMatch : public MultiMatch {
public:
    InMemoryMultiMatch() : MultiMatch(nullptr) {}
    void RecomputeMatches(int, bool) override {}

protected:
    bool DoLoad() override { return true; }
};

// Superspot s has its spot at index s of every gel's list that holds it;
// a fifth of the superspots are up to four times stronger in the later
// groups, so that the factors spread over the bands.
struct Comparison30 {
    std::vector<std::unique_ptr<GelGroup>> groups;
    std::vector<std::unique_ptr<Gel>> gels;
    std::vector<std::vector<int>> superSpotOfSpot;
    InMemoryMultiMatch multiMatch;

    Comparison30()
    {
        std::mt19937 random(7);
        std::lognormal_distribution<float> noise(0.0f, 0.3f);
        std::uniform_real_distribution<float> chance(0.0f, 1.0f);
        for (int g = 0; g < kGroupCount; ++g) {
            groups.push_back(std::make_unique<GelGroup>(nullptr, g + 1, 0, 0));
            std::string name = "G";
            name += std::to_string(g + 1);
            static_cast<void>(groups.back()->SetName(name, false));  // without a store the name cannot be refused
            for (int i = 0; i < kGelsInGroup; ++i) {
                gels.push_back(std::make_unique<Gel>(groups.back().get(), 0));
                std::string path = "/bands/";
                path += name + "_" + std::to_string(i) + ".tif";
                gels.back()->SetFilePath(path);
                superSpotOfSpot.emplace_back();
                SpotList& spots = gels.back()->Spots();
                for (int s = 0; s < kSuperSpotCount; ++s) {
                    if (chance(random) > 0.9f)
                        continue;
                    Spot spot;
                    spot.id = spots.GetCount() + 1;
                    spot.x = static_cast<float>(s % 100) * 10.0f;
                    spot.y = static_cast<float>(s / 100) * 10.0f;
                    spot.r = 3.0f;
                    const float regulated = s % 5 == 0 ? 1.0f + static_cast<float>(g * (s % 7)) * 0.25f : 1.0f;
                    spot.intensity = 1000.0f * regulated * noise(random);
                    spot.UpdateActive();
                    spots.AppendSpot(spot);
                    superSpotOfSpot.back().push_back(s);
                }
            }
        }
        std::vector<SuperSpot*> superSpots;
        for (int s = 0; s < kSuperSpotCount; ++s) {
            auto made = std::make_unique<SuperSpot>(&multiMatch);
            made->SetDatabaseId(s + 1);
            superSpots.push_back(multiMatch.AddSuperSpot(std::move(made)));
        }
        for (std::size_t k = 0; k < gels.size(); ++k) {
            Gel& gel = *gels[k];
            for (int i = 0; i < gel.Spots().GetCount(); ++i) {
                Spot& spot = gel.Spots()[i];
                const int s = superSpotOfSpot[k][static_cast<std::size_t>(i)];
                SuperSpot* superSpot = superSpots[static_cast<std::size_t>(s)];
                spot.gel = &gel;
                spot.SetSuperSpot(superSpot);
                superSpot->AddSpot(&gel, &spot);
            }
            multiMatch.Comparison().AddGel(&gel);
        }
    }
};

void BM_FactorBands(benchmark::State& state)
{
    Comparison30 comparison;
    // Thresholds between 0.2 and 4.0 in a shuffled order, so that most
    // inserts split a band in the middle of the chain.
    std::vector<double> thresholds;
    for (int i = 0; i < kThresholds; ++i)
        thresholds.push_back(0.2 * (i + 1));
    std::shuffle(thresholds.begin(), thresholds.end(), std::mt19937(3));

    double total = 0.0;
    double slowest = 0.0;
    std::size_t bands = 0;
    long long shownSpots = 0;
    for (auto _ : state) {
        AnalysisSetList list(comparison.multiMatch.Comparison());
        total = 0.0;
        slowest = 0.0;
        for (const double threshold : thresholds) {
            const auto start = std::chrono::steady_clock::now();
            list.InsertFactorThreshold(0, threshold);
            for (AnalysisSet* band : list.AutoFactorSets()) {
                AnalysisSetDisplayEntry& entry = list.GetDisplayEntry(band->Id());
                entry.shown = true;
                entry.coloured = true;
            }
            list.UpdateMembership(true);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            total += ms;
            slowest = std::max(slowest, ms);
        }
        bands = list.AutoFactorSets().size();
        shownSpots = 0;
        for (const auto& gel : comparison.gels) {
            for (int i = 0; i < gel->Spots().GetCount(); ++i)
                shownSpots += gel->Spots()[i].shown ? 1 : 0;
        }
        if (bands != static_cast<std::size_t>(kThresholds) + 1)
            state.SkipWithError("the chain does not have 21 bands");
    }
    state.counters["gels"] = static_cast<double>(comparison.gels.size());
    state.counters["superspots"] = kSuperSpotCount;
    state.counters["bands"] = static_cast<double>(bands);
    state.counters["shown_spots"] = static_cast<double>(shownSpots);
    state.counters["mean_step_ms"] = total / kThresholds;
    state.counters["slowest_step_ms"] = slowest;
}
BENCHMARK(BM_FactorBands)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
