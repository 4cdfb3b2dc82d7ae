#pragma once

#include <filesystem>
#include <set>
#include <string>

class Experiment;

// What an import of superspot annotations came to.
struct AnnotationImportResult {
    enum class Outcome {
        // Every value of the file's matched records is stored.
        Imported,
        // The file cannot be opened or read.
        FileNotValid,
        // A text of the file is longer than the store takes; nothing was
        // stored. `reason` names the line, the text and the limit.
        Refused,
        // The database refused the import (told by its own dialog, so
        // `reason` is empty) or none is open (`reason` says so); nothing was
        // stored.
        NotStored,
    };
    Outcome outcome = Outcome::FileNotValid;
    // The first fields that named no superspot, each text once (imported
    // files only).
    std::set<std::string> unmatched;
    std::string reason;
};

// Imports superspot annotations from a semicolon-separated file under one
// IMP_ANNOT_CSV operation. Each line is one record: superspot (its number,
// or its name when the text holds a letter or its number is 0); key name
// (a Superspot key; "Description" when missing or empty; a missing key is
// created as Multi Line Text); value text; comment; URL suffix. Fields past
// the fifth are skipped, a line with an empty first field too. A value is
// added to the superspot's stored values of the key unless an equal one
// (text, comment and suffix) is there.
//
// All or nothing: the file is read and every text of a matched record
// checked against the store's column before anything is written; then the
// values and the keys the file needs are stored in one transaction (the
// keys' MD_KEY_CREATION operations inside the import's), and the first
// refusal of the database leaves nothing of the import, in the database and
// in memory. The superspots then read their texts again.
AnnotationImportResult ImportAnnotationsCsv(Experiment& experiment, const std::filesystem::path& path);

// The message the command shows after an import: "File not valid",
// "Imported successfully", "%d Superspots couldn't be matched.", the reason
// of a refusal; empty when the database's error dialog told the failure.
std::string AnnotationImportMessage(const AnnotationImportResult& result);
