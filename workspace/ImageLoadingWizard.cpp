/*
 * Shows a modal wxWizard of three pages whose controls only display and edit an ImageWizardData,
 * which holds the settings, files, patterns and results. Run builds the three pages before the
 * first is shown, because leaving one page fills the next: LeavePage1 stores the settings,
 * searches the files and fills page 2, and LeavePage2 stores the patterns and, going forward,
 * computes and fills page 3. OnPageChanging starts both steps and can keep the user on page 2. The
 * control pointers are valid while Run is running and are null before and after it, but the data
 * stays for the caller to read.
 */
#include "workspace/ImageLoadingWizard.h"

#include "core/base/ConfigStore.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "gui/MessageBox.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wizard.h>

namespace {

// Indexed from 0 like pages_, so the page at pages_[1] has the title "Image Loading Step 2 of 3".
const char* const kPageTitles[] = {"Image Loading Step 1 of 3", "Image Loading Step 2 of 3",
                                   "Image Loading Step 3 of 3"};
// Columns of the relation table. The third exists for an MFA experiment only, so later code
// recognises one by the column count: 3 > kIpsColumn holds, 2 > kIpsColumn does not.
constexpr int kPatternColumn = 0;
constexpr int kGroupColumn = 1;
constexpr int kIpsColumn = 2;
// The tables show some rows and scroll to the others: sized by their 256
// rows, they would push the wizard's buttons off the screen.
constexpr int kTableWidth = 640;
constexpr int kRelationTableHeight = 170;
constexpr int kResultTableHeight = 360;

// The wizard data keeps UTF-8 in std::string and the controls take wxString; text crosses between
// them through this function and Utf8. Bytes that are not valid UTF-8 give an empty wxString.
wxString FromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text);
}

std::string Utf8(const wxString& text)
{
    return text.utf8_string();
}

// The note starts hidden, and the code that knows its condition shows it later. The page is its
// parent and deletes it. Wrap puts line breaks into the label itself, so a note given a new label
// has to be wrapped again, as LeavePage1 does.
wxStaticText* MakeNote(wxWindow* page, const wxString& text)
{
    auto* note = new wxStaticText(page, wxID_ANY, text);
    note->SetForegroundColour(*wxRED);
    note->Wrap(kTableWidth - 20);
    note->Hide();
    return note;
}

// Grows the table but does not shrink it: 300 relations in a table of 256 rows append 44, and a
// later call for 256 leaves the 300. Heights are set on old and new rows alike, since appended
// rows come with the default height.
void SetRows(wxGrid& grid, int rows)
{
    const int now = grid.GetNumberRows();
    if (rows > now)
        grid.AppendRows(rows - now);
    for (int r = 0; r < grid.GetNumberRows(); ++r)
        grid.SetRowSize(r, 20);
}

}  // namespace

// Takes a copy of what the wizard needs, so the wizard data works without the experiment. Group
// indexes used by the wizard are positions in groupNames, which a null group does not enter.
WizardExperiment DescribeForWizard(Experiment& experiment)
{
    WizardExperiment described;
    described.mfa = experiment.IsMfaMode();
    for (int g = 0; g < experiment.GetCount(); ++g) {
        GelGroup* group = experiment.Item(g);
        if (group == nullptr)
            continue;
        described.groupNames.push_back(group->Name());
        for (int i = 0; i < group->GetGelCount(); ++i)
            if (Gel* gel = group->Item(i))
                described.largestMfaIndex = std::max(described.largestMfaIndex, gel->GetMfaIndex());
    }
    return described;
}

// The experiment is read once, here; groups added to it later are not known to this wizard. The
// data's constructor loads the current profile, so Data() can be used before Run.
ImageLoadingWizard::ImageLoadingWizard(Experiment& experiment)
    : data_(std::make_unique<ImageWizardData>(DescribeForWizard(experiment), GetConfigStore()))
{
}

ImageLoadingWizard::~ImageLoadingWizard() = default;

