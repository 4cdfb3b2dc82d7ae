#pragma once

#include <optional>
#include <vector>

#include <wx/listctrl.h>

// The base of long tables shown in list controls: a virtual report-style
// list whose cell texts the derived class gives one row at a time
// (GetRowTexts). Each row is asked for once per cache; SetRowCount starts a
// new cache. A row that cannot be filled shows an empty first cell and
// "(error)" in every further column, as does any column beyond the texts a
// row gave.
//
// The list remembers the last item reported selected. With the activation
// command on, activating an item (double click, Enter) sends the button
// command wxID_OK (5100) from the list up to its parents.
class ReportListCtrl : public wxListCtrl {
public:
    ReportListCtrl(wxWindow* parent, wxWindowID id, const wxSize& size, long style);

    // Sets the item count and starts an empty cache of that many rows.
    void SetRowCount(long count);
    // Keeps the count and the cache, clears the selection, and has every
    // visible cell asked for anew.
    void ResetItems();

    // The remembered selection while that item is still selected, else -1.
    int GetSelectedIndex() const;
    // Appends the selected items in ascending order; returns how many.
    int GetSelectedIndices(std::vector<int>& indices) const;

    void SetActivationCommand(bool on) { activationCommand_ = on; }
    bool HasActivationCommand() const { return activationCommand_; }

    // The width that shows the column's header and the cells of its first
    // `rows` rows whole, at least `minimum`. Reading the cells fills the
    // cache, as drawing them would.
    int ColumnWidthToShow(long column, int minimum, long rows) const;

    // The library's request for a cell text.
    wxString OnGetItemText(long item, long column) const override;

protected:
    // Fills the row's cell texts in column order; false when it cannot.
    virtual bool GetRowTexts(long row, std::vector<wxString>& texts) const = 0;

private:
    void OnItemSelected(wxListEvent& event);
    void OnItemActivated(wxListEvent& event);

    mutable std::optional<std::vector<std::vector<wxString>>> cache_;
    int remembered_ = -1;
    bool activationCommand_ = false;
};
