/*
 * Translates between a gel comparison's classes and the separators of a flat colour bar.
 * SeparatorsOfComparison builds the bar's list, ClassColoursOfSeparators reads the colours back,
 * and the three boundary functions carry single edits over to the comparison. Each of these works
 * on a copy of the boundaries and hands it back through SetSeparators once k has been checked.
 */
#include "compare/ComparisonSeparators.h"

#include "core/multimatch/GelComparison.h"

namespace {

// A separator keeps an unset colour as kUnsetColour without its no-colour
// bit.
constexpr PackedColour kStoredUnset = kUnsetColour & ~kNoColourBit;

bool IsUnset(PackedColour colour) { return colour == kUnsetColour || colour == kStoredUnset; }

}  // namespace

ColourSeparatorList SeparatorsOfComparison(const GelComparison& comparison, int barWidth)
{
    const std::vector<int32_t>& colours = comparison.ClassColours();
    // Class colours are packed the same way as bar colours; -1 (none) is
    // the bar's unset colour.
    const auto colourOf = [&](std::size_t i) {
        // Classes beyond the end of the colour list show as unset.
        return i < colours.size() ? static_cast<PackedColour>(colours[i]) : kUnsetColour;
    };
    const std::vector<double>& ratios = comparison.Separators();
    ColourSeparatorList separators;
    separators.push_back(std::make_unique<ColourSeparator>(0, kUnsetColour, colourOf(0)));
    for (std::size_t i = 0; i < ratios.size(); ++i) {
        const PackedColour previous = separators.back()->colourAbove;
        // The colour is read back from a stored separator and may have lost its no-colour bit, so
        // the full kUnsetColour is restored before it is passed on.
        const PackedColour below = IsUnset(previous) ? kUnsetColour : previous;
        separators.push_back(
            std::make_unique<ColourSeparator>(comparison.GetScaleStep(ratios[i], barWidth), below, colourOf(i + 1)));
    }
    // Two boundaries give four separators and three classes; the last one takes colour 2 below.
    separators.push_back(std::make_unique<ColourSeparator>(barWidth, colourOf(ratios.size()), kUnsetColour));
    return separators;
}

std::vector<int32_t> ClassColoursOfSeparators(const ColourSeparatorList& separators)
{
    std::vector<int32_t> colours;
    for (const PackedColour colour : CollectSegmentColours(separators))
        colours.push_back(IsUnset(colour) ? -1 : static_cast<int32_t>(colour));
    return colours;
}

bool InsertComparisonBoundary(GelComparison& comparison, const ColourSeparatorList& separators, int k,
                              int barWidth)
{
    std::vector<double> ratios = comparison.Separators();
    // The list must already hold the new separator. Here k - 1 may equal the number of boundaries,
    // which appends: with two boundaries, k = 3 adds a third at the end.
    if (k < 1 || k - 1 > static_cast<int>(ratios.size()) || static_cast<std::size_t>(k) >= separators.size())
        return false;
    const double value = comparison.GetScaleValue(separators[static_cast<std::size_t>(k)]->position, barWidth);
    ratios.insert(ratios.begin() + (k - 1), value);
    comparison.SetSeparators(std::move(ratios));
    return true;
}

bool MoveComparisonBoundary(GelComparison& comparison, const ColourSeparatorList& separators, int k, int barWidth)
{
    std::vector<double> ratios = comparison.Separators();
    // Unlike an insertion, k - 1 must name an existing boundary: with two boundaries, k is 1 or 2.
    if (k < 1 || k - 1 >= static_cast<int>(ratios.size()) || static_cast<std::size_t>(k) >= separators.size())
        return false;
    ratios[static_cast<std::size_t>(k - 1)] =
        comparison.GetScaleValue(separators[static_cast<std::size_t>(k)]->position, barWidth);
    comparison.SetSeparators(std::move(ratios));
    return true;
}

bool RemoveComparisonBoundary(GelComparison& comparison, int k)
{
    std::vector<double> ratios = comparison.Separators();
    if (k < 1 || k - 1 >= static_cast<int>(ratios.size()))
        return false;
    ratios.erase(ratios.begin() + (k - 1));
    comparison.SetSeparators(std::move(ratios));
    return true;
}