// Pages are numbered from 1 here and from 0 in pages_. The result is null for other numbers and,
// as pages_ is cleared, outside Run.
wxWizardPageSimple* ImageLoadingWizard::Page(int number) const
{
    return number >= 1 && number <= 3 ? pages_[number - 1] : nullptr;
}

// Blocks until the wizard closes. Settings are saved while the pages are left, so a cancelled run
// has still stored those of the pages already passed; the return value tells the caller whether to
// use the results.
bool ImageLoadingWizard::Run(wxWindow* parent)
{
    wizard_ = new wxWizard(parent, wxID_ANY, kPageTitles[0], wxNullBitmap, wxDefaultPosition,
                           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    wizard_->SetPageSize(wxSize(640, 480));
    for (wxWizardPageSimple*& page : pages_)
        page = new wxWizardPageSimple(wizard_);
    wxWizardPageSimple::Chain(pages_[0], pages_[1]);
    wxWizardPageSimple::Chain(pages_[1], pages_[2]);
    BuildPage1();
    BuildPage2();
    BuildPage3();
    // The page area keeps its room while its first page is hidden: otherwise
    // a layout of the wizard with page 2 or 3 showing (GTK asks for one when
    // a table's cell editor opens) gives the area no height and puts the
    // buttons at the top, under the page.
    wizard_->GetPageAreaSizer()->Add(pages_[0], wxSizerFlags().ReserveSpaceEvenIfHidden());
    // The changing event comes before the page switches and can be vetoed; the shown event comes
    // after, when title and buttons can follow the new page.
    wizard_->Bind(wxEVT_WIZARD_PAGE_CHANGING, &ImageLoadingWizard::OnPageChanging, this);
    wizard_->Bind(wxEVT_WIZARD_PAGE_SHOWN, &ImageLoadingWizard::OnPageShown, this);
    // The IPS group's name is written on Finish, unlike the other settings, which are saved as
    // pages are left or a folder or profile is chosen.
    wizard_->Bind(wxEVT_WIZARD_FINISHED, [this](wxWizardEvent& event) {
        data_->SaveIpsGroup();
        event.Skip();
    });
    const bool finished = wizard_->RunWizard(pages_[0]);
    // Destroying the wizard also deletes its pages and their controls. The pointers are therefore
    // cleared, so that the accessors return null instead of dead windows.
    wizard_->Destroy();
    wizard_ = nullptr;
    std::fill(std::begin(pages_), std::end(pages_), nullptr);
    folder_ = nullptr;
    type_ = nullptr;
    subfolders_ = nullptr;
    profiles_ = nullptr;
    files_ = nullptr;
    relations_ = nullptr;
    gelId_ = nullptr;
    ipsWarning_ = nullptr;
    results_ = nullptr;
    noGroups_ = nullptr;
    noFiles_ = nullptr;
    noResults_ = nullptr;
    return finished;
}

// The page owns the controls and the sizer created here. The profile list and the profile's
// settings are put in before the handlers are bound.
void ImageLoadingWizard::BuildPage1()
{
    wxWizardPageSimple* page = pages_[0];
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(page, wxID_ANY, "Root Directory"), 0, wxBOTTOM, 4);
    auto* folderRow = new wxBoxSizer(wxHORIZONTAL);
    folder_ = new wxTextCtrl(page, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                             "text");
    folderRow->Add(folder_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    folderRow->Add(new wxButton(page, kBrowseId, "Browse..."), 0);
    sizer->Add(folderRow, 0, wxEXPAND);
    sizer->Add(new wxStaticText(page, wxID_ANY, "File Type"), 0, wxTOP | wxBOTTOM, 15);
    wxArrayString types;
    // Added in the order of WizardFileTypes, so the selected position is itself the image type
    // index that the data stores.
    for (const WizardFileType& type : WizardFileTypes())
        types.Add(wxString(type.description) + " *." + type.extension);
    type_ = new wxChoice(page, wxID_ANY, wxDefaultPosition, wxSize(120, -1), types, 0, wxDefaultValidator,
                         "choice");
    // At least 120 pixels, and more if the longest description needs it: a best width of 230 gives
    // 230, one of 90 gives 120.
    type_->SetMinSize(wxSize(std::max(120, type_->GetBestSize().x), -1));
    sizer->Add(type_, 0, wxBOTTOM, 10);
    auto* profileRow = new wxBoxSizer(wxHORIZONTAL);
    subfolders_ = new wxCheckBox(page, wxID_ANY, "Use subdirectories", wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, "check");
    profileRow->Add(subfolders_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 20);
    profileRow->Add(new wxStaticText(page, wxID_ANY, "Profile: "), 0, wxALIGN_CENTER_VERTICAL);
    profiles_ = new wxComboBox(page, wxID_ANY, wxString(), wxDefaultPosition, wxSize(180, -1), wxArrayString(), 0,
                               wxDefaultValidator, "comboBox");
    profileRow->Add(profiles_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    profileRow->Add(new wxButton(page, kRemoveProfileId, "Remove Profile"), 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(profileRow, 0);
    page->SetSizer(sizer);

    // ListProfiles adds "Default" to an empty store, so the box has at least one entry, on which
    // RemoveProfile relies when it falls back to entry 0.
    for (const std::string& name : data_->ListProfiles())
        profiles_->Append(FromUtf8(name));
    // The text is set rather than an entry selected, since the current profile's name may be
    // missing from the list.
    profiles_->SetValue(FromUtf8(data_->GetCurrentProfile()));
    ShowProfileSettings();

    // A chosen folder is stored in the current profile at once, and ChangeValue shows it without
    // sending a text event. Cancelling the chooser changes neither.
    page->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        wxDirDialog chooser(wizard_, "Choose a Root Directory", folder_->GetValue());
        if (chooser.ShowModal() != wxID_OK)
            return;
        data_->SetImageFolder(Utf8(chooser.GetPath()));
        folder_->ChangeValue(chooser.GetPath());
    }, kBrowseId);
    page->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveProfile(); }, kRemoveProfileId);
    // Sent when a list entry is picked, not while a name is typed. A typed name takes effect in
    // LeavePage1, which may add it as a new profile.
    profiles_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { ChooseProfile(Utf8(profiles_->GetValue())); });
}

