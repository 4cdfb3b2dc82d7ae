#pragma once

#include "model/results/GroupStatistics.h"

#include <memory>
#include <string>
#include <variant>
#include <vector>

// What a range parameter compares: one group on its own, a group against its
// reference group, or a one-sided test of a group against its reference
// group with the condition's test parameter as the factor.
enum class RangeParameterKind { OneGroup = 0, AgainstReference = 1, ParametricTest = 2 };

using OneGroupValue = double (*)(results::GroupSpotArray group);
using AgainstReferenceValue = double (*)(results::GroupSpotArray reference, results::GroupSpotArray group);
using ParametricTestValue = double (*)(results::GroupSpotArray reference, results::GroupSpotArray group,
                                       float factor);
// The alternative held is the parameter's kind.
using RangeParameterValue = std::variant<OneGroupValue, AgainstReferenceValue, ParametricTestValue>;

// RangeParameter: a value of a superspot in one gel group that the range
// conditions of analysis sets test, named by the id of the results-table
// column that shows it (12363 and 12364 have no column).
//
// The data range [dataMin, dataMax] (inclusive) is what the values of the
// current superspots span, or the fixed range where the parameter has one
// (p-values: 0 to 1); an inverted condition holds only inside it, so values
// that are not available (-1) never satisfy one. Stored condition bounds
// are the numbers the user sees divided by `displayFactor` (100 for a
// percentage).
struct RangeParameter {
    double fixedMin = -1.0;  // both -1: the range comes from the data
    double fixedMax = -1.0;
    double dataMin = 0.0;
    double dataMax = 0.0;
    float displayFactor = 1.0f;
    std::string title;
    RangeParameterKind kind = RangeParameterKind::OneGroup;
    int id = 0;
    RangeParameterValue evaluate;

    bool HasFixedRange() const { return !(fixedMin == -1.0 && fixedMax == -1.0); }
    // The value for `group` (against `reference` for the kinds that compare;
    // `factor` for the parametric tests). A negative value is not available.
    double Evaluate(results::GroupSpotArray reference, results::GroupSpotArray group, float factor) const;
};

// The eleven parameters in their order: "Group Average Intensity", "Coeff. of
// Variation (%)", "Group Frequency", "Global Frequency", "Regulation
// factor", the four tests and the two parametric tests.
std::vector<std::unique_ptr<RangeParameter>> MakeRangeParameters();
