/*
 * Leads the user from a gel through its cut list to plates on the server. The dialog keeps the
 * chosen gel and a session whose export LoadCutList fills; the grid shows that export's plates and
 * is the source of their names when sending. The order is fixed: choosing another gel drops the
 * loaded file, loading needs a gel, and sending needs both. The text of the file field doubles as
 * the mark that a cut list was loaded successfully. Sending checks names and plate type before it
 * contacts the server, and only a successful send closes the dialog.
 */
#include "export/SendPlateDialog.h"

#include "core/base/CoreServices.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "export/GelSelectionDialog.h"
#include "export/SarnoquelSession.h"
#include "gui/CommandIds.h"
#include "gui/MessageBox.h"
#include "gui/StatusDialogScope.h"

#include <cstdio>
#include <filesystem>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/grid.h>
#include <wx/mdi.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {

wxString Utf8(const std::string& text)
{
    return wxString::FromUTF8(text);
}

// A static box sizer with a text line on top.
wxStaticBoxSizer* TextBox(wxWindow* parent, const char* title, const char* text)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, parent, title);
    box->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, text), 0, wxALL, 5);
    return box;
}

// A row of a label, a read-only text field 250 pixels wide and a button.
wxTextCtrl* AddFieldRow(wxStaticBoxSizer* box, const char* label, int buttonId, const char* button)
{
    // The controls are children of the static box, not of the dialog, as wxWidgets recommends for
    // a wxStaticBoxSizer.
    wxWindow* parent = box->GetStaticBox();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    auto* field = new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(250, -1), wxTE_READONLY);
    row->Add(field, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    row->Add(new wxButton(parent, buttonId, button), 0, wxALIGN_CENTER_VERTICAL);
    box->Add(row, 0, wxEXPAND | wxALL, 5);
    return field;
}

}  // namespace

void OpenIdentificationServerSettings()
{
    if (wxWindow* main = GetMainWindow()) {
        wxCommandEvent command(wxEVT_MENU, cmd::kIdentificationServerSetup);
        command.SetEventObject(main);
        // ProcessEvent runs the handler before it returns, unlike a posted event, so the caller
        // goes on only after the command was handled.
        main->GetEventHandler()->ProcessEvent(command);
    }
}

