#pragma once

#include <filesystem>
#include <set>
#include <string>

class Experiment;

// Imports superspot annotations from a semicolon-separated file under one
// IMP_ANNOT_CSV operation. Each line is one record: superspot (its number,
// or its name when the text holds a letter or its number is 0); key name
// (a Superspot key; "Description" when missing or empty; a missing key is
// created as Multi Line Text); value text; comment; URL suffix. Fields past
// the fifth are skipped, a line with an empty first field too. A value is
// added to the superspot's stored values of the key unless an equal one
// (text, comment and suffix) is there.
//
// False when the operation cannot begin or the file cannot be opened.
// Otherwise true, with every first field that named no superspot in
// `unmatched` (each text once); the superspots then read their texts again.
bool ImportAnnotationsCsv(Experiment& experiment, const std::filesystem::path& path,
                          std::set<std::string>& unmatched);

// The message the command shows after an import: "File not valid",
// "Imported successfully" or "%d Superspots couldn't be matched.".
std::string AnnotationImportMessage(bool imported, const std::set<std::string>& unmatched);