// Copies the data into the controls. While the flag is set ChooseProfile returns at once, so
// filling the controls cannot switch profiles. A negative depth means that subfolders are searched
// and ticks the box.
void ImageLoadingWizard::ShowProfileSettings()
{
    loadingProfile_ = true;
    folder_->ChangeValue(FromUtf8(data_->ImageFolder()));
    type_->SetSelection(data_->ImageType());
    subfolders_->SetValue(data_->RecursionDepth() < 0);
    loadingProfile_ = false;
}

// Does nothing when the name differs from the current one in case alone. Otherwise the name must
// be stored before LoadSettings, which reads the current profile's name back from the
// configuration. The loaded relations reach page 2 later, through LeavePage1.
void ImageLoadingWizard::ChooseProfile(const std::string& name)
{
    if (loadingProfile_ || wxString::FromUTF8(name).IsSameAs(FromUtf8(data_->GetCurrentProfile()), false))
        return;
    if (!data_->SetCurrentProfile(name))
        return;
    data_->LoadSettings();
    ShowProfileSettings();
}

// Removes the profile named in the box, compared with regard to case, and moves to a neighbour. If
// the text is no entry, nothing is removed and the first profile is chosen instead.
void ImageLoadingWizard::RemoveProfile()
{
    const int count = static_cast<int>(profiles_->GetCount());
    const int at = profiles_->FindString(profiles_->GetValue(), true);
    if (at == wxNOT_FOUND) {
        if (count > 0) {
            // SetSelection sends no event, so ChooseProfile has to be called directly here and
            // again after a removal.
            profiles_->SetSelection(0);
            ChooseProfile(Utf8(profiles_->GetString(0)));
        }
        return;
    }
    // The last profile stays, so there is one left to switch to.
    if (count <= 1)
        return;
    data_->RemoveProfile(Utf8(profiles_->GetString(static_cast<unsigned>(at))));
    profiles_->Delete(static_cast<unsigned>(at));
    // The entry that moved up into the gap, or the new last one: removing entry 2 of 3 leaves two,
    // and min(2, 1) selects entry 1; removing entry 0 selects the new entry 0.
    const int next = std::min(at, static_cast<int>(profiles_->GetCount()) - 1);
    profiles_->SetSelection(next);
    ChooseProfile(Utf8(profiles_->GetString(static_cast<unsigned>(next))));
}

