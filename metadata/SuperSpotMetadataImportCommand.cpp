#include "metadata/SuperSpotMetadataImportCommand.h"

#include "gui/MessageBox.h"
#include "model/metadata/MetadataKeyImport.h"
#include "model/metadata/SuperSpotAnnotationImport.h"

#include <wx/filedlg.h>
#include <wx/utils.h>

void ImportSuperSpotMetadataValues(wxWindow* parent, Experiment& experiment)
{
    wxFileDialog dialog(GetDialogParent(parent), wxASCII_STR("Choose Superspot Metadata File..."), wxEmptyString,
                        wxEmptyString, wxASCII_STR("*.csv"), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    std::set<std::string> unmatched;
    bool imported = false;
    {
        wxBusyCursor busy;
        imported = ImportAnnotationsCsv(experiment, dialog.GetPath().utf8_string(), unmatched);
    }
    ShowMessageBox(wxString::FromUTF8(AnnotationImportMessage(imported, unmatched)), kProductName, wxOK, parent);
    NotifyMetadataChanged();
}
