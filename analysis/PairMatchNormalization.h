#pragma once

class Experiment;
class MultiMatch;

// The experiment-level spot normalizations behind the Normalize command.

// Corrects the norm factors of all gels of the experiment together from the
// median intensity ratio of every stored pair match and stores them under
// the operation. With `selectedOnly` a pair's ratio comes from its vectors
// whose two spots are both selected; otherwise from its primary and hand
// vectors (and secondary ones when UseSecondaryVectors is set). Returns
// false when the experiment has no gels or the factors were not stored.
[[nodiscard]] bool NormalizeByPairMatches(int operation, Experiment& experiment, bool selectedOnly);

// Asks whether to use the selected spots when spots are selected, then
// runs NormalizeByPairMatches; superspot means are recomputed afterwards.
[[nodiscard]] bool NormalizeGelPairWithPrompt(int operation, Experiment& experiment);

// Marks the cached mean intensity of every loaded superspot as stale.
void ResetSuperSpotMeans(MultiMatch& multiMatch);

// Fills the core's spot-normalization slot with the routines above.
void RegisterPairMatchNormalization();
