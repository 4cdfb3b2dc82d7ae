/*
 * Runs the "Spot Picker" page: it loads a picker image for a scanner gel, shows the match of the
 * two, and carries out the pick-list commands. RunPickerCommand is the entry point that sends a
 * command id to its handler. The panel holds a picker image and a view that reads it, which are
 * created together and dropped view first. Exports share one path: PrepareJob gathers picker
 * state, settings and spots, the user is asked what is still open, and a writer fills an output
 * file that is then committed. The experiment window learns of an opened or closed page through
 * menu events.
 */
#include "export/PickerImagePanel.h"

#include "compare/PairMatchWindow.h"
#include "core/base/OutputFile.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/journal/OperationCodes.h"
#include "core/journal/OperationScope.h"
#include "core/match/MatchVector.h"
#include "core/match/WarpedPairMatch.h"
#include "core/multimatch/MatchWindowMultiMatch.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"
#include "export/BrukerSpotList.h"
#include "export/ExcelConnection.h"
#include "export/ExportSpotListDialog.h"
#include "export/PickListWriters.h"
#include "export/PickerImage.h"
#include "gui/CommandIds.h"
#include "viewer/GelGrid.h"
#include "viewer/GelView.h"
#include "export/ProteinScapeClient.h"
#include "gui/MessageBox.h"
#include "gui/StatusDialogScope.h"
#include "gui/WindowHelpers.h"

#include <filesystem>
#include <optional>

#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/utils.h>

namespace {

// The commands that tell the experiment window its "Spot Picker" page
// changed (shown, closed).
constexpr int kPickerPageChanged = 1007;
constexpr int kPickerPageClosed = 1008;

constexpr const char* kCsvFilter = "CSV (Comma delimited)|*.csv";
constexpr const char* kSaveTitle = "Save pick list...";

// One chooser shared by all panels. While it is empty, the panel shows its file dialogs; a
// function-local static is built on first use.
PickerImagePanel::PathChooser& InstalledPathChooser()
{
    static PickerImagePanel::PathChooser chooser;
    return chooser;
}

void TellProteinScape(const std::string& text, bool error)
{
    ShowMessageBox(wxString::FromUTF8(text), kProductName, wxOK | (error ? wxICON_ERROR : wxICON_INFORMATION));
}

}  // namespace

std::string CannotOpenPickListMessage(const std::string& path, const std::string& reason)
{
    const std::string message = "Cannot open the file+'" + path + "'!";
    // The reason goes on a second line in brackets and is left out when there is none.
    return reason.empty() ? message : message + "\n(" + reason + ")";
}

std::string CannotWritePickListMessage(const std::string& path, const std::string& reason)
{
    return "Cannot write the file '" + path + "'!\n(" + reason + ")";
}

PickerImagePanel::PickerImagePanel(wxWindow* parent, wxWindowID id, wxWindow* experimentWindow)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER | wxTAB_TRAVERSAL, "panel"),
      experimentWindow_(experimentWindow)
{
    Hide();
    SetSizer(new wxBoxSizer(wxVERTICAL));
    // Skip passes the size event on, so other handlers still get it.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        Layout();
        event.Skip();
    });
    // The view's "remove" command bubbles up to this parent window. Null stands for the whole
    // page, so the picker image is closed with it.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ClosePickerImage(nullptr); }, PairMatchWindow::kRemoveFromView);
}

PickerImagePanel::~PickerImagePanel()
{
    // The view reads the picker gel: it goes first.
    if (view_ != nullptr) {
        delete view_;
        view_ = nullptr;
    }
    picker_.reset();
}

