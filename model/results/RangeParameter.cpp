/*
 * Builds the catalogue of parameters that range conditions can test and runs the calculation
 * behind each one. MakeRangeParameters wraps the group statistics in three function shapes: one
 * group, group against reference, and group against reference with a factor. Make stores the
 * function with its id, title and scale, and RangeParameter::Evaluate later picks the call from
 * the shape that is stored.
 */
#include "model/results/RangeParameter.h"

#include "model/results/ColumnCatalogue.h"

namespace {

using results::GroupSpotArray;

std::unique_ptr<RangeParameter> Make(int id, const char* title, RangeParameterValue evaluate, bool pValue,
                                     float displayFactor = 1.0f)
{
    auto parameter = std::make_unique<RangeParameter>();
    parameter->id = id;
    parameter->title = title;
    // The kind is the index of the stored alternative, so the enumerators must keep the same order
    // as the alternatives of RangeParameterValue. Reordering one alone would make callers treat a
    // comparing parameter as a one-group one.
    parameter->kind = static_cast<RangeParameterKind>(evaluate.index());
    parameter->evaluate = evaluate;
    parameter->displayFactor = displayFactor;
    // A p-value lies between 0 and 1 whatever the data. The -1 of a test that could not run falls
    // outside these limits.
    if (pValue) {
        parameter->fixedMin = 0.0;
        parameter->fixedMax = 1.0;
    }
    return parameter;
}

}  // namespace

double RangeParameter::Evaluate(GroupSpotArray reference, GroupSpotArray group, float factor) const
{
    // Arguments the stored shape does not take are dropped, which is why a caller may pass an
    // empty reference for a one-group parameter. The case numbers follow the order of the
    // alternatives, so a new shape needs its own case here, or it would reach the default and
    // std::get would throw.
    switch (evaluate.index()) {
    case 0:
        return std::get<OneGroupValue>(evaluate)(group);
    case 1:
        return std::get<AgainstReferenceValue>(evaluate)(reference, group);
    default:
        return std::get<ParametricTestValue>(evaluate)(reference, group, factor);
    }
}

std::vector<std::unique_ptr<RangeParameter>> MakeRangeParameters()
{
    namespace id = column_id;
    // The declared type of each constant selects the alternative that Make stores, and through it
    // the parameter's kind. The wrappers also widen the float and int results to the common
    // double.
    const OneGroupValue average = [](GroupSpotArray g) -> double { return results::GroupAverageIntensity(g); };
    const OneGroupValue variation = [](GroupSpotArray g) -> double {
        return results::GroupCoefficientOfVariation(g);
    };
    const OneGroupValue frequency = [](GroupSpotArray g) -> double { return results::CountValidSpots(g); };
    const OneGroupValue globalFrequency = [](GroupSpotArray g) -> double {
        return results::GroupGlobalFrequency(g);
    };
    const AgainstReferenceValue factor = [](GroupSpotArray r, GroupSpotArray g) -> double {
        return results::GroupRegulationFactor(r, g);
    };
    // GroupTTest runs Welch's form, which does not assume equal variances, on the logarithms of
    // the intensities.
    const AgainstReferenceValue tTest = [](GroupSpotArray r, GroupSpotArray g) -> double {
        return results::GroupTTest(r, g);
    };
    const AgainstReferenceValue fTest = [](GroupSpotArray r, GroupSpotArray g) -> double {
        return results::GroupFTest(r, g);
    };
    const AgainstReferenceValue mannWhitney = [](GroupSpotArray r, GroupSpotArray g) -> double {
        return results::GroupMannWhitneyTest(r, g);
    };
    const AgainstReferenceValue kolmogorovSmirnov = [](GroupSpotArray r, GroupSpotArray g) -> double {
        return results::GroupKolmogorovSmirnovTest(r, g);
    };
    // The factor is supplied at each evaluation and not stored here, so one parameter serves
    // conditions with different factors.
    const ParametricTestValue parametricT = [](GroupSpotArray r, GroupSpotArray g, float f) -> double {
        return results::GroupParametricTTest(r, g, f);
    };
    const ParametricTestValue parametricMannWhitney = [](GroupSpotArray r, GroupSpotArray g, float f) -> double {
        return results::GroupParametricMannWhitneyTest(r, g, f);
    };

    std::vector<std::unique_ptr<RangeParameter>> parameters;
    parameters.push_back(Make(id::kAverage, "Group Average Intensity", average, false));
    // The function returns a fraction, so 0.25 is shown as 25, and a bound entered as 30 has to be
    // divided to 0.3 before it is compared.
    parameters.push_back(Make(id::kCoefficientOfVariation, "Coeff. of Variation (%)", variation, false, 100.0f));
    parameters.push_back(Make(id::kGroupFrequency, "Group Frequency", frequency, false));
    parameters.push_back(Make(id::kGlobalFrequency, "Global Frequency", globalFrequency, false));
    // No fixed limits are set, as a ratio has no upper bound known in advance.
    parameters.push_back(Make(id::kRegulationFactor, "Regulation factor", factor, false));
    parameters.push_back(Make(id::kTTest, "Student T-test", tTest, true));
    parameters.push_back(Make(id::kFTest, "F-test", fTest, true));
    parameters.push_back(Make(id::kMannWhitney, "Mann-Whitney test", mannWhitney, true));
    // The title is the one stored set definitions and users know.
    parameters.push_back(Make(id::kKolmogorovSmirnov, "Kolgomorov-Smirnov test", kolmogorovSmirnov, true));
    parameters.push_back(Make(id::kParametricTTest, "Param. T-test", parametricT, true));
    parameters.push_back(Make(id::kParametricMannWhitney, "Param. MW-test", parametricMannWhitney, true));
    return parameters;
}
