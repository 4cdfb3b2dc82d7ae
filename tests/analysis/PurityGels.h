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
struct PurityFigures {
    int superSpots = 0;
    int counted = 0;
    int pure = 0;
    double Share() const { return counted ? double(pure) / counted : 1.0; }
};

// Where the impure superspots come from, for one processed experiment whose
// gels are `gels` (in the order of `truth`).
struct Report {
    VectorFigures primary;
    VectorFigures secondary;
    VectorFigures hand;
    PurityFigures purity;
    std::string Text() const;
};

Report Measure(Experiment& experiment, const std::vector<Gel*>& gels, const std::vector<GelTruth>& truth);

}  // namespace puritygels
