#pragma once

#include <string>
#include <string_view>
#include <vector>

class DatabaseManager;

// What the experiment manager shows of the database's folders and what it
// checks before a new experiment is asked for; kept apart from the dialog so
// that it can be tested without windows.

// One stored folder: its id, the id of its parent (0 the top level) and its
// name.
struct FolderEntry {
    int id = 0;
    int parentId = 0;
    std::string name;
};

// Every current folder of the database with its parent, in the engine's
// order; empty without an open database.
std::vector<FolderEntry> LoadFolderEntries(DatabaseManager& db);

// The label of each folder, in the order given: its path from the top level,
// the names joined by " / ". A parent that is not in the list ends the path
// there, and so does a loop of parents (a damaged tree must not hang the
// dialog), so every folder still gets a label.
std::vector<std::string> FolderPathLabels(const std::vector<FolderEntry>& folders);

// Why a new experiment cannot be made with this name ("Please enter a name
// for the new experiment."), or the empty text when it can.
std::string CheckNewExperimentName(std::string_view name);

// The experiment types the manager offers, in the order of its choice:
// 0 standard, 1 MFA, 2 built from other experiments.
const std::vector<std::string>& ExperimentTypeLabels();