// File list and pattern table stay empty until LeavePage1 fills them. For an experiment without
// MFA the IPS column, the gel id field and the warning are not made, and gelId_ and ipsWarning_
// stay null, so code that uses them must check first.
void ImageLoadingWizard::BuildPage2()
{
    wxWizardPageSimple* page = pages_[1];
    const bool mfa = data_->GetExperiment().mfa;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(page, wxID_ANY, "Available Files"), 0, wxBOTTOM, 4);
    // Extended selection lets the user highlight several files and tick them with one click;
    // OnFileChecked passes the highlighted rows on for that.
    files_ = new wxCheckListBox(page, wxID_ANY, wxDefaultPosition, wxSize(-1, 150), wxArrayString(),
                                wxLB_EXTENDED | wxLB_HSCROLL, wxDefaultValidator, "listBox");
    sizer->Add(files_, 1, wxEXPAND | wxBOTTOM, 6);
    noFiles_ = MakeNote(page, wxString());
    sizer->Add(noFiles_, 0, wxBOTTOM, 6);
    noGroups_ = MakeNote(page, "This experiment has no groups yet, and images are loaded into existing groups only: "
                               "cancel the wizard, add the groups to the experiment, then load the images.");
    // Decided once, because the group names do not change while the wizard runs.
    noGroups_->Show(data_->GetExperiment().groupNames.empty());
    sizer->Add(noGroups_, 0, wxBOTTOM, 6);

    relations_ = new wxGrid(page, wxID_ANY, wxDefaultPosition, wxSize(kTableWidth, kRelationTableHeight),
                            wxWANTS_CHARS, "panel");
    relations_->CreateGrid(kRelationRows, mfa ? 3 : 2);
    relations_->HideRowLabels();
    relations_->SetColLabelValue(kPatternColumn, "Group Pattern");
    relations_->SetColLabelValue(kGroupColumn, "Group Name");
    relations_->SetColSize(kPatternColumn, 310);
    relations_->SetColSize(kGroupColumn, mfa ? 210 : 310);
    wxArrayString groups;
    for (const std::string& name : data_->GetExperiment().groupNames)
        groups.Add(FromUtf8(name));
    // Cell attributes are reference counted and SetColAttr takes over this reference, so the
    // attribute must not be released here. The same holds for the IPS column.
    auto* groupColumn = new wxGridCellAttr;
    // Typing is allowed so that a typed name that is no group gets an answer
    // (OnRelationChanging) instead of silently becoming the first group.
    groupColumn->SetEditor(new wxGridCellChoiceEditor(groups, true));
    relations_->SetColAttr(kGroupColumn, groupColumn);
    if (mfa) {
        relations_->SetColLabelValue(kIpsColumn, "IPS");
        relations_->SetColSize(kIpsColumn, 100);
        // This editor takes no typed text, so a cell edited here holds "Yes" or "No". An empty
        // cell counts as "No" when LeavePage2 reads it.
        auto* ipsColumn = new wxGridCellAttr;
        const wxString choices[] = {"No", "Yes"};
        ipsColumn->SetEditor(new wxGridCellChoiceEditor(2, choices, false));
        relations_->SetColAttr(kIpsColumn, ipsColumn);
    }
    // The grid already has this many rows, so this call just sets their height.
    SetRows(*relations_, kRelationRows);
    relations_->SetMinSize(wxSize(kTableWidth, kRelationTableHeight));
    sizer->Add(relations_, 1, wxEXPAND);
    if (mfa) {
        auto* gelIdRow = new wxBoxSizer(wxHORIZONTAL);
        gelIdRow->Add(new wxStaticText(page, wxID_ANY, "Gel - ID Pattern :"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                      5);
        gelId_ = new wxTextCtrl(page, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                "text");
        gelIdRow->Add(gelId_, 1);
        sizer->Add(gelIdRow, 0, wxEXPAND | wxTOP, 6);
        ipsWarning_ = new wxStaticText(page, wxID_ANY, "You have to select at least one IPS-Group!");
        ipsWarning_->SetForegroundColour(*wxRED);
        ipsWarning_->Hide();
        sizer->Add(ipsWarning_, 0, wxTOP, 4);
    }
    page->SetSizer(sizer);

    files_->Bind(wxEVT_CHECKLISTBOX, &ImageLoadingWizard::OnFileChecked, this);
    // The changing event can still refuse the new value; the changed event below comes once the
    // value is in the cell, and tidies the table.
    relations_->Bind(wxEVT_GRID_CELL_CHANGING, &ImageLoadingWizard::OnRelationChanging, this);
    // Esc in a cell editor ends that edit only. The dialog sees every key
    // first, as a char hook, and takes Esc for Cancel, which closed the whole
    // wizard; and on GTK a handled char hook keeps the key from the editor
    // itself. So the edit ends here as the editor's own Esc would end it: the
    // cell's value back in the editor, then the editor closed (after this
    // key event, whose control it is).
    relations_->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // Esc without an open editor is passed on, so it still cancels the wizard.
        if (event.GetKeyCode() != WXK_ESCAPE || !relations_->IsCellEditControlShown()) {
            event.Skip();
            return;
        }
        if (wxGridCellEditor* editor =
                relations_->GetCellEditor(relations_->GetGridCursorRow(), relations_->GetGridCursorCol())) {
            // Reset puts the cell's value back into the editor, so that closing it stores no
            // edited text. GetCellEditor returned a counted reference, which DecRef gives back.
            editor->Reset();
            editor->DecRef();
        }
        relations_->CallAfter(&wxGrid::DisableCellEditControl);
    });
    relations_->Bind(wxEVT_GRID_CELL_CHANGED, [this](wxGridEvent& event) {
        // A name typed in another case is the group's own name.
        if (event.GetCol() == kGroupColumn) {
            // With a group "Plasma", a typed "plasma" becomes "Plasma". Setting a cell from code
            // sends no changed event, so this handler does not call itself.
            const int group = data_->GroupIndexOf(Utf8(relations_->GetCellValue(event.GetRow(), kGroupColumn)));
            if (group >= 0)
                relations_->SetCellValue(event.GetRow(), kGroupColumn,
                                         FromUtf8(data_->GetExperiment().groupNames[static_cast<std::size_t>(group)]));
        }
        // Runs last, because it may move the edited row, after which the event's row number no
        // longer fits.
        CloseTableGaps();
        event.Skip();
    });
}