// The result means different things: for the four picker image commands true says only that the
// command was recognised, even if the user cancelled or the load failed, whereas for a pick list
// it is the result of the export. Redo and transform work on the image already loaded, so they are
// handled before the test for a missing gel.
bool PickerImagePanel::RunPickerCommand(int id, Gel* gel)
{
    if (id == kRedoMatching) {
        RedoPickerMatching();
        return true;
    }
    if (id == kTransformSpots) {
        TransformSpotsToPickerImage();
        return true;
    }
    if (gel == nullptr)
        return false;
    if (id == kLoadPickerImage) {
        LoadPickerImageFromFile(*gel);
        return true;
    }
    if (id == kAcquirePickerImage) {
        AcquireBrukerPickerImage(*gel);
        return true;
    }
    if (id < kFirstPickList || id > kLastPickList)
        return false;
    Experiment* experiment = gel->GetExperiment();
    // Asked once for all eight exports, before any dialog opens or any spot is marked.
    if (experiment == nullptr || !CheckOperationAllowed(*experiment, OperationCode::PICK_SPOTS))
        return false;
    switch (id) {
    case cmd::kPickListToExcel: return WriteExcelPickList(*gel);
    case cmd::kPickListToCortinel: return WriteCortinelPickList(*gel);
    case cmd::kPickListToGelPix: return WriteGelPixPickList(*gel);
    case cmd::kPickListToEttan: return WriteEttanPickList(*gel);
    case cmd::kPickListToProteinScape: return SendToProteinScape(*gel);
    case cmd::kPickListToProteineer: return ExportToProteineer(*gel);
    case cmd::kPickListToXcise: return WriteXcisePickList(*gel);
    case cmd::kPickListToProPic: return WriteProPicPickList(*gel);
    default: return false;
    }
}

// ---- Picker image ---------------------------------------------------------------

void PickerImagePanel::LoadPickerImageFromFile(Gel& gel)
{
    const char* const title = "Select picker image file";
    const char* const filter =
        "Linear image files (*.tif,*.jpg,*.png)|*.tif;*.jpg;*.png|FLA-series scanner files "
        "(*.inf,*.pcb)|*.inf;*.pcb|Typhoon-series scanner files (*.tsr,*.gel)|*.gel;*.tsr|Files "
        "(*.*)|*.*";
    std::string path;
    // The installed chooser stands in for the dialog and gets the same title and filter; an empty
    // path from it counts as cancelling.
    if (InstalledPathChooser()) {
        path = InstalledPathChooser()(title, "", filter);
    } else {
        wxFileDialog dialog(GetDialogParent(this), title, "", "", filter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() != wxID_OK)
            return;
        path = dialog.GetPath().utf8_string();
    }
    if (path.empty())
        return;
    wxBusyCursor busy;
    // Spans the whole load, because its steps set progress texts and ask in between whether to go
    // on.
    StatusDialogScope scope(this);
    SetProgressText("Load and match picker image");
    LoadAndMatchPickerImage(&gel, path, "");
}

void PickerImagePanel::AcquireBrukerPickerImage(Gel& gel)
{
    const ProteinScapeLogin login = ReadProteinScapeLogin();
    std::string path;
    std::string reference;
    // Path and reference are filled in by the call. When it returns false nothing is loaded, and a
    // picker image already shown stays.
    if (ConnectProteinScapeImageTool(path, reference, true, login.database, login.user, login.password,
                                     login.automatic, TellProteinScape))
        LoadAndMatchPickerImage(&gel, path, reference);
}

