#pragma once

#include "model/metadata/MetadataAnnotation.h"
#include "model/metadata/MetadataKey.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How the metadata panel's grid lays out the annotations of one object: one
// row per key of the object's entity, ordered by key name in byte order
// (upper-case letters before lower-case ones), each row taking one grid
// line per value of a present annotation and one line otherwise. A present
// annotation without values takes one line too, so that the next key never
// lands on its line.
struct AnnotationGridLayout {
    std::vector<MetadataAnnotation> rows;  // in display order
    std::vector<int> firstLines;           // first grid line of each row

    // The number of lines a row takes.
    static int LineCount(const MetadataAnnotation& row);
    // The index of the row whose lines cover `line`, or -1 below the last
    // row (and for a negative line).
    int RowAtLine(int line) const;
    // The value shown on `line` of row `row`, or null on a line without one.
    const MetadataValue* ValueAtLine(int row, int line) const;
};

// Orders the rows by key name (bytes) and numbers their lines from 0.
AnnotationGridLayout LayOutAnnotationRows(std::vector<MetadataAnnotation> rows);

// The address the grid's "URL" cell opens: the key's prefix followed by the
// value's suffix; "http://" in front when the joined text holds no ":/".
// Only http and https addresses are opened, anything else (files, scripts)
// gives none, as does an empty text.
std::optional<std::string> AnnotationUrlToOpen(std::string_view prefix, std::string_view suffix);

// Whether an annotation value's text names an option: both trimmed at both
// ends, compared without case (ASCII).
bool EqualValueTexts(std::string_view a, std::string_view b);

// The option lines the value dialog pre-selects, ascending: with an
// annotation those whose text equals a value's (EqualValueTexts); without
// one the key's default selections.
std::vector<int> PreselectedOptions(const MetadataKey& key, const MetadataAnnotation& annotation);

// The values an option choice stores: one per chosen option index, in the
// order given, with the option's text, comment and suffix. Indices outside
// the key's options are skipped.
MetadataValueList ChosenOptionValues(const MetadataKey& key, const std::vector<int>& chosen);
