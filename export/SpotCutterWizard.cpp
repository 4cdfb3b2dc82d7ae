/*
 * Builds six chained pages and reacts to their buttons. Two buttons only pass a menu command to
 * the main window; the other three work through the wizard's own session_. The cut list import
 * leaves the plates in the session and copies their names into the grid, where they can be edited.
 * Sending reads the names back by row, so grid row i must go on meaning plate i of the session,
 * and the import has to come first for there to be plates. A successful import or send turns to
 * the next page itself, and both ways of ending queue the window's destruction.
 */
#include "export/SpotCutterWizard.h"

#include "core/gel/Gel.h"
#include "export/CMVIdServerExport.h"
#include "export/SarnoquelSession.h"
#include "export/SpotCutterBitmap.h"
#include "gui/CommandIds.h"
#include "gui/MessageBox.h"
#include "gui/StatusDialogScope.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {


// A page: its title in bold at 4/3 of the window font, then its content.
class SpotCutterWizardPage : public wxWizardPageSimple {
public:
    SpotCutterWizardPage(wxWizard* parent, const wxString& title) : wxWizardPageSimple(parent)
    {
        sizer_ = new wxBoxSizer(wxVERTICAL);
        auto* heading = new wxStaticText(this, wxID_ANY, title);
        wxFont font = heading->GetFont();
        // Multiplied before divided, since this is integer arithmetic: 9 points give 36 / 3 = 12,
        // while 4 / 3 taken first would be 1 and change nothing.
        font.SetPointSize(font.GetPointSize() * 4 / 3);
        font.SetWeight(wxFONTWEIGHT_BOLD);
        heading->SetFont(font);
        sizer_->Add(heading, 0, wxEXPAND | wxTOP | wxBOTTOM, 10);
        SetSizer(sizer_);
    }

    // The control must already have this page as its parent; the sizer only lays it out.
    void AddControl(wxWindow* control) { sizer_->Add(control, 0, wxALL, 5); }
    void AddText(const wxString& text) { AddControl(new wxStaticText(this, wxID_ANY, text)); }
    void AddButton(int id, const wxString& label) { sizer_->Add(new wxButton(this, id, label), 0); }

private:
    wxBoxSizer* sizer_;
};

}  // namespace