bool PickerImagePanel::LoadAndMatchPickerImage(Gel* gel, const std::string& path, const std::string& reference)
{
    // A command may come from the picker gel itself or without a gel. Both then mean the scanner
    // gel of the image already shown, so a reload replaces that image instead of treating the
    // picker gel as a scanner gel. Without an image, a null gel ends here.
    Gel* scanner = gel;
    if (picker_ && (gel == nullptr || gel == &picker_->PickerGel()))
        scanner = &picker_->ScannerGel();
    if (scanner == nullptr || scanner->GetExperiment() == nullptr)
        return false;
    // The new image is completed before the old one is touched, so a failed or cancelled load
    // leaves the present page as it was. For a moment the matrix may hold the matches of two
    // picker gels.
    std::unique_ptr<PickerImage> loaded = PickerImage::LoadAndMatch(*scanner, path, reference);
    if (!loaded)
        return false;

    // Closing by the scanner gel drops the whole page; the picker gel would only clear the pairs
    // and leave the old view standing.
    if (picker_)
        ClosePickerImage(&picker_->ScannerGel());
    picker_ = std::move(loaded);
    // LoadAndMatch succeeds only after it has got a match, and closing the old image removed the
    // matches of the old picker gel alone.
    PairMatch* match = picker_->FindMatch();
    view_ = new PairMatchWindow(this, *scanner->GetExperiment(), nullptr, *match);
    GetSizer()->Add(view_, 1, wxEXPAND | wxALL, 2);

    // The picker spots carry the scanner spots' superspot ids, so that the
    // picker image's labels name the same superspots.
    MatchWindowMultiMatch& pairs = view_->GetMultiMatch();
    // The superspot list read below is loaded on demand.
    pairs.EnsureLoaded();
    Gel& pickerGel = picker_->PickerGel();
    for (SuperSpot* superSpot : pairs.SuperSpots()) {
        const Spot* onScanner = superSpot->GetSpotOnGel(scanner);
        Spot* onPicker = superSpot->GetSpotOnGel(&pickerGel);
        // If a pair's scanner spot belongs to superspot 17, its picker spot gets the link 17 too.
        // Pairs with a spot on one gel only are left alone.
        if (onScanner != nullptr && onPicker != nullptr)
            onPicker->SetSuperSpotIdLink(onScanner->GetSuperSpotId());
    }
    // The page opens with the view of the gel the picker image was loaded
    // for marked: that gel is the page's selected gel, which the pick-list
    // commands (and the spot cutter wizard's Export) work on. With both views
    // unmarked the page would have no selected gel at all.
    GelGrid& sideBySide = view_->GetSideBySide();
    for (int i = 0; i < sideBySide.GetCount(); ++i) {
        if (GelView* shown = sideBySide.GetView(i); shown != nullptr && shown->GetGel() == scanner)
            sideBySide.SetItemSelected(*shown, true);
    }
    Layout();
    if (view_->GetPageCount() > 0)
        view_->SetSelection(0);
    // Sent when the view, its marked gel and its first page are in place, since the experiment
    // window's handler runs during this call.
    SendToExperimentWindow(kPickerPageChanged);
    view_->Show();
    return true;
}

void PickerImagePanel::RedoPickerMatching()
{
    // All three are needed: the view to refresh, the image, and a match that is still in the
    // matrix.
    if (view_ == nullptr || !picker_ || picker_->FindMatch() == nullptr)
        return;
    {
        // The inner block closes the status dialog before the view is refreshed.
        StatusDialogScope scope(this);
        SetProgressText("Redo matching");
        picker_->RedoMatching();
    }
    // What the view has loaded dates from before the recomputation. Unloading both parts makes it
    // take the new pairs; a refresh alone would redraw the old ones.
    view_->GetMultiMatch().Unload();
    view_->GetMatch().Unload();
    view_->Refresh();
}

void PickerImagePanel::TransformSpotsToPickerImage()
{
    if (view_ == nullptr || !picker_ || !picker_->TransformSpotsToPickerImage())
        return;
    // The transform replaced the picker gel's spots, so data the view loaded earlier must not be
    // used any more.
    view_->GetMultiMatch().Unload();
    view_->GetMatch().Unload();
    view_->Refresh();
}

// The gel decides how much goes. Null or the scanner gel closes the page, the picker gel keeps the
// page open but loses its pairs and match vectors, and any other gel changes nothing.
void PickerImagePanel::ClosePickerImage(Gel* gel)
{
    if (view_ == nullptr || !picker_)
        return;
    if (gel == nullptr || gel == &picker_->ScannerGel()) {
        DropView();
        // Sent after the drop, so a handler that asks for the picker state already gets the empty
        // one.
        SendToExperimentWindow(kPickerPageClosed);
        return;
    }
    if (gel == &picker_->PickerGel()) {
        view_->GetMultiMatch().RemoveGel(gel);
        view_->GetMatch().Vectors().Reset(0);
    }
}

void PickerImagePanel::DropView()
{
    // The sizer lets go of the view first; then the view is deleted ahead of the picker gel it
    // reads. Both members end up null, which is how the rest of the class recognises that no image
    // is shown.
    GetSizer()->Detach(view_);
    delete view_;
    view_ = nullptr;
    picker_.reset();
    Layout();
}

void PickerImagePanel::SendToExperimentWindow(int id)
{
    if (experimentWindow_ == nullptr)
        return;
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(this);
    // ProcessEvent calls the handler directly, so the experiment window has reacted by the time
    // this returns.
    experimentWindow_->GetEventHandler()->ProcessEvent(event);
}

PickerState PickerImagePanel::GetPickerState() const
{
    PickerState state;
    // The pointers are borrowed from the view and the picker image and hold only until the page is
    // dropped. Without an image the defaults remain: no gels and scale 1.
    if (view_ != nullptr && picker_) {
        state.scannerGel = &picker_->ScannerGel();
        state.pickerGel = &picker_->PickerGel();
        state.pickerMultiMatch = &view_->GetMultiMatch();
        state.pickerScale = picker_->Scale();
    }
    return state;
}

