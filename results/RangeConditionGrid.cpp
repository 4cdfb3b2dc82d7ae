/*
 * Shows and edits the range conditions of one analysis set in a grid. The table holds the current
 * set and passes reads and writes to the functions of range_condition_grid; after a change it has
 * the tree refresh the set's item. Text, group and parameter columns are edited through cell
 * editors, while the check columns are read-only to the grid and are toggled by the click handler.
 * The editors write to whatever set the table holds at that moment, so an open editor has to be
 * closed before the set is exchanged.
 */
#include "results/RangeConditionGrid.h"

#include "gui/TextFit.h"

#include "core/analysisset/AnalysisSet.h"
#include "results/AnalysisSetTreeCtrl.h"
#include "results/GridTextEditor.h"
#include "model/results/AnalysisSetGridCells.h"
#include "model/results/AnalysisSetList.h"

#include <algorithm>

#include <wx/checklst.h>
#include <wx/combobox.h>

namespace r = range_condition_grid;

namespace {

// The constant is "string", so the type name becomes "string:80"; wxGrid takes the part after the
// colon as a parameter of the type.
wxString StringType() { return wxString::Format("%s:80", wxGRID_VALUE_STRING); }

// The check list of the group editor: "ANY", "ALL" and one item per group,
// which keep each other consistent as the user ticks them.
class GroupCheckListBox : public wxCheckListBox {
public:
    GroupCheckListBox(wxWindow* parent, wxWindowID id, const wxArrayString& items)
        : wxCheckListBox(parent, id, wxDefaultPosition, wxDefaultSize, items, 0, wxDefaultValidator, "listBox")
    {
        Bind(wxEVT_CHECKLISTBOX, &GroupCheckListBox::OnToggled, this);
    }

    std::vector<bool> Checks() const
    {
        // The indices follow the items added in GroupCheckListEditor::Create: 0 is "ANY", 1 is
        // "ALL" and 2 + g is group g, so group 3 is at index 5. GroupChecks, GroupsFromChecks and
        // AfterToggle exchange vectors in this form.
        std::vector<bool> checks(GetCount());
        for (unsigned i = 0; i < GetCount(); ++i)
            checks[i] = IsChecked(i);
        return checks;
    }
    void SetChecks(const std::vector<bool>& checks)
    {
        // The loop stops at the shorter of the two, so items beyond the end of checks keep their
        // state.
        for (unsigned i = 0; i < GetCount() && i < checks.size(); ++i)
            Check(i, checks[i]);
    }

private:
    void OnToggled(wxCommandEvent& event)
    {
        // The event arrives after the box has changed, so Checks already contains the new tick.
        // AfterToggle adjusts the others, and writing them back cannot re-enter this handler, as
        // Check sends no event.
        std::vector<bool> checks = Checks();
        r::AfterToggle(checks, event.GetInt());
        SetChecks(checks);
    }
};

// Column 1: the groups of a condition in a check list over the cell.
class GroupCheckListEditor : public wxGridCellEditor {
public:
    explicit GroupCheckListEditor(RangeConditionGridTable& table) : table_(table) {}

    void Create(wxWindow* parent, wxWindowID id, wxEvtHandler* handler) override
    {
        wxArrayString items;
        items.Add("ANY");
        items.Add("ALL");
        AnalysisSetList& list = table_.List();
        for (int g = 0; g < list.GroupCount(); ++g)
            items.Add(wxString::FromUTF8(list.GetGroupName(g)));
        // The control must be set before the base Create runs, because that pushes the grid's
        // event handler onto it.
        SetControl(new GroupCheckListBox(parent, id, items));
        wxGridCellEditor::Create(parent, id, handler);
    }
    void SetSize(const wxRect& rect) override
    {
        // At most ten items are shown at once. Three groups make five items; with a character
        // height of 16 an item takes max(20, 24) = 24 pixels and the list 120. With fifteen items
        // the height stays at 240. The list keeps the cell's width and may reach over the rows
        // below.
        const int items = std::min<int>(static_cast<int>(List().GetCount()), 10);
        // 20 pixels an item, or a GTK row with its check box where that is
        // taller: at 20 the last item was cut off.
        const int itemHeight = std::max(20, List().GetCharHeight() + 8);
        List().SetSize(rect.x, rect.y, rect.width, itemHeight * std::max(items, 1));
    }
    void BeginEdit(int row, int, wxGrid*) override
    {
        // Without a current set the group list stays empty, and EndEdit later refuses the edit.
        AnalysisSet* set = table_.CurrentSet();
        std::vector<int32_t> groups;
        if (set != nullptr)
            // The row is one of the set's conditions.
            static_cast<void>(
                set->GetFilter(row, nullptr, nullptr, nullptr, nullptr, nullptr, groups, nullptr, nullptr));
        List().SetChecks(r::GroupChecks(groups, table_.List().GroupCount()));
        editing_ = true;
        List().SetFocus();
    }
    bool EndEdit(int, int, const wxGrid*, const wxString&, wxString*) override
    {
        if (!editing_ || table_.CurrentSet() == nullptr)
            return false;
        // True makes wxGrid go on to ApplyEdit, which reads the ticks itself; the old and new text
        // are therefore not used. The flag stays up until ApplyEdit or Reset lowers it.
        return true;
    }
    void ApplyEdit(int row, int, wxGrid* grid) override
    {
        editing_ = false;
        // The tree is told only when SetGroups reports a change, while the repaint happens either
        // way.
        if (r::SetGroups(table_.List(), table_.CurrentSet(), row, r::GroupsFromChecks(List().Checks())))
            table_.SetChanged();
        grid->ForceRefresh();
    }
    void Reset() override { editing_ = false; }
    void PaintBackground(wxDC&, const wxRect&, const wxGridCellAttr&) override {}
    wxString GetValue() const override { return {}; }
    wxGridCellEditor* Clone() const override { return new GroupCheckListEditor(table_); }

private:
    GroupCheckListBox& List() { return *static_cast<GroupCheckListBox*>(GetControl()); }

