#pragma once

#include <wx/dialog.h>

class Experiment;

// "Import Identification Data from Sarnoquel": fetches the identification
// results of every gel of the experiment and writes them into the
// superspots' annotations.
class ImportIdentificationDialog : public wxDialog {
public:
    ImportIdentificationDialog(wxWindow* parent, Experiment& experiment);

private:
    void OnImport(wxCommandEvent& event);

    Experiment& experiment_;
};
