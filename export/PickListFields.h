#pragma once

#include <array>

// The fields a spot list export can write, in the order the field dialog
// lists them and the index order its "Sort by" choice answers. The names are
// the texts users see; index 2 keeps its historic spelling, which files and
// habits of users rely on.
namespace pick_field {
inline constexpr int kGelFilePath = 0;
inline constexpr int kOriginalFilePath = 1;
inline constexpr int kExperimentId = 2;
inline constexpr int kSuperSpotId = 3;
inline constexpr int kSuperSpotName = 4;
inline constexpr int kSpotId = 5;
inline constexpr int kX = 6;
inline constexpr int kY = 7;
inline constexpr int kIntensity = 8;
inline constexpr int kIsoelectricPoint = 9;
inline constexpr int kMolecularWeight = 10;
inline constexpr int kCount = 11;
}  // namespace pick_field

inline constexpr std::array<const char*, pick_field::kCount> kPickFieldNames = {
    "Tessarune gel file path", "Original gel file path", "Eperiment ID",  "Superspot ID",
    "Superspot Name",          "Spot ID",                "Spot X pixel coordinate",
    "Spot Y pixel coordinate", "Spot intensity",         "Spot isoelectric point",
    "Spot molecular weight",
};

// What the field dialog collects: the ticked fields, the extra empty columns
// after each (spreadsheet export only), and the sort.
struct PickFieldChoice {
    std::array<bool, pick_field::kCount> ticked{false, false, true, true, true, false, true, true, true, false, false};
    std::array<int, pick_field::kCount> extraColumns{};
    int sortField = pick_field::kIntensity;
    bool sortDescending = false;
};