// The table is read-only: it shows the data's results, and a click on a column label reorders
// them. The page is filled by FillResults when page 2 is left forward.
void ImageLoadingWizard::BuildPage3()
{
    wxWizardPageSimple* page = pages_[2];
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    noResults_ = MakeNote(page, "No checked file matches a group pattern that names a group, so no image would be "
                                "loaded. Go back to change the patterns (regular expressions on the file name, for "
                                "example \"^A\" or \"plasma\") or the files checked.");
    sizer->Add(noResults_, 0, wxBOTTOM, 6);
    results_ = new wxGrid(page, wxID_ANY, wxDefaultPosition, wxSize(kTableWidth, kResultTableHeight), wxWANTS_CHARS,
                          "panel");
    results_->CreateGrid(kRelationRows, 3);
    results_->HideRowLabels();
    results_->EnableEditing(false);
    const char* const titles[] = {"File", "Gel - ID", "Group Name"};
    const int widths[] = {310, 100, 210};
    for (int c = 0; c < 3; ++c) {
        results_->SetColLabelValue(c, titles[c]);
        results_->SetColSize(c, widths[c]);
    }
    SetRows(*results_, kRelationRows);
    results_->SetMinSize(wxSize(kTableWidth, kResultTableHeight));
    sizer->Add(results_, 1, wxEXPAND);
    page->SetSizer(sizer);
    results_->Bind(wxEVT_GRID_LABEL_LEFT_CLICK, [this](wxGridEvent& event) { SortResultsBy(event.GetCol()); });
}

