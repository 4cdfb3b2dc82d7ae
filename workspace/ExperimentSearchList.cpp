#include "workspace/ExperimentSearchList.h"

#include "core/base/CoreServices.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/ExperimentStore.h"
#include "core/experiment/Folders.h"
#include "core/experiment/SearchTerms.h"
#include "gui/MessageBox.h"
#include "gui/TextFit.h"
#include "workspace/ExperimentManagerDialog.h"

#include <algorithm>
#include <iterator>

#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {

struct Column {
    const char* title;
    int width;
};

// The classic widths are the least ones. The last column's 2000 pixels let
// its text run on; here it takes the width its texts need, so that the
// manager can make room for all of it.
constexpr Column kColumns[] = {{"Name", 110}, {"Type", 40}, {"Date", 70}, {"User", 50}, {"Search Results", 0}};

// Rows measured when the columns are fitted: each row's header is read from
// the database, and the first screens show what the columns must hold.
constexpr long kMeasuredRows = 200;

}  // namespace

ExperimentSearchList::ExperimentSearchList(ExperimentManagerDialog& manager, CoreServices& core)
    : ReportListCtrl(&manager, kId, wxSize(400, 150), wxLC_EDIT_LABELS), core_(core), manager_(manager)
{
    for (const Column& column : kColumns)
        AppendColumn(column.title, wxLIST_FORMAT_LEFT, column.width);
    // Every engine writes the creation date as "YYYY.MM.DD".
    SetColumnWidth(kDateColumn, WidthToShow(*this, "0000.00.00", 70));
    SetActivationCommand(true);
    Bind(wxEVT_LIST_BEGIN_LABEL_EDIT, &ExperimentSearchList::OnBeginLabelEdit, this);
    Bind(wxEVT_LIST_END_LABEL_EDIT, &ExperimentSearchList::OnEndLabelEdit, this);
}

DatabaseManager* ExperimentSearchList::Database() const
{
    DatabaseManager* db = core_.Database();
    return db != nullptr && db->IsOpen() ? db : nullptr;
}

void ExperimentSearchList::SetSearchPattern(const std::string& text)
{
    pattern_ = ManagerSearchPattern(text);
}

void ExperimentSearchList::Requery()
{
    names_.clear();
    folderIds_.clear();
    ids_.clear();
    hits_.clear();
    std::string refusal;
    if (DatabaseManager* db = Database()) {
        const wxBusyCursor busy;
        ExperimentSearchResult found = ExperimentSearch(*db).Search(pattern_.empty() ? nullptr : &pattern_,
                                                                    manager_.FolderFilter(), false);
        const std::size_t rows = std::min({found.ids.size(), found.names.size(), found.folderIds.size()});
        ids_.assign(found.ids.begin(), found.ids.begin() + static_cast<std::ptrdiff_t>(rows));
        names_.assign(found.names.begin(), found.names.begin() + static_cast<std::ptrdiff_t>(rows));
        folderIds_.assign(found.folderIds.begin(), found.folderIds.begin() + static_cast<std::ptrdiff_t>(rows));
        hits_ = std::move(found.hits);
        refusal = std::move(found.refusal);
    }
    DeleteAllItems();
    SetRowCount(static_cast<long>(ids_.size()));
    manager_.WidenToShowList(FitColumns());
    // A text the search cannot take is the search's own answer, told once
    // the list shows that nothing was found.
    if (!refusal.empty())
        ShowMessageBox(wxString::FromUTF8(refusal), kProductName, wxOK | wxICON_WARNING, &manager_);
}

int ExperimentSearchList::FitColumns()
{
    int total = 0;
    for (long column = 0; column < static_cast<long>(std::size(kColumns)); ++column) {
        const int minimum = column == kDateColumn ? GetColumnWidth(kDateColumn) : kColumns[column].width;
        const int width = ColumnWidthToShow(column, minimum, kMeasuredRows);
        SetColumnWidth(static_cast<int>(column), width);
        total += width;
    }
    return total;
}

int ExperimentSearchList::ExperimentIdOf(int row) const
{
    return row >= 0 && row < RowCount() ? ids_[static_cast<std::size_t>(row)] : 0;
}

