#pragma once

class Experiment;
class wxWindow;

// "Import Superspot Metadata Values..." (cmd::kImportSuperSpotMetadataValues):
// asks for a ".csv" file ("Choose Superspot Metadata File..."), imports its
// superspot annotations into the experiment and tells the outcome in one
// message: "File not valid", "Imported successfully" or "%d Superspots
// couldn't be matched.". Nothing happens when the user cancels the file
// dialog.
void ImportSuperSpotMetadataValues(wxWindow* parent, Experiment& experiment);
