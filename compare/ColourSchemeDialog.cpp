/*
 * Connects a colour picker, a gradient bar and a list of scheme files to the colour table that
 * image views draw with. A pick goes from the picker to the bar, the bar reports its edit through
 * the listener methods, and RebuildColourTable refills the working table and redraws the views.
 * Schemes read from files reach the bar through ShowScheme and count as unmodified afterwards. The
 * committed table changes later, through CommitColourTable, when a scheme becomes the default or
 * LoadSchemeFile is called. The choice entries and schemePaths_ run in parallel, and currentEntry_
 * and previousEntry_ index both.
 */
#include "compare/ColourSchemeDialog.h"

#include "compare/ColourBarCtrl.h"
#include "compare/ColourPickerPanel.h"
#include "core/base/ConfigStore.h"
#include "core/image/ColourSchemeFile.h"
#include "core/image/ColourTables.h"
#include "gui/MessageBox.h"
#include "viewer/ImageView.h"
#include "viewer/ViewSet.h"

#include <cmath>
#include <filesystem>

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/utils.h>

namespace {

// Set by ShowShared alone; a dialog constructed directly is not returned by Shared().
ColourSchemeDialog* sharedDialog = nullptr;

constexpr const char* kSchemeFilter = "Tessarune Color Scheme (*.tqc)|*.tqc";

// `reason`, when there is one, stands on a line of its own.
void TellNotOpened(wxWindow* parent, const std::string& path, const std::string& reason = {})
{
    const std::string message = "File '" + path + "' could not be opened!";
    ShowMessageBox(wxString::FromUTF8(reason.empty() ? message : message + "\n(" + reason + ")"), kProductName, wxOK,
                   parent);
}

// Halves go up: 2.5 gives 3 and -2.5 gives -2.
int Round(double v)
{
    return static_cast<int>(std::floor(v + 0.5));
}

}  // namespace

