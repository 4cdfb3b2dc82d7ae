/*
 * Compares and cleans value lists by the loose form of their texts, so that case and outer blanks
 * make no difference.
 */
#include "model/metadata/MetadataValue.h"

#include "model/metadata/MetadataEntity.h"

#include <algorithm>

bool MetadataValue::LessByText(const MetadataValue& a, const MetadataValue& b)
{
    return LooseForm(a.text) < LooseForm(b.text);
}

void RemoveBlankValues(MetadataValueList& values)
{
    // A blank text alone does not remove a value: ("", "faint", "") stays for its comment, while
    // (" ", "", "") goes.
    std::erase_if(values, [](const MetadataValue& v) {
        return LooseForm(v.text).empty() && LooseForm(v.comment).empty() && LooseForm(v.urlSuffix).empty();
    });
}

bool SameValueLists(const MetadataValueList& a, const MetadataValueList& b)
{
    // Copies, because blanks are removed and the order changed below; the caller's lists keep
    // both.
    MetadataValueList left = a;
    MetadataValueList right = b;
    RemoveBlankValues(left);
    RemoveBlankValues(right);
    if (left.size() != right.size())
        return false;
    std::stable_sort(left.begin(), left.end(), MetadataValue::LessByText);
    std::stable_sort(right.begin(), right.end(), MetadataValue::LessByText);
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (!EqualNamesLoosely(left[i].text, right[i].text) || !EqualNamesLoosely(left[i].comment, right[i].comment) ||
            !EqualNamesLoosely(left[i].urlSuffix, right[i].urlSuffix))
            return false;
    }
    return true;
}