    RangeConditionGridTable& table_;
    bool editing_ = false;
};

// Column 2: the titles of the range parameters, nothing else.
class ParameterChoiceEditor : public wxGridCellChoiceEditor {
public:
    explicit ParameterChoiceEditor(const wxArrayString& titles) : wxGridCellChoiceEditor(titles, false) {}

    void BeginEdit(int row, int col, wxGrid* grid) override
    {
        editing_ = true;
        wxGridCellChoiceEditor::BeginEdit(row, col, grid);
        // A cell text that is none of the titles leaves no selection; taking the first title
        // ensures that the editor has a valid choice to commit.
        if (Combo()->GetSelection() == wxNOT_FOUND && Combo()->GetCount() > 0)
            Combo()->SetSelection(0);
    }
    bool EndEdit(int row, int col, const wxGrid* grid, const wxString& oldval, wxString* newval) override
    {
        if (!editing_)
            return false;
        // Lowered before the base class commits, so that a further call for the same edit returns
        // false.
        editing_ = false;
        return wxGridCellChoiceEditor::EndEdit(row, col, grid, oldval, newval);
    }
    wxGridCellEditor* Clone() const override { return new ParameterChoiceEditor(m_choices); }

private:
    bool editing_ = false;
};

}  // namespace

// ---- Table ------------------------------------------------------------------------------

RangeConditionGridTable::RangeConditionGridTable(AnalysisSetList& list) : list_(list) {}

void RangeConditionGridTable::SetChanged()
{
    // The table works without a tree too: until SetTree is called, changes are stored and no item
    // is refreshed.
    if (tree_ != nullptr)
        tree_->RefreshSetItem(set_);
}

int RangeConditionGridTable::GetNumberRows() { return r::kRows; }
int RangeConditionGridTable::GetNumberCols() { return r::kColumns; }
bool RangeConditionGridTable::IsEmptyCell(int row, int) { return !r::HasRow(set_, row); }

wxString RangeConditionGridTable::GetValue(int row, int col)
{
    return wxString::FromUTF8(r::CellText(list_, set_, row, col));
}

void RangeConditionGridTable::SetValue(int row, int col, const wxString& value)
{
    // Text crosses this border as UTF-8 in both directions, matching GetValue. When SetText
    // returns false, neither the tree nor the cells are refreshed.
    if (r::SetText(list_, set_, row, col, value.ToStdString(wxConvUTF8))) {
        SetChanged();
        // The view is null while the table is not attached to a grid.
        if (GetView() != nullptr)
            GetView()->ForceRefresh();
    }
}

wxString RangeConditionGridTable::GetTypeName(int, int col)
{
    if (r::IsCheckColumn(col))
        return wxGRID_VALUE_BOOL;
    if (col >= 0 && col < r::kColumns)
        return StringType();
    return {};
}

bool RangeConditionGridTable::CanGetValueAs(int row, int col, const wxString& typeName)
{
    // Rows beyond the set's conditions refuse every type. Otherwise text is granted in any column
    // as long as the row is editable, and bool or number just in the check columns.
    if (!r::HasRow(set_, row))
        return false;
    if (typeName == wxGRID_VALUE_STRING)
        return !r::IsReadOnly(set_, row);
    if (typeName == wxGRID_VALUE_BOOL || typeName == wxGRID_VALUE_NUMBER)
        return r::IsCheckColumn(col);
    return false;
}

bool RangeConditionGridTable::CanSetValueAs(int row, int col, const wxString& typeName)
{
    return CanGetValueAs(row, col, typeName);
}

bool RangeConditionGridTable::GetValueAsBool(int row, int col) { return r::CellBool(set_, row, col); }