// The event arrives after the box has changed, so IsChecked gives the new state. CheckFile decides
// which other files follow or lose their check, and the whole list is then redrawn from the data.
// Check sends no event, so this does not repeat.
void ImageLoadingWizard::OnFileChecked(wxCommandEvent& event)
{
    const auto item = static_cast<std::size_t>(event.GetInt());
    wxArrayInt selected;
    files_->GetSelections(selected);
    std::vector<std::size_t> selection;
    for (const int s : selected)
        selection.push_back(static_cast<std::size_t>(s));
    data_->CheckFile(item, files_->IsChecked(static_cast<unsigned>(item)), selection);
    const std::vector<WizardFile>& files = data_->Files();
    for (std::size_t i = 0; i < files.size() && i < files_->GetCount(); ++i)
        files_->Check(static_cast<unsigned>(i), files[i].checked);
}

// Collects the rows that have a pattern, clears the table and writes them back from row 0 in the
// same order: patterns in rows 0, 2 and 5 end up in rows 0, 1 and 2. A row without a pattern loses
// its group and IPS value too.
void ImageLoadingWizard::CloseTableGaps()
{
    struct Row {
        wxString pattern, group, ips;
    };
    std::vector<Row> rows;
    const bool mfa = relations_->GetNumberCols() > kIpsColumn;
    for (int r = 0; r < relations_->GetNumberRows(); ++r) {
        const wxString pattern = relations_->GetCellValue(r, kPatternColumn);
        if (!pattern.empty())
            rows.push_back({pattern, relations_->GetCellValue(r, kGroupColumn),
                            mfa ? relations_->GetCellValue(r, kIpsColumn) : wxString()});
    }
    // Clears the values but keeps the rows and the column editors, so there is room for what is
    // written back.
    relations_->ClearGrid();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int row = static_cast<int>(r);
        relations_->SetCellValue(row, kPatternColumn, rows[r].pattern);
        relations_->SetCellValue(row, kGroupColumn, rows[r].group);
        if (mfa)
            relations_->SetCellValue(row, kIpsColumn, rows[r].ips);
    }
}