PickerImagePanel::PathChooser PickerImagePanel::SetPathChooser(PathChooser chooser)
{
    // The former chooser is handed back so that the caller can reinstall it later; installing an
    // empty one brings the file dialogs back.
    PathChooser previous = std::move(InstalledPathChooser());
    InstalledPathChooser() = std::move(chooser);
    return previous;
}

double PickerImagePanel::GetPickerScale() const
{
    return picker_ ? picker_->Scale() : 1.0;
}

// ---- Pick lists -------------------------------------------------------------------

bool PickerImagePanel::PrepareJob(Gel& gel, PickListJob& job)
{
    // Fills the job in an order that matters: the picker state comes before the spots, because
    // SpotSource uses it to choose between scanner gel and command gel.
    job.commandGel = &gel;
    job.picker = GetPickerState();
    // Brings a border worked out from the settings. With a picker image, the border measured
    // during preparation replaces it below.
    if (Experiment* experiment = gel.GetExperiment())
        job.cutter = ReadCutterSettings(*experiment);
    if (job.picker.HasPickerImage()) {
        job.picker.pickerMultiMatch->EnsureLoaded();
        // Where the prepared picker image really lies (see PickerImage).
        job.cutter.border = picker_->Border();
    }
    std::optional<std::vector<Spot*>> spots = CollectPickSpots(job.SpotSource(), [this] {
        return ShowMessageBox(kPickAllQuestion, "Warning", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) == wxYES;
    });
    // No value means the user declined to take all spots. An empty list is a valid answer, and the
    // export goes on with it.
    if (!spots)
        return false;
    job.spots = std::move(*spots);
    return true;
}

std::string PickerImagePanel::AskPickListPath(Gel& gel, const std::string& extension, const std::string& filter)
{
    // With a picker image shown, the suggested file name comes from the picker gel, even if the
    // command ran for another gel.
    Gel& named = view_ != nullptr && picker_ ? picker_->PickerGel() : gel;
    const std::string name = named.GetName() + extension;
    std::string path;
    if (InstalledPathChooser()) {
        path = InstalledPathChooser()(kSaveTitle, name, filter);
    } else {
        wxFileDialog dialog(GetDialogParent(this), kSaveTitle, "", wxString::FromUTF8(name),
                            wxString::FromUTF8(filter), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dialog.ShowModal() != wxID_OK)
            return {};
        path = dialog.GetPath().utf8_string();
    }
    // Added only where there is no extension at all: "list" becomes "list.csv", while "list.txt"
    // and "gel.v2" stay as typed.
    if (!path.empty() && std::filesystem::path(path).extension().empty())
        path += extension;
    return path;
}

namespace {

// Whether the pick-list file could be opened for writing (under a temporary
// name beside it); tells why not.
bool OpenPickListFile(const OutputFile& out, wxWindow* parent)
{
    if (out.IsOpen())
        return true;
    ShowMessageBox(wxString::FromUTF8(CannotOpenPickListMessage(out.Path(), out.Error())), kProductName,
                   wxOK | wxICON_ERROR, parent);
    return false;
}

// Puts the written file under its name; a failed write (a full disk) is told
// and leaves nothing there.
bool CommitPickListFile(OutputFile& out, wxWindow* parent)
{
    if (out.Commit())
        return true;
    ShowMessageBox(wxString::FromUTF8(CannotWritePickListMessage(out.Path(), out.Error())), kProductName,
                   wxOK | wxICON_ERROR, parent);
    return false;
}

}  // namespace

bool PickerImagePanel::WriteCortinelPickList(Gel& gel)
{
    // Spots, then path, then file: the writer is what marks spots as picked, so cancelling at an
    // earlier question marks none.
    PickListJob job;
    if (!PrepareJob(gel, job))
        return false;
    const std::string path = AskPickListPath(gel, ".csv", kCsvFilter);
    if (path.empty())
        return false;
    OutputFile out(path);
    if (!OpenPickListFile(out, this))
        return false;
    wxBusyCursor busy;
    // Rows written before a picked mark that could not be stored stay.
    const bool complete = ::WriteCortinelPickList(out.Stream(), job);
    // Commit stands first on purpose. With the operands swapped, an incomplete list would skip the
    // commit and the rows already written would be lost.
    return CommitPickListFile(out, this) && complete;
}