void RangeConditionGridTable::SetValueAsBool(int row, int col, bool value)
{
    // Rows without a condition are dropped here, so a click on an empty row changes nothing. The
    // cells are not repainted by this method; the click handler does that after the call.
    if (!r::HasRow(set_, row))
        return;
    r::SetBool(list_, set_, row, col, value);
    SetChanged();
}

wxString RangeConditionGridTable::GetColLabelValue(int col) { return r::ColumnTitle(col); }

// ---- Grid -------------------------------------------------------------------------------

RangeConditionGrid::RangeConditionGrid(wxWindow* parent, AnalysisSetList& list)
    : wxGrid(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "Conditions of ..."),
      table_(new RangeConditionGridTable(list))
{
    // False leaves the ownership of the table with this class, whose destructor deletes it.
    SetTable(table_, false, wxGridSelectCells);
    EnableGridLines(true);
    SetRowLabelSize(0);
    const wxFont labelFont = GetLabelFont();
    // The headers in the theme's bold label font were cut: at the bottom,
    // and at the sides where a title is wider than its classic width.
    SetColLabelSize(LabelHeightToShow(*this, 20, &labelFont));
    wxArrayString titles;
    for (const auto& parameter : list.RangeParameters())
        titles.Add(wxString::FromUTF8(parameter->title));
    const int widths[r::kColumns] = {60, 120, 120, 60, 60, 90, 120};
    for (int col = 0; col < r::kColumns; ++col) {
        SetColSize(col, WidthToShow(*this, r::ColumnTitle(col), widths[col], kColumnTextPadding, &labelFont));
        // Each column gets its own attribute, and SetColAttr takes over the reference to it, so
        // nothing is released here.
        auto* attr = new wxGridCellAttr;
        if (r::IsCheckColumn(col)) {
            // Read-only keeps wxGrid from opening an editor on a check cell; OnCellLeftClick
            // toggles the value instead.
            attr->SetReadOnly();
            attr->SetRenderer(new wxGridCellBoolRenderer);
            attr->SetAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
        } else {
            attr->SetRenderer(new wxGridCellStringRenderer);
            if (col == r::kGroupsColumn)
                attr->SetEditor(new GroupCheckListEditor(*table_));
            else if (col == r::kFilterColumn)
                attr->SetEditor(new ParameterChoiceEditor(titles));
            else
                attr->SetEditor(new GridTextEditor);
        }
        SetColAttr(col, attr);
    }
    // The empty handler ends the event here. Without it the event would travel up to the parent
    // windows.
    Bind(wxEVT_GRID_CELL_CHANGED, [](wxGridEvent&) {});
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, &RangeConditionGrid::OnCellLeftClick, this);
    Bind(wxEVT_KEY_DOWN, &RangeConditionGrid::OnKeyDown, this);
}

RangeConditionGrid::~RangeConditionGrid()
{
    // The wxGrid destructor runs after this one, so the table is detached first; otherwise the
    // base class would be left with a pointer to a deleted table.
    SetTable(nullptr, false);
    delete table_;
}

void RangeConditionGrid::ShowSet(AnalysisSet* set)
{
    // This has to come before the exchange: saving writes to the table's current set, so an edit
    // still open would otherwise land in the same row of the new set.
    CloseEditor();
    table_->SetCurrentSet(set);
    ForceRefresh();
}

void RangeConditionGrid::SelectConditionRow(int row)
{
    // The row is remembered as given, even when it lies outside the grid and the selection is
    // cleared.
    selectedRow_ = row;
    if (row < 0 || row >= GetNumberRows())
        ClearSelection();
    else
        SelectRow(row, false);
}

void RangeConditionGrid::CloseEditor()
{
    if (IsCellEditControlEnabled()) {
        SaveEditControlValue();
        DisableCellEditControl();
    }
}

void RangeConditionGrid::OnCellLeftClick(wxGridEvent& event)
{
    const int row = event.GetRow();
    const int col = event.GetCol();
    AnalysisSet* set = table_->CurrentSet();
    // EnableEditing acts on the whole grid, so each click sets it anew for the row it hits: off
    // without a set or on a read-only row, on again at the next editable one.
    if (set == nullptr || r::IsReadOnly(set, row)) {
        EnableEditing(false);
        event.Skip();
        return;
    }
    EnableEditing(true);
    if (r::IsCheckColumn(col)) {
        // A text still open in another cell is saved before the toggle, and the repaint then shows
        // both changes.
        CloseEditor();
        table_->SetValueAsBool(row, col, !table_->GetValueAsBool(row, col));
        ForceRefresh();
    }
    // Skipping lets wxGrid handle the click as well, such as moving its cursor to the cell.
    event.Skip();
}

// A handler added with Bind runs before wxGrid's own key handling, so Enter is taken here first,
// and the keys GridEnterKey skips still reach the grid.
void RangeConditionGrid::OnKeyDown(wxKeyEvent& event) { GridEnterKey(*this, event); }
