/*
 * Serves the cells of a virtual list from a row cache that is filled on demand by the derived
 * class. Drawing and width measuring both go through OnGetItemText, so either one can trigger the
 * fetch of a row. SetRowCount must come first, because without a cache each cell is blank.
 */
#include "gui/widgets/ReportListCtrl.h"

#include "gui/TextFit.h"

#include <algorithm>

ReportListCtrl::ReportListCtrl(wxWindow* parent, wxWindowID id, const wxSize& size, long style)
    : wxListCtrl(parent, id, wxDefaultPosition, size, style | wxLC_REPORT | wxLC_VIRTUAL, wxDefaultValidator,
                 "listCtrl")
{
    Bind(wxEVT_LIST_ITEM_SELECTED, &ReportListCtrl::OnItemSelected, this);
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &ReportListCtrl::OnItemActivated, this);
}

void ReportListCtrl::SetRowCount(long count)
{
    if (count < 0)
        count = 0;
    SetItemCount(count);
    cache_.emplace(static_cast<std::size_t>(count));
}

void ReportListCtrl::ResetItems()
{
    // The count is saved first because DeleteAllItems sets it to zero. The cache is not touched,
    // so rows already fetched keep their texts.
    const long count = GetItemCount();
    DeleteAllItems();
    remembered_ = -1;
    SetItemCount(count);
    Refresh();
}

int ReportListCtrl::GetSelectedIndex() const
{
    // The remembered index can lie beyond the end after the list has shrunk, so it is checked
    // before the item state is read.
    if (remembered_ < 0 || remembered_ >= GetItemCount())
        return -1;
    return GetItemState(remembered_, wxLIST_STATE_SELECTED) != 0 ? remembered_ : -1;
}

int ReportListCtrl::GetSelectedIndices(std::vector<int>& indices) const
{
    int n = 0;
    for (long item = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
         item = GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        indices.push_back(static_cast<int>(item));
        ++n;
    }
    return n;
}

wxString ReportListCtrl::OnGetItemText(long item, long column) const
{
    if (!cache_ || item < 0 || static_cast<std::size_t>(item) >= cache_->size() || column < 0)
        return wxString();
    // An empty vector marks a row not fetched yet.
    std::vector<wxString>& row = (*cache_)[static_cast<std::size_t>(item)];
    if (row.empty() && !GetRowTexts(item, row)) {
        // One empty text, so that the row is not asked for again.
        row.assign(1, wxString());
    }
    if (static_cast<std::size_t>(column) < row.size())
        return row[static_cast<std::size_t>(column)];
    return "(error)";
}

int ReportListCtrl::ColumnWidthToShow(long column, int minimum, long rows) const
{
    wxListItem header;
    header.SetMask(wxLIST_MASK_TEXT);
    int width = GetColumn(static_cast<int>(column), header) ? WidthToShow(*this, header.GetText(), minimum) : minimum;
    const long count = std::min<long>(rows, GetItemCount());
    // Each result becomes the minimum for the next cell. A `rows` larger than the list is cut to
    // the item count.
    for (long row = 0; row < count; ++row)
        width = WidthToShow(*this, OnGetItemText(row, column), width);
    return width;
}

void ReportListCtrl::OnItemSelected(wxListEvent& event)
{
    remembered_ = static_cast<int>(event.GetIndex());
    event.Skip();
}

void ReportListCtrl::OnItemActivated(wxListEvent& event)
{
    // Skipping lets other handlers see the activation too, whether or not the command is sent.
    event.Skip();
    if (!activationCommand_)
        return;
    wxCommandEvent command(wxEVT_BUTTON, wxID_OK);
    command.SetEventObject(this);
    GetEventHandler()->ProcessEvent(command);
}