SendPlateDialog::SendPlateDialog(wxWindow* parent, Experiment& experiment)
    : wxDialog(parent, wxID_ANY, "Send Plate to Sarnoquel", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      experiment_(experiment), session_(std::make_unique<SarnoquelSession>())
{
    auto* gelBox = TextBox(this, "Gel", "Select the gel from which the spots were cut.");
    gelText_ = AddFieldRow(gelBox, "Gel:", kSelectGelId, "Select");

    auto* fileBox = TextBox(this, "Cut Information File",
                            "Select the file which includes information about a cut run.\n"
                            "The file must include a column for the plate, a column for the well\n"
                            "and a column for the super spot id. The header row must include the\n"
                            "following key words: 'mtp', 'well' and 'spotnum'.");
    fileText_ = AddFieldRow(fileBox, "File:", kLoadId, "Load");
    grid_ = new wxGrid(fileBox->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxSize(350, 100));
    grid_->CreateGrid(kGridRows, 2);
    // Width 0 hides the row labels.
    grid_->SetRowLabelSize(0);
    grid_->SetColLabelValue(0, "Plate Name");
    grid_->SetColLabelValue(1, "Used");
    grid_->SetColSize(0, 270);
    grid_->SetColSize(1, 50);
    auto* readOnly = new wxGridCellAttr();
    readOnly->SetReadOnly(true);
    // The grid takes over the attribute, so it is not deleted here. Only the "Used" column is
    // locked; the names in column 0 stay editable.
    grid_->SetColAttr(1, readOnly);
    fileBox->Add(grid_, 1, wxEXPAND | wxALL, 5);
    fileBox->Add(new wxStaticText(fileBox->GetStaticBox(), wxID_ANY,
                                  "The plate name can be changed by editing the field in the table."),
                 0, wxALL, 5);

    auto* sizeBox = TextBox(this, "Plate Size", "Select the plate type for this cut run.");
    auto* typeRow = new wxBoxSizer(wxHORIZONTAL);
    typeRow->Add(new wxStaticText(sizeBox->GetStaticBox(), wxID_ANY, "Plate Type:"), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    plateType_ = new wxChoice(sizeBox->GetStaticBox(), wxID_ANY);
    // OnSend goes by the position in this list: index 1 means 16x24, and anything else 8x12. A new
    // type or another order needs a change there too.
    plateType_->Append("96 Wells  (8x12)");
    plateType_->Append("384 Wells (16x24)");
    plateType_->SetSelection(0);
    typeRow->Add(plateType_, 0, wxALIGN_CENTER_VERTICAL);
    sizeBox->Add(typeRow, 0, wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kSendId, "Send"), 0, wxRIGHT, 10);
    // Needs no handler of its own: wxDialog ends the modal loop itself for wxID_CANCEL.
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(gelBox, 0, wxEXPAND | wxALL, 10);
    sizer->Add(fileBox, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    sizer->Add(sizeBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    sizer->Add(buttons, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    Centre(wxBOTH);

    // The Select and Load buttons sit inside static boxes, but command events travel up through
    // the parents and so reach the dialog.
    Bind(wxEVT_BUTTON, &SendPlateDialog::OnSelectGel, this, kSelectGelId);
    Bind(wxEVT_BUTTON, &SendPlateDialog::OnLoad, this, kLoadId);
    Bind(wxEVT_BUTTON, &SendPlateDialog::OnSend, this, kSendId);
}

// Defined here because the header only declares SarnoquelSession, and the unique_ptr needs the
// complete type to delete it.
SendPlateDialog::~SendPlateDialog() = default;

void SendPlateDialog::ClearGrid()
{
    // Empties the cells but keeps the rows and columns, so kGridRows stays valid as the bound.
    grid_->ClearGrid();
}

void SendPlateDialog::SelectGel(Gel* gel)
{
    // Choosing the same gel again keeps the loaded cut list and any edited names.
    if (gel == gel_)
        return;
    gel_ = gel;
    gelText_->ChangeValue(gel ? Utf8(gel->GetName()) : wxString());
    // The loaded rows hold positions and identifiers of the former gel. The field, the grid and
    // the export are therefore emptied together; a file name left standing would let OnSend go on
    // with an empty export.
    fileText_->ChangeValue(wxString());
    ClearGrid();
    session_->ResetExport();
}

void SendPlateDialog::OnSelectGel(wxCommandEvent&)
{
    GelSelectionDialog chooser(experiment_, gel_, this);
    if (chooser.ShowModal() == wxID_OK)
        SelectGel(chooser.GetSelectedGel());
}

void SendPlateDialog::OnLoad(wxCommandEvent&)
{
    if (gel_ == nullptr) {
        ShowMessageBox("Please select the gel first.", kProductName, wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    wxFileDialog chooser(this, "Select cut list file", wxEmptyString, wxEmptyString,
                         "Excel file (*.xls)|*.xls|Text file (*.txt)|*.txt|Files (*.*)|*.*",
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (chooser.ShowModal() != wxID_OK || chooser.GetPath().empty())
        return;
    LoadCutList(chooser.GetPath().utf8_string());
}

void SendPlateDialog::LoadCutList(const std::string& path)
{
    if (gel_ == nullptr)
        return;
    std::string message;
    bool read = false;
    {
        wxBusyCursor busy;
        StatusDialogScope status(this);
        status.ShowText("Import Cut List");
        read = session_->ImportCutList(path, *gel_, message);
    }
    // Tested apart from the result, because a successful import can carry a message as well, when
    // the gel image could not be read.
    if (!message.empty())
        ShowMessageBox(Utf8(message), kProductName, wxOK | wxICON_INFORMATION, this);
    ClearGrid();
    if (!read) {
        // The empty field makes OnSend refuse, which keeps the partly filled export of a failed
        // import from being sent.
        fileText_->ChangeValue(wxString());
        return;
    }
    const auto& plates = session_->Export().Plates();
    for (std::size_t i = 0; i < plates.size() && i < static_cast<std::size_t>(kGridRows); ++i) {
        const int row = static_cast<int>(i);
        grid_->SetCellValue(row, 0, Utf8(plates[i]->name));
        // The number of wells that the cut list fills on this plate.
        grid_->SetCellValue(row, 1, wxString::Format("%d", static_cast<int>(plates[i]->wells.size())));
    }
    fileText_->ChangeValue(Utf8(std::filesystem::path(path).filename().string()));
}

void SendPlateDialog::OnSend(wxCommandEvent&)
{
    // A name still being typed exists only in the cell's editor. It must be saved before the loop
    // below reads the cells, or the old name would be sent.
    if (grid_->IsCellEditControlEnabled())
        grid_->SaveEditControlValue();
    grid_->DisableCellEditControl();
    if (gel_ == nullptr) {
        ShowMessageBox("No gel selected.", kProductName, wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    if (fileText_->GetValue().empty()) {
        ShowMessageBox("No cut information file loaded.", kProductName, wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    CMVIdServerExport& data = session_->Export();
    for (std::size_t i = 0; i < data.Plates().size(); ++i) {
        // The grid has ten rows: a plate beyond them has no name to send.
        const wxString name =
            i < static_cast<std::size_t>(kGridRows) ? grid_->GetCellValue(static_cast<int>(i), 0) : wxString();
        if (name.empty()) {
            ShowMessageBox(wxString::Format("Invalid plate name for plate %d.", static_cast<int>(i + 1)),
                           kProductName, wxOK | wxICON_INFORMATION, this);
            return;
        }
        // Names are set one by one, so an empty name at plate 3 returns with plates 1 and 2
        // already renamed. The next attempt sets all of them from the grid again.
        data.SetPlateName(i, name.utf8_string());
    }
    int maxRow = 0;
    int maxColumn = 0;
    data.GetMaxWellPosition(maxRow, maxColumn);
    const bool large = plateType_->GetSelection() == 1;
    const int rows = large ? 16 : 8;
    const int columns = large ? 24 : 12;
    // Positions count from 0, sizes from 1. With 8 rows a largest row of 7 still fits, while 8 is
    // refused and shown as 9 in the message.
    if (maxRow >= rows || maxColumn >= columns) {
        ShowMessageBox(wxString::Format("Invalid plate type.\nLoaded plate uses at least (%dx%d) wells.", maxRow + 1,
                                        maxColumn + 1),
                       kProductName, wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    session_->SetPlateSize(rows, columns);
    enum class Outcome { NoConnection, Failed, Sent, Cancelled };
    // Stays like this when the connection test fails, as SendPlates is then not called.
    Outcome outcome = Outcome::NoConnection;
    std::string message;
    {
        // The exchange yields to this dialog while it waits for the server,
        // so that its Cancel ends it.
        StatusDialogScope status(this);
        status.ShowText("Sending plates to Sarnoquel");
        if (session_->TestConnection())
            outcome = session_->SendPlates(message) ? Outcome::Sent : Outcome::Failed;
        // Asked last so that it overrides the other outcomes: an exchange the user broke off is
        // not reported as a missing connection or a failed send.
        if (!status.ShouldContinue())
            outcome = Outcome::Cancelled;
    }
    // Runs after the status display has closed. Every case but Sent leaves the dialog open with
    // its gel, file and names for another try.
    switch (outcome) {
    case Outcome::Cancelled:
        // The user stopped it: nothing to report, the dialog stays.
        ShowStatusText("Sending the plates was cancelled.");
        break;
    case Outcome::NoConnection:
        ShowMessageBox("Unable to connect to Sarnoquel server.\n\nPlease verify connection settings.", kProductName,
                       wxOK | wxICON_INFORMATION, this);
        OpenServerSettings();
        break;
    case Outcome::Failed:
        ShowMessageBox(Utf8(message), kProductName, wxOK | wxICON_INFORMATION, this);
        break;
    case Outcome::Sent:
        ShowMessageBox("Plate successfully sent.", kProductName, wxOK | wxICON_INFORMATION, this);
        EndModal(wxID_OK);
        break;
    }
}

void SendPlateDialog::OpenServerSettings()
{
    OpenIdentificationServerSettings();
}