ColourSchemeDialog::ColourSchemeDialog(wxWindow* parent, ImageView* view)
    : wxDialog(parent, wxID_ANY, "Color Scheme", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      view_(view)
{
    // The cast cuts off the fraction, so the .5 rounds to the nearest pixel and 6 pixels remain
    // beyond the table's own width: a quotient of 50.25 gives 56.
    const int barWidth = static_cast<int>(kColourTableLevels / scale_ + 6.5);
    picker_ = new ColourPickerPanel(this, wxDefaultPosition, wxSize(300, 100));
    bar_ = new ColourBarCtrl(this, wxDefaultPosition, wxSize(barWidth, 100));
    bar_->SetMinSize(wxSize(barWidth, 100));
    picker_->SetMinSize(wxSize(300, 100));

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(picker_, 0, wxALIGN_CENTER | wxALL, 2);
    top->Add(bar_, 0, wxALIGN_CENTER | wxALL, 2);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    auto* toggle = new wxBitmapButton(this, kToggle, wxArtProvider::GetBitmap(wxART_GO_BACK, wxART_BUTTON));
    toggle->SetToolTip("Switch between the last two color schemes");
    bottom->Add(toggle, 0, wxALIGN_CENTER | wxALL, 10);
    choice_ = new wxChoice(this, kSchemeChoice);
    choice_->Append("Default");
    choice_->SetSelection(0);
    // Entry 0 has no file, but its empty path keeps schemePaths_ at one element per choice entry,
    // so that a choice index also finds its path.
    schemePaths_.push_back({});
    bottom->Add(choice_, 0, wxALIGN_CENTER | wxALL, 10);
    showSeparators_ = new wxCheckBox(this, kShowSeparators, "Show Separators");
    showSeparators_->SetValue(true);
    bottom->Add(showSeparators_, 0, wxALIGN_CENTER | wxALL, 10);
    bottom->Add(new wxButton(this, kLoad, "Load"), 0, wxALIGN_CENTER | wxALL, 10);
    bottom->Add(new wxButton(this, kSave, "Save"), 0, wxALIGN_CENTER | wxALL, 10);
    bottom->Add(new wxButton(this, kMakeDefault, "Make default"), 0, wxALIGN_CENTER | wxALL, 10);
    auto* escape = new wxButton(this, kEscape, "Esc");
    escape->Hide();
    SetEscapeId(kEscape);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(top, 0, wxALIGN_CENTER);
    column->Add(bottom, 0, wxALIGN_CENTER);
    SetSizerAndFit(column);
    SetMinSize(GetSize());
    Centre();

    picker_->SetTarget(bar_);
    picker_->SetNotify(true);
    bar_->SetListener(this);
    // Needs both children in place, as it fills the bar and moves the picker's brightness marker.
    ResetFromCommittedTable();

    Bind(wxEVT_CHOICE, &ColourSchemeDialog::OnChoice, this, kSchemeChoice);
    Bind(wxEVT_BUTTON, &ColourSchemeDialog::OnToggle, this, kToggle);
    Bind(wxEVT_BUTTON, &ColourSchemeDialog::OnLoad, this, kLoad);
    Bind(wxEVT_BUTTON, &ColourSchemeDialog::OnSave, this, kSave);
    Bind(wxEVT_BUTTON, &ColourSchemeDialog::OnMakeDefault, this, kMakeDefault);
    Bind(wxEVT_BUTTON, &ColourSchemeDialog::OnEscape, this, kEscape);
    Bind(wxEVT_CHECKBOX, &ColourSchemeDialog::OnShowSeparators, this, kShowSeparators);
    Bind(wxEVT_CLOSE_WINDOW, &ColourSchemeDialog::OnClose, this);
    Bind(wxEVT_LEFT_UP, &ColourSchemeDialog::OnLeftUp, this);
}

ColourSchemeDialog* ColourSchemeDialog::ShowShared(wxWindow* parent, ImageView* view)
{
    // The parent counts only when the dialog is created; a later call changes just the view whose
    // set is redrawn.
    if (sharedDialog == nullptr) {
        sharedDialog = new ColourSchemeDialog(parent, view);
        // The shared pointer goes with the window, whoever destroys it.
        sharedDialog->Bind(wxEVT_DESTROY, [](wxWindowDestroyEvent& event) {
            // Destroy events travel up from child windows, so without this test the end of a
            // button inside the dialog would clear the pointer too.
            if (event.GetEventObject() == sharedDialog)
                sharedDialog = nullptr;
            event.Skip();
        });
    } else {
        sharedDialog->SetView(view);
    }
    if (!sharedDialog->IsShown()) {
        // Undoes the Disable and Hide of OnClose, which keeps the dialog with its bar and choice
        // entries for the next call.
        sharedDialog->Enable();
        sharedDialog->Show();
    }
    sharedDialog->Raise();
    return sharedDialog;
}

ColourSchemeDialog* ColourSchemeDialog::Shared()
{
    return sharedDialog;
}

void ColourSchemeDialog::SetView(ImageView* view)
{
    view_ = view;
}

// Unlike ReadSchemeFile it shows no message and commits at once. The error_code overload of exists
// makes a failed lookup count as a missing file instead of throwing.
bool ColourSchemeDialog::LoadSchemeFile(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return false;
    // A file that is there but refused counts as not loadable: the caller
    // tells the user once, with its own message.
    auto separators = ReadColourSchemeFile(path);
    if (!separators)
        return false;
    ShowScheme(std::move(*separators), path);
    CommitColourTable();
    return true;
}

bool ColourSchemeDialog::ReadSchemeFile(const std::string& path)
{
    auto separators = ReadColourSchemeFile(path);
    if (!separators) {
        TellNotOpened(this, path);
        return false;
    }
    ShowScheme(std::move(*separators), path);
    return true;
}

// The order matters: the separators are fitted before the bar takes them, the table is rebuilt
// from the bar, and modified_ is cleared only after RebuildColourTable has set it.
void ColourSchemeDialog::ShowScheme(ColourSeparatorList separators, const std::string& path)
{
    // The file's last separator marks the right end: it lands on the bar's
    // client width.
    FitSchemeToWidth(separators, bar_->GetClientSize().x);
    bar_->SetSeparators(std::move(separators));
    picker_->ResetBrightness();
    RebuildColourTable();
    bar_->Refresh(false);
    modified_ = false;
    SelectSchemeEntry(path);
    lastPath_ = path;
}

// A failed write returns before lastPath_, modified_ and the choice change, so the dialog still
// counts the scheme as unsaved if it was.
bool ColourSchemeDialog::SaveSchemeFile(const std::string& path)
{
    std::string error;
    if (!WriteColourSchemeFile(path, bar_->Separators(), error)) {
        TellNotOpened(this, path, error);
        return false;
    }
    lastPath_ = path;
    // The table now matches a file: "Make default" need not save again.
    modified_ = false;
    SelectSchemeEntry(path);
    return true;
}

void ColourSchemeDialog::SelectSchemeEntry(const std::string& path)
{
    const wxString name = wxString::FromUTF8(SchemeFileName(path));
    int index = choice_->FindString(name, true);
    // Index 0 is the built-in "Default", so a file of that name gets an entry of its own. Any
    // other match is reused with the new path, even when the file lies in another folder.
    if (index == wxNOT_FOUND || index == 0) {
        index = choice_->Append(name);
        schemePaths_.push_back(path);
    } else {
        schemePaths_[static_cast<std::size_t>(index)] = path;
    }
    choice_->SetSelection(index);
    // HandleChoice has already moved currentEntry_ when it reads a file, so the usual match leaves
    // previousEntry_ alone and the toggle keeps its way back.
    if (index != currentEntry_) {
        previousEntry_ = currentEntry_;
        currentEntry_ = index;
    }
}

// Rebuilds the bar from table entries: one separator at each end and one for each usable committed
// index. It does not redraw the views; HandleChoice does that afterwards.
void ColourSchemeDialog::ResetFromCommittedTable()
{
    const ColourTableEntries& committed = CommittedColourTable();
    ColourSeparatorList separators;
    separators.push_back(std::make_unique<ColourSeparator>(0, kUnsetColour, PackedOfTableEntry(committed[0])));
    for (const int h : CommittedSeparatorIndices()) {
        // Both neighbours h - 1 and h + 1 must lie within 0 to kColourTableLevels. The separator
        // takes its colours from these neighbours, not from entry h; with a scale of 4, h = 10
        // stands at 2.5 and is rounded to pixel 3.
        if (h < 1 || h + 1 > kColourTableLevels)
            continue;
        separators.push_back(std::make_unique<ColourSeparator>(
            Round(h / scale_), PackedOfTableEntry(committed[static_cast<std::size_t>(h) - 1]),
            PackedOfTableEntry(committed[static_cast<std::size_t>(h) + 1])));
    }
    separators.push_back(std::make_unique<ColourSeparator>(
        Round(kColourTableLevels / scale_), PackedOfTableEntry(committed[kColourTableLevels]), kUnsetColour));
    bar_->SetSeparators(std::move(separators));
    // The working table is reset directly instead of being rebuilt from the separators, whose
    // positions have just been rounded to whole pixels.
    ResetWorkingColourTable();
    bar_->Refresh(false);
    picker_->ResetBrightness();
    lastPath_.clear();
    modified_ = false;
}

// Commits what the bar's separators describe, not the entries of the working table. The `::` picks
// the global function over this method of the same name.
void ColourSchemeDialog::CommitColourTable()
{
    ::CommitColourTable(bar_->Separators(), scale_);
}

void ColourSchemeDialog::RebuildColourTable()
{
    // Set for every rebuild, whether it comes from an edit or a file; ShowScheme clears it again.
    modified_ = true;
    ::RebuildColourTable(bar_->Separators(), scale_, WorkingColourTable().entries);
    RedrawViews();
}

void ColourSchemeDialog::RedrawViews()
{
    // The weak reference turns null when the view is destroyed, and is null from the start when
    // the dialog was given no view; then nothing is redrawn.
    if (ImageView* view = view_.get())
        view->GetViewSet().RedrawAll();
}

// A segment runs from the left separator's colourAbove to the right one's colourBelow, so the
// picked side decides which end the picker shows. SetColour on the picker sends nothing back, so a
// selection does not count as an edit.
void ColourSchemeDialog::SegmentSelected(ColourSeparator* left, ColourSeparator* right, bool leftSide)
{
    if (leftSide && left != nullptr)
        picker_->SetColour(left->colourAbove);
    else if (!leftSide && right != nullptr)
        picker_->SetColour(right->colourBelow);
}

void ColourSchemeDialog::ChooseEntry(int index)
{
    if (index < 0 || index >= static_cast<int>(choice_->GetCount()))
        return;
    // Selecting from code raises no choice event, so the handling has to be called here.
    choice_->SetSelection(index);
    HandleChoice();
}

void ColourSchemeDialog::HandleChoice()
{
    previousEntry_ = currentEntry_;
    currentEntry_ = choice_->GetSelection();
    if (currentEntry_ <= 0)
        ResetFromCommittedTable();
    else
        ReadSchemeFile(schemePaths_[static_cast<std::size_t>(currentEntry_)]);
    wxBusyCursor busy;
    // This redraw is what makes a return to "Default" visible, as the reset does not redraw by
    // itself.
    RedrawViews();
}

void ColourSchemeDialog::OnChoice(wxCommandEvent&)
{
    HandleChoice();
}

void ColourSchemeDialog::OnToggle(wxCommandEvent&)
{
    // Equal entries mean there is nothing to go back to. Otherwise HandleChoice swaps the two:
    // with current 2 and previous 0, a toggle gives current 0 and previous 2, and the next one
    // reverses it.
    if (currentEntry_ == previousEntry_)
        return;
    const int previous = previousEntry_;
    choice_->SetSelection(previous);
    HandleChoice();
}

void ColourSchemeDialog::OnLoad(wxCommandEvent&)
{
    wxFileDialog dialog(this, "Load color scheme...", wxString(), wxString::FromUTF8(lastPath_), kSchemeFilter,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Taken before the read, because ShowScheme moves currentEntry_ to the loaded file's entry. A
    // refused file leaves both entries as they were.
    const int before = currentEntry_;
    if (ReadSchemeFile(dialog.GetPath().utf8_string()))
        previousEntry_ = before;
    wxBusyCursor busy;
    RedrawViews();
}

bool ColourSchemeDialog::SaveWithDialog()
{
    wxFileDialog dialog(this, "Save color scheme...", wxString(), wxString::FromUTF8(lastPath_), kSchemeFilter,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    std::string path = dialog.GetPath().utf8_string();
    if (path.empty())
        return false;
    // Only a name without any extension gets one: "red" becomes "red.tqc", while "red.txt" stays.
    if (std::filesystem::path(path).extension().empty())
        path += ".tqc";
    return SaveSchemeFile(path);
}

void ColourSchemeDialog::OnSave(wxCommandEvent&)
{
    SaveWithDialog();
}

void ColourSchemeDialog::MakeDefault()
{
    // A scheme edited since it was read must be in a file before start-up
    // can load it; cancelling the save leaves the default as it was.
    if (modified_ && !SaveWithDialog())
        return;
    GetConfigStore().WriteString("DefaultColors", lastPath_);
    // The values hold for this session; a settings file that cannot be
    // written keeps the earlier ones.
    static_cast<void>(GetConfigStore().Flush());
    CommitColourTable();
}

void ColourSchemeDialog::OnMakeDefault(wxCommandEvent&)
{
    MakeDefault();
}

void ColourSchemeDialog::OnShowSeparators(wxCommandEvent&)
{
    bar_->SetShowSeparators(showSeparators_->GetValue());
    bar_->Refresh(false);
}

void ColourSchemeDialog::OnEscape(wxCommandEvent&)
{
    bar_->DeselectAll();
}

void ColourSchemeDialog::OnLeftUp(wxMouseEvent& event)
{
    // Mouse events do not travel up from child windows, so this answers clicks on the dialog's own
    // background.
    bar_->DeselectAll();
    event.Skip();
}

void ColourSchemeDialog::OnClose(wxCloseEvent& event)
{
    // A close that cannot be refused goes on to the default handling; any other only hides the
    // dialog.
    if (!event.CanVeto()) {
        event.Skip();
        return;
    }
    // A drag may still hold the mouse, and a hidden window must not go on receiving its events.
    if (wxWindow* captured = wxWindow::GetCapture())
        captured->ReleaseMouse();
    Disable();
    Hide();
}
