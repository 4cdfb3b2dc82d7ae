/*
 * Explains the import in a small modal dialog and runs it when Import is pressed. OnImport tests
 * the connection, fetches the hits only if that worked, and decides what to tell the user once the
 * progress display has gone. Only a completed import closes the dialog from there; after a cancel
 * or a failure it stays open for another try.
 */
#include "export/ImportIdentificationDialog.h"

#include "core/base/CoreServices.h"
#include "export/SarnoquelSession.h"
#include "export/SendPlateDialog.h"
#include "gui/MessageBox.h"
#include "gui/StatusDialogScope.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

ImportIdentificationDialog::ImportIdentificationDialog(wxWindow* parent, Experiment& experiment)
    : wxDialog(parent, wxID_ANY, "Import Identification Data from Sarnoquel"), experiment_(experiment)
{
    auto* text = new wxStaticText(this, wxID_ANY,
                                  "Import sample information for this experiment from Sarnoquel.\n\n"
                                  "If the sample is curated the protein hit annotation and the protein\n"
                                  "hit entry name will be used as annotation. Otherwise the processing\n"
                                  "status of the sample will be displayed.");
    auto* buttons = new wxStdDialogButtonSizer();
    auto* import = new wxButton(this, wxID_OK, "Import");
    import->SetDefault();
    buttons->AddButton(import);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(text, 0, wxALL, 15);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    Centre(wxBOTH);
    // Takes the place of the standard handling of wxID_OK, which would close the dialog at once.
    // Cancel has no handler here and keeps the standard one.
    Bind(wxEVT_BUTTON, &ImportIdentificationDialog::OnImport, this, wxID_OK);
}

void ImportIdentificationDialog::OnImport(wxCommandEvent&)
{
    SarnoquelSession session;
    // Declared outside the block because the results are needed after the status display has been
    // destroyed, before any message box opens.
    bool connected = false;
    bool imported = false;
    bool cancelled = false;
    int count = 0;
    {
        // The exchanges yield to this dialog while they wait for the
        // server, so that its Cancel ends them.
        StatusDialogScope status(this);
        status.ShowText("Receiving annotations from Sarnoquel");
        connected = session.TestConnection();
        if (connected)
            imported = session.ImportIdentificationHits(experiment_, count);
        // Has to be asked while the status object still exists.
        cancelled = !status.ShouldContinue();
    }
    // Checked before the other flags, since a cancelled exchange can also leave connected or
    // imported false and would then be reported as a connection problem.
    if (cancelled) {
        // The user stopped it: nothing to report, the dialog stays.
        ShowStatusText("Receiving annotations was cancelled.");
        return;
    }
    if (!connected) {
        ShowMessageBox("Unable to connect to Sarnoquel server.\n\nPlease verify connection settings.", kProductName,
                       wxOK | wxICON_INFORMATION, this);
        OpenIdentificationServerSettings();
        return;
    }
    if (!imported)
        return;
    ShowMessageBox(wxString::Format("%d spots annotated.", count), kProductName, wxOK | wxICON_INFORMATION, this);
    EndModal(wxID_OK);
}