bool PickerImagePanel::WriteGelPixPickList(Gel& gel)
{
    PickListJob job;
    if (!PrepareJob(gel, job))
        return false;
    // The columns are chosen before the path, and cancelling either one ends the export before a
    // file is opened.
    ExportSpotListDialog fields(this, gel.GetName(), false);
    if (fields.ShowModal() != wxID_OK)
        return false;
    const PickFieldChoice choice = fields.Choice();
    const std::string path = AskPickListPath(gel, ".csv", kCsvFilter);
    if (path.empty())
        return false;
    OutputFile out(path);
    if (!OpenPickListFile(out, this))
        return false;
    wxBusyCursor busy;
    const bool complete = ::WriteGelPixPickList(out.Stream(), job, choice);
    return CommitPickListFile(out, this) && complete;
}

bool PickerImagePanel::WriteEttanPickList(Gel& gel)
{
    // Checked before the spots are collected, so nobody answers questions for a list the markers
    // rule out. Ready goes straight on; Swapped goes on only after a yes.
    switch (CheckEttanMarkers(gel)) {
    case EttanMarkers::OnlyOne:
        ShowMessageBox("Only one ETTAN reference marker defined.\nETTAN needs two markers.", kProductName,
                       wxOK | wxICON_WARNING, this);
        return false;
    case EttanMarkers::None:
        ShowMessageBox("No ETTAN reference marker defined.\nETTAN needs two markers.", kProductName,
                       wxOK | wxICON_WARNING, this);
        return false;
    case EttanMarkers::Swapped:
        if (ShowMessageBox("The x-coordinate of the IR1 ETTAN reference marker is larger than the x-coordinate of "
                           "IR2.\nDo you want to proceed?",
                           kProductName, wxYES_NO | wxICON_QUESTION, this) != wxYES)
            return false;
        break;
    case EttanMarkers::Ready: break;
    }
    PickListJob job;
    if (!PrepareJob(gel, job))
        return false;
    const std::string path = AskPickListPath(gel, ".txt", "TXT (Ettan Picklist)|*.txt");
    if (path.empty())
        return false;
    OutputFile out(path);
    if (!OpenPickListFile(out, this))
        return false;
    wxBusyCursor busy;
    ::WriteEttanPickList(out.Stream(), job);
    // This writer marks nothing and returns no result, so the commit alone decides.
    return CommitPickListFile(out, this);
}

// Serves both Xcise and ProPic; the two commands differ only in the filter text of the save
// dialog.
bool PickerImagePanel::WriteTdsPickList(Gel& gel, const std::string& filter)
{
    PickListJob job;
    if (!PrepareJob(gel, job))
        return false;
    const std::string path = AskPickListPath(gel, ".tds", filter);
    if (path.empty())
        return false;
    OutputFile out(path);
    if (!OpenPickListFile(out, this))
        return false;
    wxBusyCursor busy;
    ::WriteTdsPickList(out.Stream(), job);
    return CommitPickListFile(out, this);
}

bool PickerImagePanel::WriteXcisePickList(Gel& gel)
{
    return WriteTdsPickList(gel, "TDS (Shimadzu Picklist)|*.tds");
}

bool PickerImagePanel::WriteProPicPickList(Gel& gel)
{
    return WriteTdsPickList(gel, "TDS (ProPic Picklist)|*.tds");
}

bool PickerImagePanel::WriteExcelPickList(Gel& gel)
{
    PickListJob job;
    if (!PrepareJob(gel, job))
        return false;
    ExportSpotListDialog fields(this, gel.GetName(), true);
    if (fields.ShowModal() != wxID_OK)
        return false;
    const PickFieldChoice choice = fields.Choice();
    const std::string path = AskPickListPath(gel, ".xlsx", "Excel workbook (*.xlsx)|*.xlsx");
    if (path.empty())
        return false;
    bool written = false;
    std::string error;
    {
        wxBusyCursor busy;
        ExcelConnection excel(path);
        // State 0 means that the workbook could not be opened, so nothing has been marked yet.
        if (excel.GetState() == 0) {
            ShowMessageBox(wxString::FromUTF8(CannotOpenPickListMessage(path, excel.Error())), kProductName,
                           wxOK | wxICON_ERROR, this);
            return false;
        }
        ::WriteExcelPickList(excel, job, choice);
        // Success is known only after closing. The error text is copied because the connection
        // ends with this block, as does the busy cursor, before the message appears.
        written = excel.Close();
        error = excel.Error();
    }
    if (!written) {
        ShowMessageBox(wxString::FromUTF8(CannotOpenPickListMessage(path, error)), kProductName, wxOK | wxICON_ERROR,
                       this);
        return false;
    }
    // An absolute path does not depend on the working directory of the program that opens it. The
    // export counts as done whether or not the workbook opens.
    OpenGeneratedFile(std::filesystem::absolute(path));
    return true;
}