int ExperimentSearchList::FolderIdOf(int row) const
{
    return row >= 0 && row < RowCount() ? folderIds_[static_cast<std::size_t>(row)] : 0;
}

const std::string& ExperimentSearchList::NameOf(int row) const
{
    static const std::string none;
    return row >= 0 && row < RowCount() ? names_[static_cast<std::size_t>(row)] : none;
}

std::vector<int> ExperimentSearchList::SelectedRows() const
{
    std::vector<int> rows;
    GetSelectedIndices(rows);
    return rows;
}

void ExperimentSearchList::SelectOnly(int row)
{
    for (const int selected : SelectedRows())
        SetItemState(selected, 0, wxLIST_STATE_SELECTED);
    if (row >= 0 && row < RowCount()) {
        SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        EnsureVisible(row);
    }
}

bool ExperimentSearchList::GetRowTexts(long row, std::vector<wxString>& texts) const
{
    if (row < 0 || row >= RowCount())
        return false;
    const auto index = static_cast<std::size_t>(row);
    texts.push_back(wxString::FromUTF8(names_[index]));
    std::vector<std::string> header;
    if (DatabaseManager* db = Database())
        FolderStore(*db).LoadExperimentHeader(ids_[index], header);
    for (const std::string& text : header)
        texts.push_back(wxString::FromUTF8(text));
    // A header that could not be read leaves its cells empty, not "(error)".
    texts.resize(4);
    const auto hit = hits_.find(ids_[index]);
    texts.push_back(wxString::FromUTF8(SearchResultsText(hit != hits_.end() ? &hit->second : nullptr)));
    return true;
}

void ExperimentSearchList::StartRename(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    editRow_ = row;
    EditLabel(row);
    if (GetEditControl() == nullptr)
        editRow_ = -1;
}

void ExperimentSearchList::CancelPendingEdit()
{
    if (editRow_ < 0)
        return;
    editRow_ = -1;
    if (GetEditControl() != nullptr)
        EndEditLabel(true);
}

void ExperimentSearchList::OnBeginLabelEdit(wxListEvent& event)
{
    // Only the program starts edits: a slow double click must not rename.
    if (editRow_ < 0 || event.GetIndex() != editRow_)
        event.Veto();
}

void ExperimentSearchList::OnEndLabelEdit(wxListEvent& event)
{
    // The label itself never changes here: the rows come from the search
    // that runs again below (and a virtual list keeps no texts of its own).
    event.Veto();
    const int row = editRow_;
    editRow_ = -1;
    if (row >= 0 && row < RowCount() && !event.IsEditCancelled())
        Rename(row, event.GetLabel().utf8_string());
    // The row count may change: not inside the editor's own event.
    CallAfter([this] { Requery(); });
}

void ExperimentSearchList::Rename(int row, const std::string& name)
{
    DatabaseManager* db = Database();
    if (db == nullptr)
        return;
    const bool exists = ExperimentStore(*db).FindExperimentByName(&name, FolderIdOf(row)) > 0;
    const bool illegal = HasIllegalNameCharacter(name);
    const bool tooLong = IsNameTooLong(name);
    if (exists)
        ShowMessageBox(wxString::FromUTF8(RenameExistsMessage(name)), kProductName, wxOK | wxICON_ERROR, &manager_);
    if (illegal)
        ShowMessageBox(kIllegalNameMessage, kProductName, wxOK | wxICON_ERROR, &manager_);
    if (tooLong)
        ShowMessageBox(wxString::FromUTF8(NameTooLongMessage(false)), kProductName, wxOK | wxICON_ERROR, &manager_);
    if (exists || illegal || tooLong || name.empty())
        return;
    wxBusyCursor busy;
    // All of the rename or nothing of it; a refusal was reported, and the
    // list shows what is stored after its next reading.
    if (!FolderStore(*db).RenameExperiment(0, ExperimentIdOf(row), name)) {
        static_cast<void>(db->Rollback());
        return;
    }
    (void)db->Commit();  // a refusal was reported; the window reads what is stored
    manager_.ExperimentRenamed(ExperimentIdOf(row));
}

void ExperimentSearchList::RecordDropTarget(int folderId, const std::string& name, bool differentFolder)
{
    dropTarget_ = {folderId, name, differentFolder};
}
