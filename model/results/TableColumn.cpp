/*
 * Orders two rows for a sort of the superspot table. The comparators by value type compare one
 * member of the two keys and pass the result through a check that lets a missing key override it.
 * The display id pair reads the superspots instead and ignores the keys.
 */
#include "model/results/TableColumn.h"

#include "core/multimatch/SuperSpot.h"

namespace {

// Rows without a key come last, whatever the direction; between two rows
// with keys the value order holds.
int Ordered(const SortKey& a, const SortKey& b, int byValue)
{
    // The caller has already computed byValue, even from an absent key, whose default 0 would
    // otherwise rank as an available number.
    if (a.present && b.present)
        return byValue;
    return a.present == b.present ? 0 : (a.present ? -1 : 1);
}

// Values below 0 are "not available" and come last in both directions.
template <class T>
int CompareNumbers(T a, T b, bool descending)
{
    // Tested before the direction, or -1 would precede 5 when ascending; -1 and -3 tie, and 0
    // counts as available.
    const bool missingA = a < 0;
    const bool missingB = b < 0;
    if (missingA || missingB)
        return missingA == missingB ? 0 : (missingA ? 1 : -1);
    if (a == b)
        return 0;
    // For 7 against 3, descending gives -1 (7 first) and ascending gives 1.
    return (a > b) == descending ? -1 : 1;
}

int CompareTexts(const std::string& a, const std::string& b, bool descending)
{
    const int order = a.compare(b);
    return descending ? -order : order;
}

}  // namespace

bool TableColumn::IsPercentage() const
{
    // In a printf format "%%" prints a literal percent sign, so "%.1f%%" marks a percentage.
    return valueType == ColumnValueType::Real && format.find("%%") != std::string::npos;
}

int CompareIntegersDescending(const SuperSpot&, const SortKey& a, const SuperSpot&, const SortKey& b)
{
    return Ordered(a, b, CompareNumbers(a.integer, b.integer, true));
}

int CompareIntegersAscending(const SuperSpot&, const SortKey& a, const SuperSpot&, const SortKey& b)
{
    return Ordered(a, b, CompareNumbers(a.integer, b.integer, false));
}

int CompareRealsDescending(const SuperSpot&, const SortKey& a, const SuperSpot&, const SortKey& b)
{
    return Ordered(a, b, CompareNumbers(a.real, b.real, true));
}

int CompareRealsAscending(const SuperSpot&, const SortKey& a, const SuperSpot&, const SortKey& b)
{
    return Ordered(a, b, CompareNumbers(a.real, b.real, false));
}

int CompareTextsDescending(const SuperSpot&, const SortKey& a, const SuperSpot&, const SortKey& b)
{
    return Ordered(a, b, CompareTexts(a.text, b.text, true));
}

int CompareTextsAscending(const SuperSpot&, const SortKey& a, const SuperSpot&, const SortKey& b)
{
    return Ordered(a, b, CompareTexts(a.text, b.text, false));
}

int CompareDisplayIdsDescending(const SuperSpot& a, const SortKey&, const SuperSpot& b, const SortKey&)
{
    const int32_t idA = a.GetDisplayId();
    const int32_t idB = b.GetDisplayId();
    // Compared rather than subtracted, since the difference of two 32-bit ids can overflow.
    return idA == idB ? 0 : (idA > idB ? -1 : 1);
}

int CompareDisplayIdsAscending(const SuperSpot& a, const SortKey&, const SuperSpot& b, const SortKey&)
{
    const int32_t idA = a.GetDisplayId();
    const int32_t idB = b.GetDisplayId();
    return idA == idB ? 0 : (idA < idB ? -1 : 1);
}
