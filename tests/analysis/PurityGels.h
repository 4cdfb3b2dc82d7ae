#pragma once

#include "tests/support/SyntheticGel.h"

#include <cstdint>
#include <string>
#include <vector>

class Experiment;
class Gel;
struct Spot;

// Generated gels of one sample with known truth for measuring how pure the
// superspots of a processed experiment are: one master list of spots, and
// gels that show each master spot moved by a shift and a smooth warp of
// their own, with some spots dropped. Plain code: the benchmark compiles it
// too.
namespace puritygels {

struct Spec {
    int rows = 1000;
    int columns = 1200;
    int spots = 900;            // of the master
    int gels = 6;
    double maxShift = 20.0;     // pixels, per axis, uniform
    double warp = 7.0;          // amplitude of the smooth warp
    double dropout = 0.08;      // share of master spots missing on a gel
    uint64_t seed = 3;
};

struct GelTruth {
    synthgel::Gel gel;          // image and spots as rendered
    std::vector<int> masterOf;  // per rendered spot: its master spot
};

// The master's spots and the gels, in order.
std::vector<GelTruth> MakeGels(const Spec& spec);

// The master spot that a detected spot at (x, y) of the gel lies on: the
// nearest true spot within `reach` pixels, or -1.
int MasterAt(const GelTruth& truth, double x, double y, double reach = 3.0);

// Counts of one kind of match vector: how many join spots of one master
// spot, and how many join two different ones (both ends on a true spot).
struct VectorFigures {
    int right = 0;
    int wrong = 0;
    int unknown = 0;  // an end on no true spot
    double WrongShare() const { return right + wrong ? double(wrong) / (right + wrong) : 0.0; }
};

// The superspots whose detections all lie on true spots ("counted"), and
// of those the ones whose spots all come from one master spot ("pure").
// Each impure one is laid to the first cause that holds:
// - merged: on some gel one detection stands for two of its true spots (the
//   other lies within kMergeReach of it and has no detection of its own),
//   so that the gels show one spot where the truth has two, and the
//   matchers rightly join what they see;
// - a wrong primary vector between two of its spots, else a wrong secondary
//   vector;
// - else the multi-match joined spots that no wrong vector ties, within one
//   gel group (a group's part is impure) or only between the groups.
struct PurityFigures {
    int superSpots = 0;
    int counted = 0;
    int pure = 0;
    int merged = 0;
    int byPrimary = 0;
    int bySecondary = 0;
    int joinedInGroup = 0;
    int joinedBetweenGroups = 0;
    double Share() const { return counted ? double(pure) / counted : 1.0; }
    // The share over the counted superspots without a merged detection.
    double ShareUnmerged() const { return counted > merged ? double(pure) / (counted - merged) : 1.0; }
};

// How far from a detection a true spot without a detection of its own may
// lie and still count as merged into it: about twice the largest spot
// radius the generator draws.
constexpr double kMergeReach = 12.0;

// The primary vectors of every match as the vector field found them and
// after its filter. Measured by running both again on the spots the matches
// were made of, so it must run right after pair matching, before anything
// changes the spots' intensities; the filtered vectors must then be the
// stored primary ones (`replayDiffers` counts the matches where they are
// not).
struct PairStages {
    int matches = 0;
    int replayDiffers = 0;
    VectorFigures found;
    VectorFigures filtered;
};

PairStages ReplayPairStages(Experiment& experiment, const std::vector<Gel*>& gels,
                            const std::vector<GelTruth>& truth);

// Where the impure superspots come from, for one processed experiment whose
// gels are `gels` (in the order of `truth`).
struct Report {
    PairStages stages;
    VectorFigures primary;
    VectorFigures secondary;
    VectorFigures hand;
    PurityFigures purity;
    std::string Text() const;
};

// `stages` is what ReplayPairStages measured after pair matching.
Report Measure(Experiment& experiment, const std::vector<Gel*>& gels, const std::vector<GelTruth>& truth,
               const PairStages& stages = {});

}  // namespace puritygels