bool PickerImagePanel::SendToProteinScape(Gel& gel)
{
    const ProteinScapeLogin login = ReadProteinScapeLogin();
    // Tested first, so without a database name no temporary file is made and no spot is asked for
    // or marked.
    if (login.database.empty()) {
        ShowMessageBox("No ProteinScape database name! Please go to 'Options' to set a name", kProductName,
                       wxOK | wxICON_WARNING, this);
        return false;
    }
    // Declared ahead of the output file and therefore destroyed after it. It has to live until the
    // send at the end, which works with its path.
    BrukerTemporaryFile file;
    // Optional because the output file is created only once the temporary file exists. The error
    // text therefore has a reason to add only when this second step fails.
    std::optional<OutputFile> out;
    if (file.IsOpen())
        out.emplace(file.Path().string());
    if (!out || !out->IsOpen()) {
        const std::string reason = out ? "\n(" + out->Error() + ")" : std::string();
        ShowMessageBox("Cannot open temporary file '" + wxString::FromUTF8(file.Path().string()) + "'!" +
                           wxString::FromUTF8(reason),
                       kProductName, wxOK | wxICON_WARNING, this);
        return false;
    }
    PickListJob job;
    if (!PrepareJob(gel, job))
        return false;
    wxBusyCursor busy;
    WriteBrukerSpotList(out->Stream(), job, BrukerDateText());
    // A list cut short is not sent.
    if (!CommitPickListFile(*out, this))
        return false;
    // A gel without a stored picker image path sends an empty reference.
    const std::string reference = gel.PickerImagePath().value_or("");
    return SendSpotListToProteinScape(gel.Info().SourcePath(), reference, file.Path().string(), login.database,
                                      login.user, login.password, TellProteinScape);
}

bool PickerImagePanel::ExportToProteineer(Gel& gel)
{
    PickListJob job;
    if (!PrepareJob(gel, job))
        return false;
    const std::filesystem::path folder = ProteineerExportFolder();
    std::error_code error;
    // The error_code form reports an unreadable folder as "not a directory" instead of throwing,
    // so the user gets the message below.
    if (!std::filesystem::is_directory(folder, error)) {
        ShowMessageBox("Bruker export directory does not exist.", kProductName, wxOK | wxICON_ERROR, this);
        return false;
    }
    // The name and folder are fixed and no path is asked for, so each export replaces the list of
    // the one before.
    const std::filesystem::path list = folder / "spotlist2.xml";
    OutputFile out(list.string());
    if (!out.IsOpen()) {
        ShowMessageBox("Cannot open the file!\n(" + wxString::FromUTF8(out.Error()) + ")", kProductName,
                       wxOK | wxICON_ERROR, this);
        return false;
    }
    wxBusyCursor busy;
    WriteBrukerSpotList(out.Stream(), job, BrukerDateText());
    // The picker would read a list cut short: nothing is left, and the
    // workbook is not opened.
    if (!CommitPickListFile(out, this))
        return false;
    const std::filesystem::path workbook = folder / "spotlist2.xls";
    if (!std::filesystem::exists(workbook, error)) {
        ShowMessageBox("Excel file for Bruker picker access is missing.", kProductName, wxOK | wxICON_ERROR, this);
        // The list itself is already in place, so the export counts as successful; only opening
        // the workbook is left out. The same holds when Excel fails to start below.
        return true;
    }
    if (!OpenGeneratedFile(std::filesystem::absolute(workbook)))
        ShowMessageBox("Error starting Microsoft Excel.", kProductName, wxOK | wxICON_ERROR, this);
    return true;
}
