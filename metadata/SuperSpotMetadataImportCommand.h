#pragma once

class Experiment;
class wxWindow;

// "Import Superspot Metadata Values..." (cmd::kImportSuperSpotMetadataValues):
// asks for a ".csv" file ("Choose Superspot Metadata File..."), imports its
// superspot annotations into the experiment and tells the outcome in one
// message: "File not valid", "Imported successfully", "%d Superspots
// couldn't be matched." or why nothing was imported (a text too long for the
// store); a refusal of the database is the database's error dialog alone.
// Nothing happens when the user cancels the file dialog.
void ImportSuperSpotMetadataValues(wxWindow* parent, Experiment& experiment);
