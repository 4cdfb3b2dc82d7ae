/*
 * Holds the window-free logic behind the annotation windows: mapping grid lines to annotations and
 * their values, building the address to open, and converting between option indexes and values.
 * LayOutAnnotationRows sorts the rows and records where each one starts; RowAtLine and ValueAtLine
 * read that layout and need rows and firstLines to stay equally long and in step.
 */
#include "model/metadata/AnnotationGrid.h"

#include "model/metadata/MetadataEntity.h"

#include <algorithm>
#include <cctype>

int AnnotationGridLayout::LineCount(const MetadataAnnotation& row)
{
    if (!row.present)
        return 1;
    // A present annotation without values still takes one line, so each row can be found in the
    // grid.
    return std::max(1, static_cast<int>(row.values.size()));
}

int AnnotationGridLayout::RowAtLine(int line) const
{
    if (line < 0)
        return -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (line >= firstLines[i] && line < firstLines[i] + LineCount(rows[i]))
            return static_cast<int>(i);
    }
    return -1;
}

const MetadataValue* AnnotationGridLayout::ValueAtLine(int row, int line) const
{
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return nullptr;
    const MetadataAnnotation& annotation = rows[static_cast<std::size_t>(row)];
    const int index = line - firstLines[static_cast<std::size_t>(row)];
    if (!annotation.present || index < 0 || index >= static_cast<int>(annotation.values.size()))
        return nullptr;
    return &annotation.values[static_cast<std::size_t>(index)];
}

AnnotationGridLayout LayOutAnnotationRows(std::vector<MetadataAnnotation> rows)
{
    // A stable sort keeps rows that compare equal in the order they came in.
    std::stable_sort(rows.begin(), rows.end(), &MetadataAnnotation::LessByName);
    AnnotationGridLayout layout;
    int line = 0;
    for (MetadataAnnotation& row : rows) {
        layout.firstLines.push_back(line);
        // Counted before the move below, which may leave the row's values empty.
        line += AnnotationGridLayout::LineCount(row);
        layout.rows.push_back(std::move(row));
    }
    return layout;
}

std::optional<std::string> AnnotationUrlToOpen(std::string_view prefix, std::string_view suffix)
{
    std::string address = std::string(prefix) + std::string(suffix);
    if (address.empty())
        return std::nullopt;
    if (address.find(":/") == std::string::npos)
        address = "http://" + address;
    std::string scheme = address.substr(0, address.find(':'));
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The scheme is compared in lower case, so "HTTPS" passes, while "file" or "ftp" gives no
    // address.
    if (scheme != "http" && scheme != "https")
        return std::nullopt;
    return address;
}

bool EqualValueTexts(std::string_view a, std::string_view b) { return LooseForm(a) == LooseForm(b); }

std::vector<int> PreselectedOptions(const MetadataKey& key, const MetadataAnnotation& annotation)
{
    std::vector<int> selected;
    const MetadataValueList& options = key.DefaultValues();
    for (std::size_t i = 0; i < options.size(); ++i) {
        bool select = false;
        // The key's defaults count only without an annotation: one that is present but has no
        // values selects nothing.
        if (!annotation.present) {
            select = options[i].state;
        } else {
            select = std::any_of(annotation.values.begin(), annotation.values.end(), [&](const MetadataValue& v) {
                return EqualValueTexts(v.GetText(), options[i].GetText());
            });
        }
        if (select)
            selected.push_back(static_cast<int>(i));
    }
    return selected;
}

MetadataValueList ChosenOptionValues(const MetadataKey& key, const std::vector<int>& chosen)
{
    MetadataValueList values;
    const MetadataValueList& options = key.DefaultValues();
    for (int index : chosen) {
        // Indexes outside the options are dropped and the order of `chosen` is kept: with 3
        // options, {2, 5, 0} gives options 2 and 0.
        if (index < 0 || index >= static_cast<int>(options.size()))
            continue;
        const MetadataValue& option = options[static_cast<std::size_t>(index)];
        values.push_back(MetadataValue{option.text, option.comment, option.urlSuffix, false});
    }
    return values;
}
