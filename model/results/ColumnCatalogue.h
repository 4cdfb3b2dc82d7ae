#pragma once

class SuperSpotGridTable;

// Column ids of the superspot table. The same ids name the range parameters
// of analysis-set conditions; 12363 and 12364 are parameters only.
namespace column_id {
inline constexpr int kId = 12345;
inline constexpr int kName = 12346;
inline constexpr int kAnnotation = 12347;
inline constexpr int kPi = 12348;
inline constexpr int kMw = 12349;
inline constexpr int kGlobalFrequency = 12350;
inline constexpr int kSpotId = 12351;
inline constexpr int kX = 12352;
inline constexpr int kY = 12353;
inline constexpr int kIntensity = 12354;
inline constexpr int kRegulationFactor = 12355;
inline constexpr int kAverage = 12356;
inline constexpr int kCoefficientOfVariation = 12357;
inline constexpr int kGroupFrequency = 12358;
inline constexpr int kTTest = 12359;
inline constexpr int kFTest = 12360;
inline constexpr int kMannWhitney = 12361;
inline constexpr int kKolmogorovSmirnov = 12362;
inline constexpr int kParametricTTest = 12363;
inline constexpr int kParametricMannWhitney = 12364;
inline constexpr int kMass = 12365;
inline constexpr int kUrl = 12366;
inline constexpr int kEdited = 12367;
inline constexpr int kRadius = 12368;
inline constexpr int kCircularity = 12369;
inline constexpr int kSpotEuid = 12370;
inline constexpr int kEuid = 12371;
inline constexpr int kPicked = 12372;
}  // namespace column_id

// Registers the 26 columns of the catalogue in their order ("ID",
// "Superspot ID", "Spot intensity", "Regulation factor", "Average
// intensity", ... ) with their formats, default visibility ("ID", "I",
// "Fac" and "Avg" shown), orderings and the setters of the three editable
// text columns. For a new, empty table.
void RegisterColumnCatalogue(SuperSpotGridTable& table);
