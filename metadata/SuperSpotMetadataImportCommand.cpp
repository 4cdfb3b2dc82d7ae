#include "metadata/SuperSpotMetadataImportCommand.h"

#include "gui/MessageBox.h"
#include "gui/WindowHelpers.h"
#include "model/metadata/MetadataKeyImport.h"
#include "model/metadata/SuperSpotAnnotationImport.h"

#include <wx/utils.h>

void ImportSuperSpotMetadataValues(wxWindow* parent, Experiment& experiment)
{
    const std::string path = ChooseFileToOpen(GetDialogParent(parent), "Choose Superspot Metadata File...", "*.csv");
    if (path.empty())
        return;
    AnnotationImportResult result;
    {
        wxBusyCursor busy;
        result = ImportAnnotationsCsv(experiment, path);
    }
    // A refusal of the database was told by its own dialog: one failure,
    // one message, and none that blames the file.
    if (const std::string message = AnnotationImportMessage(result); !message.empty())
        ShowMessageBox(wxString::FromUTF8(message), kProductName, wxOK, parent);
    NotifyMetadataChanged();
}