// The profile comes first, because the setters after it write under the current profile's keys.
// Going back and forward again repeats the search, which sets the check marks anew.
void ImageLoadingWizard::LeavePage1()
{
    const std::string profile = Utf8(profiles_->GetValue());
    // A refused name leaves the previous profile current, and the settings below are saved there.
    // An accepted new name does not reload anything: the values on the page and the relations in
    // memory carry over to it.
    if (!data_->SetCurrentProfile(profile))
        ShowMessageBox("A profile name cannot contain \"/\"; the profile keeps its previous name.", kProductName,
                       wxOK | wxICON_WARNING, wizard_);
    // GetSelection is -1 when nothing is selected, which becomes type 0.
    data_->SetImageType(std::max(0, type_->GetSelection()));
    data_->SetImageFolder(Utf8(folder_->GetValue()));
    data_->SetRecursionDepth(subfolders_->GetValue() ? -1 : 1);
    // The list is searched without regard to case, so "gels" is not added beside an existing
    // "Gels".
    if (ImageWizardData::IsValidProfileName(profile) &&
        profiles_->FindString(FromUtf8(profile), false) == wxNOT_FOUND) {
        data_->AddProfile(profile);
        profiles_->Append(FromUtf8(profile));
    }

    const bool mfa = relations_->GetNumberCols() > kIpsColumn;
    relations_->ClearGrid();
    // At least 256 rows, and more when the profile has more relations, so each one finds a row
    // below.
    SetRows(*relations_, std::max<int>(kRelationRows, static_cast<int>(data_->Relations().size())));
    int row = 0;
    for (const auto& [pattern, group] : data_->Relations()) {
        relations_->SetCellValue(row, kPatternColumn, FromUtf8(pattern));
        relations_->SetCellValue(row, kGroupColumn, FromUtf8(group));
        // A group name the experiment does not have gives index -1, which has no flag, and shows
        // "No".
        if (mfa)
            relations_->SetCellValue(row, kIpsColumn, data_->IsIpsGroup(data_->GroupIndexOf(group)) ? "Yes" : "No");
        ++row;
    }
    if (gelId_ != nullptr)
        gelId_->ChangeValue(FromUtf8(data_->GelIdPattern()));

    // Needs the type, folder and depth stored above. The list is filled in the order of Files(),
    // and OnFileChecked and LeavePage2 rely on row i being file i.
    data_->SearchFiles();
    files_->Clear();
    const std::vector<WizardFile>& files = data_->Files();
    wxArrayString paths;
    for (const WizardFile& file : files)
        paths.Add(FromUtf8(file.path));
    files_->Append(paths);
    for (std::size_t i = 0; i < files.size(); ++i)
        files_->Check(static_cast<unsigned>(i), files[i].checked);
    const WizardFileType& type = WizardFileTypes()[static_cast<std::size_t>(data_->ImageType())];
    // The label names the type and folder just searched, so it is made anew on each pass.
    noFiles_->SetLabel(wxString::Format("No \"*.%s\" file was found in \"%s\"%s.", type.extension,
                                        FromUtf8(data_->ImageFolder()),
                                        data_->RecursionDepth() < 0 ? " or its subfolders" : ""));
    noFiles_->Wrap(kTableWidth - 20);
    noFiles_->Show(files.empty());
    // Showing or hiding a note changes the room left for the list and the table.
    pages_[1]->Layout();
}

// Runs in both directions. Going back stores the edits as well, but asks for no IPS group and
// computes no results.
bool ImageLoadingWizard::LeavePage2(bool forward)
{
    const bool mfa = relations_->GetNumberCols() > kIpsColumn;
    if (mfa && forward) {
        ipsWarning_->Hide();
        // The flags are rebuilt from the table, so a group no longer named there does not keep an
        // old one.
        data_->ClearIpsFlags();
        bool any = false;
        for (int r = 0; r < relations_->GetNumberRows(); ++r) {
            const int group = data_->GroupIndexOf(Utf8(relations_->GetCellValue(r, kGroupColumn)));
            const bool ips = relations_->GetCellValue(r, kIpsColumn).IsSameAs("Yes", false);
            if (group >= 0)
                data_->SetIpsGroup(group, ips);
            any = any || ips;
        }
        // Without a "Yes" the false result makes OnPageChanging veto the change. This comes before
        // the relations are cleared and saved, so the stored ones are untouched.
        if (!any) {
            ipsWarning_->Show();
            pages_[1]->Layout();
            return false;
        }
    }
    // Brings the data in line with the boxes as shown; ComputeResults reads the data, not the
    // list.
    for (std::size_t i = 0; i < data_->Files().size() && i < files_->GetCount(); ++i)
        data_->SetChecked(i, files_->IsChecked(static_cast<unsigned>(i)));
    data_->ClearRelations();
    for (int r = 0; r < relations_->GetNumberRows(); ++r) {
        const std::string pattern = Utf8(relations_->GetCellValue(r, kPatternColumn));
        const std::string group = Utf8(relations_->GetCellValue(r, kGroupColumn));
        // A row needs both a pattern and a group; half-filled rows are not kept.
        if (!pattern.empty() && !group.empty())
            data_->SetRelation(pattern, group);
    }
    if (gelId_ != nullptr)
        data_->SetGelIdPattern(Utf8(gelId_->GetValue()));
    // Writes the gel id pattern and the IPS flags along with the relations, so both must be set
    // before this call.
    data_->SaveRelations();
    if (forward) {
        data_->ComputeResults();
        FillResults();
    }
    return true;
}