SpotCutterWizard::SpotCutterWizard(wxWindow* mainWindow, Selection selection)
    : mainWindow_(mainWindow), selection_(std::move(selection)), session_(std::make_unique<SarnoquelSession>())
{
    // The base class was default constructed, so the window exists only from here on. The pages
    // need it as their parent, which is why BuildPages comes later.
    Create(mainWindow, wxID_ANY, "Spot Cutter Wizard", SpotCutterWizardBitmap(), wxDefaultPosition,
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    // The gel of page 2 is the one selected now, whatever happens later.
    Gel* gel = GetSelectedGel();
    BuildPages(gel != nullptr ? gel->GetName() : std::string("Unknown"));

    // Bound once on the wizard by id: a button's event climbs from the button through its page to
    // the wizard, so the pages need no handlers.
    Bind(wxEVT_BUTTON, &SpotCutterWizard::OnLoadPickerImage, this, kLoadButton);
    Bind(wxEVT_BUTTON, &SpotCutterWizard::OnExportCutList, this, kExportButton);
    Bind(wxEVT_BUTTON, &SpotCutterWizard::OnImportCutList, this, kImportCutListButton);
    Bind(wxEVT_BUTTON, &SpotCutterWizard::OnSendPlates, this, kSendPlateButton);
    Bind(wxEVT_BUTTON, &SpotCutterWizard::OnImportAnnotations, this, kImportAnnotationsButton);
    Bind(wxEVT_WIZARD_FINISHED, &SpotCutterWizard::OnFinished, this);
    Bind(wxEVT_WIZARD_CANCEL, &SpotCutterWizard::OnCancelled, this);
}

// Defined here and not in the header, where SarnoquelSession is only declared: unique_ptr needs
// the complete type to delete it.
SpotCutterWizard::~SpotCutterWizard() = default;

void SpotCutterWizard::BuildPages(const std::string& gelName)
{
    auto* choose = new SpotCutterWizardPage(this, "Choose Spot Picker");
    const wxString pickers[] = {"Marvello Cortinel", "Genetix GelPix", "Amersham Ettan",
                                "Shimadzu Xcise",    "Genomic Solutions ProPic", "Bruker Proteineer SP"};
    // The count of 6 must match the pickers array; a larger number would read past its end.
    spotPickers_ = new wxRadioBox(choose, wxID_ANY, "Please choose a spot picker:", wxDefaultPosition,
                                  wxDefaultSize, 6, pickers, 1, wxRA_SPECIFY_COLS);
    spotPickers_->SetSelection(0);
    choose->AddControl(spotPickers_);

    auto* image = new SpotCutterWizardPage(this, "Import Spot Cutter Image");
    image->AddText("Please place the following gel on the spot cutter stage:");
    image->AddControl(new wxTextCtrl(image, wxID_ANY, wxString::FromUTF8(gelName), wxDefaultPosition,
                                     wxSize(150, -1), wxTE_READONLY));
    image->AddText("Open the 'Manual Excision Tool' in Plodrane and acquire an image.\nUse the 'Data area' tool to "
                   "define the area of the gel and then export\nthe image as tiff.");
    image->AddText("Load the tiff file:");
    image->AddButton(kLoadButton, "Load");

    auto* exportPage = new SpotCutterWizardPage(this, "Export Cut List");
    exportPage->AddText("Export the list of selected spots to the cutter.");
    exportPage->AddButton(kExportButton, "Export");

    auto* importPage = new SpotCutterWizardPage(this, "Import Cut List");
    importPage->AddText("Import the cut list from the spot cutter.");
    importPage->AddButton(kImportCutListButton, "Import");

    auto* send = new SpotCutterWizardPage(this, "Send Plate");
    plateGrid_ = new wxGrid(send, wxID_ANY);
    plateGrid_->CreateGrid(kPlateRows, 2);
    plateGrid_->SetMinSize(wxSize(350, 250));
    plateGrid_->SetRowLabelSize(0);
    plateGrid_->SetColLabelSize(plateGrid_->GetDefaultRowSize());
    plateGrid_->SetColLabelValue(0, "Plate Name");
    plateGrid_->SetColLabelValue(1, "Used");
    plateGrid_->SetColSize(0, 270);
    plateGrid_->SetColSize(1, 50);
    // The grid takes over this attribute with SetColAttr, so it is not deleted here. It makes the
    // well counts read-only and leaves only the names to edit.
    auto* usedColumn = new wxGridCellAttr();
    usedColumn->SetReadOnly(true);
    plateGrid_->SetColAttr(1, usedColumn);
    send->AddControl(plateGrid_);
    auto* typeRow = new wxBoxSizer(wxHORIZONTAL);
    typeRow->Add(new wxStaticText(send, wxID_ANY, "Plate type:"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    const wxString types[] = {"96-Wells", "384-Wells"};
    plateType_ = new wxChoice(send, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, types);
    plateType_->SetSelection(0);
    typeRow->Add(plateType_, 0, wxALL, 5);
    send->GetSizer()->Add(typeRow);
    send->AddButton(kSendPlateButton, "Send Plate");

    auto* annotations = new SpotCutterWizardPage(this, "Import Annotations From Sarnoquel");
    annotations->AddText("Import curated spots from Sarnoquel.");
    annotations->AddButton(kImportAnnotationsButton, "Import");

    // The order is relied on elsewhere: Run opens index 0, ImportCutList jumps to 4 and SendPlates
    // to 5. A page inserted here shifts those numbers.
    pages_ = {choose, image, exportPage, importPage, send, annotations};
    // Each call links a pair in both directions, so six pages take five calls, the last for i = 4.
    for (std::size_t i = 0; i + 1 < pages_.size(); ++i)
        wxWizardPageSimple::Chain(pages_[i], pages_[i + 1]);
    // Sized to hold the largest page: the plate grid of page 5 does not fit
    // a window sized for the first page, whose buttons it would cover.
    for (wxWizardPageSimple* page : pages_)
        GetPageAreaSizer()->Add(page);
}

void SpotCutterWizard::Run()
{
    // Show returns at once, unlike RunWizard, so no caller is waiting to delete the window; the
    // finish and cancel handlers do that.
    ShowPage(pages_[0]);
    Show();
}

Gel* SpotCutterWizard::GetSelectedGel() const
{
    // Calling an empty std::function would throw, so an unset callback counts as no selection.
    return selection_.selectedGel ? selection_.selectedGel() : nullptr;
}

void SpotCutterWizard::SendToMainWindow(int id)
{
    if (mainWindow_ == nullptr)
        return;
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(mainWindow_);
    // ProcessEvent runs the handler directly and returns when it is done, so the command is
    // carried out before the button's handler ends.
    mainWindow_->GetEventHandler()->ProcessEvent(command);
}

void SpotCutterWizard::SetMainStatus(const wxString& text)
{
    // The cast gives null for a null window or one that is not a frame. The status bar is checked
    // too, because SetStatusText requires one.
    if (auto* frame = wxDynamicCast(mainWindow_, wxFrame); frame != nullptr && frame->GetStatusBar() != nullptr)
        frame->SetStatusText(text);
}

void SpotCutterWizard::OnLoadPickerImage(wxCommandEvent&)
{
    SendToMainWindow(cmd::kLoadPickerImage);
}

void SpotCutterWizard::OnExportCutList(wxCommandEvent&)
{
    SendToMainWindow(cmd::kPickListToCortinel);
}

void SpotCutterWizard::OnImportCutList(wxCommandEvent&)
{
    wxFileDialog chooser(this, "Select cut list file", wxEmptyString, wxEmptyString, "Cut list file (*.xls)|*.xls",
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (chooser.ShowModal() != wxID_OK || chooser.GetPath().empty())
        return;
    ImportCutList(chooser.GetPath().utf8_string());
}

bool SpotCutterWizard::ImportCutList(const std::string& path)
{
    // Asked afresh at import time, so this is the gel selected now, which can differ from the one
    // named on page 2.
    Gel* gel = GetSelectedGel();
    if (gel == nullptr) {
        ShowMessageBox("Please select on gel!", kProductName, wxOK | wxICON_INFORMATION, this);
        return false;
    }
    std::string message;
    bool read = false;
    {
        wxBusyCursor busy;
        StatusDialogScope status(this);
        status.ShowText("Import Cut List");
        read = session_->ImportCutList(path, *gel, message);
    }
    // The message is independent of the result: a successful import can have something to report
    // too. It is shown after the block, when the busy cursor is gone.
    if (!message.empty())
        ShowMessageBox(wxString::FromUTF8(message), kProductName, wxOK | wxICON_INFORMATION, this);
    if (!read)
        return false;
    // Emptied first, because a shorter list would otherwise leave old rows behind: after five
    // plates, an import of two would still show the names in rows 2 to 4.
    plateGrid_->ClearGrid();
    const auto& plates = session_->Export().Plates();
    // Only the first 11 plates get a row. Further ones stay in the session, and SendPlates stops
    // at them because they have no name.
    for (std::size_t i = 0; i < plates.size() && i < static_cast<std::size_t>(kPlateRows); ++i) {
        const int row = static_cast<int>(i);
        plateGrid_->SetCellValue(row, 0, wxString::FromUTF8(plates[i]->name));
        plateGrid_->SetCellValue(row, 1, wxString::Format("%d", static_cast<int>(plates[i]->wells.size())));
    }
    ShowPage(pages_[4]);
    return true;
}

void SpotCutterWizard::OnSendPlates(wxCommandEvent&)
{
    SendPlates();
}

bool SpotCutterWizard::SendPlates()
{
    // Text still being typed is in the cell editor, not in the grid's table. Without saving it,
    // GetCellValue below would return the old name.
    if (plateGrid_->IsCellEditControlEnabled())
        plateGrid_->SaveEditControlValue();
    plateGrid_->DisableCellEditControl();
    CMVIdServerExport& data = session_->Export();
    bool sent = false;
    std::string message;
    {
        StatusDialogScope status(this);
        status.ShowText("Sending plates to Sarnoquel");
        for (std::size_t i = 0; i < data.Plates().size(); ++i) {
            // Plates beyond the grid's rows have no name to send.
            const wxString name =
                i < static_cast<std::size_t>(kPlateRows) ? plateGrid_->GetCellValue(static_cast<int>(i), 0) : "";
            if (name.empty()) {
                // The status scope is still open at this point, unlike at the later message box,
                // so its dialog is put away by hand first.
                status.ShowDialog(false);
                // Plates are numbered from 0 here (the send dialog's
                // message counts from 1).
                ShowMessageBox(wxString::Format("Invalid plate name for plate %d.", static_cast<int>(i)),
                               kProductName, wxOK | wxICON_INFORMATION, this);
                return false;
            }
            // Names are stored plate by plate. If plate 2 turns out to be empty, plates 0 and 1
            // already carry their new names, and the next attempt sets them again.
            data.SetPlateName(i, name.utf8_string());
        }
        // Choice 1 is the 384-well plate, 16 * 24; any other selection means 8 * 12 = 96 wells.
        const bool large = plateType_->GetSelection() == 1;
        session_->SetPlateSize(large ? 16 : 8, large ? 24 : 12);
        sent = session_->SendPlates(message);
    }
    if (!sent) {
        if (!message.empty())
            ShowMessageBox(wxString::FromUTF8(message), kProductName, wxOK | wxICON_INFORMATION, this);
        return false;
    }
    ShowPage(pages_[5]);
    return true;
}

void SpotCutterWizard::OnImportAnnotations(wxCommandEvent&)
{
    Experiment* experiment = selection_.activeExperiment ? selection_.activeExperiment() : nullptr;
    if (experiment == nullptr)
        return;
    int count = 0;
    bool imported = false;
    {
        wxBusyCursor busy;
        StatusDialogScope status(this);
        imported = session_->ImportIdentificationHits(*experiment, count);
    }
    if (imported)
        ShowMessageBox(wxString::Format("%d spots annotated.", count), kProductName, wxOK | wxICON_INFORMATION, this);
}

void SpotCutterWizard::OnFinished(wxWizardEvent& event)
{
    SetMainStatus("The wizard finished successfully.");
    event.Skip();
    // Destruction is queued rather than done here, because the wizard is still handling this
    // event, and Skip lets the handling go on after this method.
    CallAfter([this] { Destroy(); });
}

void SpotCutterWizard::OnCancelled(wxWizardEvent& event)
{
    SetMainStatus("The wizard was cancelled.");
    event.Skip();
    CallAfter([this] { Destroy(); });
}
