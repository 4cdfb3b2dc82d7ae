#pragma once

#include <string>

class Experiment;

// Writes the experiment's superspot results table with every column shown
// to `path`, in the form the extension chooses (see ExportGridTable). The
// table compares the experiment's gels; when its comparison holds none yet,
// every gel of every group, in group order, for the time of the export.
// False when the file could not be written (the user was told).
bool ExportExperimentResultsTable(Experiment& experiment, const std::string& path);

// Fills the batch interpreter's EXPORT entry with the export above; the
// program calls it once at start-up.
void InstallResultsBatchRoutines();