// Writes result i into row i. Called after computing and after sorting, so it clears the table
// first: a shorter list would otherwise leave old rows below it.
void ImageLoadingWizard::FillResults()
{
    const std::vector<ImageWizardEntry>& entries = data_->Results();
    results_->ClearGrid();
    SetRows(*results_, std::max<int>(kRelationRows, static_cast<int>(entries.size())));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int row = static_cast<int>(i);
        results_->SetCellValue(row, 0, FromUtf8(entries[i].file));
        results_->SetCellValue(row, 1, FromUtf8(entries[i].gelId));
        results_->SetCellValue(row, 2, FromUtf8(data_->GroupNameOf(entries[i])));
    }
    noResults_->Show(entries.empty());
    pages_[2]->Layout();
}

// Sorts the data and not just the table, so the caller of Run gets the results in the order shown
// here.
void ImageLoadingWizard::SortResultsBy(int column)
{
    data_->SortResults(column);
    FillResults();
}

void ImageLoadingWizard::OnPageShown(wxWizardEvent& event)
{
    // Next and Finish are the same button, so its state is set on each page: disabled on page 3
    // without results, enabled again on the way back.
    for (int p = 0; p < 3; ++p)
        if (event.GetPage() == pages_[p])
            wizard_->SetTitle(kPageTitles[p]);
    // Finish with nothing to load would silently load nothing.
    if (wxWindow* next = wizard_->FindWindow(wxID_FORWARD))
        next->Enable(event.GetPage() != pages_[2] || !data_->Results().empty());
    event.Skip();
}

// During this event the cell still holds its old value and GetString gives the new one; a veto
// keeps the old. An empty text is accepted, as it clears the cell.
void ImageLoadingWizard::OnRelationChanging(wxGridEvent& event)
{
    event.Skip();
    if (event.GetCol() != kGroupColumn)
        return;
    const wxString typed = wxString(event.GetString()).Strip(wxString::both);
    if (typed.empty() || data_->GroupIndexOf(Utf8(typed)) >= 0)
        return;
    event.Veto();
    // The message waits until the grid has finished this event, since a modal box runs its own
    // event loop while the editor is still closing. The text is captured by value because the
    // event is gone by then.
    wizard_->CallAfter([this, typed] {
        ShowMessageBox(wxString::Format("The experiment has no group \"%s\".\n\nImages are loaded into groups "
                                        "that exist: add the group to the experiment first, then choose it here.",
                                        typed),
                       kProductName, wxOK | wxICON_INFORMATION, wizard_);
    });
}

void ImageLoadingWizard::OnPageChanging(wxWizardEvent& event)
{
    // An open cell editor's text belongs to the table before it is read.
    if (relations_ != nullptr && relations_->IsCellEditControlEnabled())
        relations_->SaveEditControlValue();
    // GetPage is the page being left and GetDirection is true for forward. Going back from page 3
    // needs no work, as nothing is edited there.
    if (event.GetPage() == pages_[0] && event.GetDirection()) {
        LeavePage1();
    } else if (event.GetPage() == pages_[1]) {
        if (!LeavePage2(event.GetDirection()))
            event.Veto();
    }
}
