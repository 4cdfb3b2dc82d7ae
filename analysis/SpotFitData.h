#pragma once

#include <cstdint>
#include <vector>

// SpotFitData: the peak-plateau statistics of one spot's domain, filled by
// quantification and read by the spot-fit view. `values` holds the domain's
// grey values from the brightest down; the spot keeps its `cutCount`
// brightest pixels, those above 1/e of the height between the base (the
// value at rank 95 %) and the peak.
struct SpotFitData {
    std::vector<uint16_t> values;
    std::vector<float> weights;
    std::vector<uint16_t> ring;
    int32_t firstIndex = 0;
    int32_t cutCount = 0;
    int32_t rank95Index = 0;  // ceil(0.95 n): values[rank95Index - 1] is the base
    int32_t count = 0;
    uint16_t baseValue = 0;
    float cutCountF = 0.0f;
    float height = 0.0f;  // peak minus base, grey values
    float baseF = 0.0f;
    std::vector<float> exponential;
    std::vector<float> constant;
    std::vector<float> quadratic;
};

// The spot-fit view's statistics on the fit data.
namespace SpotShapeStatistics {
// Empties the three arrays (values, weights, ring) and zeroes the statistics;
// the model curves stay.
void Reset(SpotFitData& fit);
// Sizes the three model curves to the number of values n and fills, for i =
// 0..n - 1: exponential e^(-i / s) with s the cut count as float, constant
// 1, quadratic 0.0001 i^2. With s <= 0 all three are zero.
void AllocateHistograms(SpotFitData& fit);
}  // namespace SpotShapeStatistics
