/*
 * Fills a superspot table with its columns from one constant array. Each entry pairs a column's
 * titles, printf format and default visibility with a getter, and the getter's type fixes what a
 * cell is computed from: the superspot, a gel and its spot, a group's spots, or a reference
 * group's spots beside the group's own. Registration walks the array in order, picks a pair of
 * sort comparators by value type, and then adjusts single columns by id: an ordering of their own
 * for the superspot ids and setters for the three editable texts.
 */
#include "model/results/ColumnCatalogue.h"

#include "model/results/ColumnValues.h"
#include "model/results/GroupStatistics.h"
#include "model/results/SuperSpotGridTable.h"

namespace {

// One row of the catalogue. The initialisers below are positional, so the member order has to stay
// in step with them; the two titles share a type, and swapping them would still compile.
struct CatalogueEntry {
    int id;
    const char* shortTitle;
    const char* longTitle;
    // "%ld" for integers and "%.Nf" for reals, because ColumnCellWriter formats a long or a
    // double; empty for texts, which it appends without formatting.
    const char* format;
    ColumnKind kind;
    // Has to agree with what the getter returns: ColumnCellWriter writes "N.A." in a Real column
    // whose getter yields an integer.
    ColumnValueType valueType;
    bool visible;
    ColumnGetter getter;
};

using K = ColumnKind;
using V = ColumnValueType;
namespace r = results;

// The catalogue in registration order; within each kind this is the order
// of the columns in the grid.
const CatalogueEntry kCatalogue[] = {
    {column_id::kId, "ID", "Superspot ID", "", K::SuperSpot, V::Text, true, SuperSpotTextGetter{&r::SuperSpotIdText}},
    {column_id::kEuid, "EUID", "Superspot EUID", "", K::SuperSpot, V::Text, false,
     SuperSpotTextGetter{&r::SuperSpotEuidText}},
    {column_id::kName, "Name", "Name", "", K::SuperSpot, V::Text, false, SuperSpotTextGetter{&r::SuperSpotNameText}},
    {column_id::kAnnotation, "Annotation", "Annotation", "", K::SuperSpot, V::Text, false,
     SuperSpotTextGetter{&r::SuperSpotAnnotationText}},
    {column_id::kUrl, "URL", "URL", "", K::SuperSpot, V::Text, false, SuperSpotTextGetter{&r::SuperSpotUrlText}},
    {column_id::kPi, "pI", "Isoelectric point", "%.3f", K::SuperSpot, V::Real, false,
     SuperSpotRealGetter{&r::SuperSpotMeanPi}},
    {column_id::kMw, "MW", "Molecular weight", "%.3f", K::SuperSpot, V::Real, false,
     SuperSpotRealGetter{&r::SuperSpotMeanMw}},
    {column_id::kGlobalFrequency, "Glob.Frq.", "Global frequency", "%ld", K::SuperSpot, V::Integer, false,
     SuperSpotIntegerGetter{&r::SuperSpotGlobalFrequency}},
    {column_id::kMass, "mass", "Protein mass", "%.3f", K::Spot, V::Real, false, SpotRealGetter{&r::SpotProteinMass}},
    {column_id::kSpotId, "Spot ID", "Spot ID", "%ld", K::Spot, V::Integer, false, SpotIntegerGetter{&r::SpotIdValue}},
    {column_id::kSpotEuid, "Spot EUID", "Spot EUID", "", K::Spot, V::Text, false, SpotTextGetter{&r::SpotEuidText}},
    {column_id::kEdited, "Edited", "Spot manually edited", "%ld", K::Spot, V::Integer, false,
     SpotIntegerGetter{&r::SpotEditedFlag}},
    {column_id::kPicked, "Picked", "Spot exported to picker", "%ld", K::Spot, V::Integer, false,
     SpotIntegerGetter{&r::SpotPickedFlag}},
    {column_id::kX, "X", "Spot X coordinate", "%ld", K::Spot, V::Integer, false, SpotIntegerGetter{&r::SpotXValue}},
    {column_id::kY, "Y", "Spot Y coordinate", "%ld", K::Spot, V::Integer, false, SpotIntegerGetter{&r::SpotYValue}},
    {column_id::kRadius, "R", "Spot radius", "%ld", K::Spot, V::Integer, false,
     SpotIntegerGetter{&r::SpotRadiusValue}},
    {column_id::kCircularity, "Circ", "Spot circularity", "%.3f", K::Spot, V::Real, false,
     SpotRealGetter{&r::SpotCircularity}},
    {column_id::kIntensity, "I", "Spot intensity", "%.3f", K::Spot, V::Real, true,
     SpotRealGetter{&r::SpotIntensityValue}},
    {column_id::kRegulationFactor, "Fac", "Regulation factor", "%.4f", K::Group, V::Real, true,
     ReferenceRealGetter{&r::GroupRegulationFactor}},
    {column_id::kAverage, "Avg", "Average intensity", "%.3f", K::Group, V::Real, true,
     GroupRealGetter{&r::GroupAverageIntensity}},
    {column_id::kCoefficientOfVariation, "CV", "Coefficient of variation", "%.2f%%", K::Group, V::Real, false,
     GroupRealGetter{&r::GroupCoefficientOfVariation}},
    {column_id::kGroupFrequency, "Grp.Frq.", "Frequency in the group", "%ld", K::Group, V::Integer, false,
     GroupIntegerGetter{&r::GroupFrequency}},
    {column_id::kTTest, "T", "T-test", "%.4f", K::Group, V::Real, false, ReferenceRealGetter{&r::GroupTTest}},
    {column_id::kFTest, "F", "F-test", "%.4f", K::Group, V::Real, false, ReferenceRealGetter{&r::GroupFTest}},
    {column_id::kMannWhitney, "M-Whit.", "Mann-Whitney test", "%.4f", K::Group, V::Real, false,
     ReferenceRealGetter{&r::GroupMannWhitneyTest}},
    {column_id::kKolmogorovSmirnov, "KS", "Kolmogorov-Smirnov test", "%.4f", K::Group, V::Real, false,
     ReferenceRealGetter{&r::GroupKolmogorovSmirnovTest}},
};

// Integers and reals have comparators of their own; Text and any type not listed here take the
// text ordering.
ColumnComparator DescendingFor(ColumnValueType type)
{
    switch (type) {
    case ColumnValueType::Integer:
        return &CompareIntegersDescending;
    case ColumnValueType::Real:
        return &CompareRealsDescending;
    default:
        return &CompareTextsDescending;
    }
}

// Lists the same types as DescendingFor. A type added to one switch alone would sort as text in
// the other direction.
ColumnComparator AscendingFor(ColumnValueType type)
{
    switch (type) {
    case ColumnValueType::Integer:
        return &CompareIntegersAscending;
    case ColumnValueType::Real:
        return &CompareRealsAscending;
    default:
        return &CompareTextsAscending;
    }
}

}  // namespace

void RegisterColumnCatalogue(SuperSpotGridTable& table)
{
    for (const CatalogueEntry& entry : kCatalogue) {
        // The descending comparator is passed before the ascending one; both have the same type,
        // so exchanged arguments would compile and reverse the sort.
        table.AddColumn(entry.id, entry.shortTitle, entry.longTitle, entry.format, entry.visible, entry.getter,
                        DescendingFor(entry.valueType), AscendingFor(entry.valueType), entry.kind, entry.valueType);
    }
    // Superspot ids order as numbers, not as texts ("10" after "9").
    table.SetColumnComparators(column_id::kId, &CompareDisplayIdsDescending, &CompareDisplayIdsAscending);
    // These calls name their column by id, so they follow the loop that adds it. Each setter saves
    // its new text together with the superspot's other two texts, which it passes on unchanged.
    table.SetColumnSetter(column_id::kName, &results::SuperSpotNameSetter);
    table.SetColumnSetter(column_id::kAnnotation, &results::SuperSpotAnnotationSetter);
    table.SetColumnSetter(column_id::kUrl, &results::SuperSpotUrlSetter);
}
