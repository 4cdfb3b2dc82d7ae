#pragma once

#include "core/multimatch/GelComparison.h"
#include "core/helpers/GroupColour.h"
#include "model/results/TableColumn.h"

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class Gel;
class GelGroup;
class SuperSpot;
struct Spot;

// What one cell of the table holds: a located column with its group, gel and
// spot. Group and gel are -1 where they do not apply (a superspot column
// has neither, a group column no gel); `column` is null outside the table.
struct CellLocation {
    const TableColumn* column = nullptr;
    int group = -1;
    int gel = -1;  // index among the compared gels
    Spot* spot = nullptr;
    bool firstSubColumn = false;  // the first visible spot column of its gel
};

// A cell's value as its getter gave it; only the member of the column's
// value type is meaningful.
// What an export knows of one data row before it forms the row's cells:
// its superspot and that superspot's spot on every compared gel
// (SuperSpotGridTable::FillRowSpots).
struct RowCells {
    SuperSpot* superSpot = nullptr;
    std::span<Spot* const> spots;
};

struct CellValue {
    std::string text;
    int64_t integer = -1;
    double real = -1.0;
};

enum class CellAlignment { Left, Centre, Right };

// How a cell is drawn: the grid adapts these to its own attributes.
struct CellAttributes {
    RgbColour background{255, 255, 255};
    std::optional<RgbColour> textColour;
    bool bold = false;
    CellAlignment horizontal = CellAlignment::Centre;
    CellAlignment vertical = CellAlignment::Centre;
    bool readOnly = true;
    int rowSpan = 1;
    int columnSpan = 1;
};

// SuperSpotGridTable: the model of the superspot results table: one row per
// superspot of a GelComparison, with columns about the superspot, about its
// spot on each compared gel, and statistics of each gel group against its
// reference group.
//
// Grid row 0 is a header that names each gel above its spot columns; grid
// rows 1..N show the superspots of the rows in display order. The grid
// columns are the visible superspot columns, then for each table group the
// visible spot columns of each of its gels followed by its visible group
// columns. Table groups are formed from the compared gels in order (a gel of
// a group not seen yet opens one; every gel counts in the last one), so the
// comparison keeps a group's gels together.
//
// Values are computed when asked for; the table keeps only the row order,
// the groups with their reference groups and the last sort. Numbers that are
// not available print as "N.A." (reals) and "X" (integers). Sorting reorders
// the superspots of the comparison's multi-match itself, which every view
// that lists them follows.
class SuperSpotGridTable {
public:
    // An empty table of the comparison (not owned).
    explicit SuperSpotGridTable(GelComparison* comparison);
    ~SuperSpotGridTable();

    SuperSpotGridTable(const SuperSpotGridTable&) = delete;
    SuperSpotGridTable& operator=(const SuperSpotGridTable&) = delete;

    GelComparison* GetComparison() const { return comparison_; }

    // ---- Columns ---------------------------------------------------------------

    // Appends the column to its kind's block; returns its index in Columns().
    // The long title defaults to the short one.
    int AddColumn(int id, const std::string& shortTitle, const std::string& longTitle, const std::string& format,
                  bool visible, ColumnGetter getter, ColumnComparator compareDescending,
                  ColumnComparator compareAscending, ColumnKind kind, ColumnValueType valueType);
    void SetColumnComparators(int id, ColumnComparator compareDescending, ColumnComparator compareAscending);
    // Gives the column a setter, which makes it editable.
    void SetColumnSetter(int id, ColumnSetter setter);

    // Superspot columns, then spot columns, then group columns.
    const std::vector<std::unique_ptr<TableColumn>>& Columns() const { return columns_; }
    TableColumn* FindColumn(int id) const;
    std::vector<int> GetColumnIds() const;
    std::vector<int> GetSpotColumnIds() const;
    std::vector<int> GetHiddenColumnIds() const;
    void SetColumnVisible(int id, bool visible);
    // With a non-empty list: every column shown, then the listed ones
    // hidden. An empty list changes nothing.
    void SetHiddenColumns(const std::vector<int>& ids);
    int VisibleCount(ColumnKind kind) const;
    void UpdateColumnCount();

    // ---- Rows and groups ----------------------------------------------------------

    // Recomputes the rows (every superspot with `showAll`, else those with
    // an active spot on a compared gel) and the table groups, keeping the
    // reference groups that still exist.
    void Rebuild(bool showAll);
    // A rebuild without all superspots, then the column count.
    void Refresh();

    int GetRowCount() const { return static_cast<int>(rowSuperSpots_.size()); }
    // The superspot of data row `index` (0-based), seen through the
    // comparison; null outside the rows.
    SuperSpot* GetRowSuperSpotPointer(int index) const;
    std::optional<ComparedSuperSpot> GetRowSuperSpot(int index) const;
    // The data row of the superspot, or -1.
    int FindSuperSpotRow(const SuperSpot* superSpot) const;
    // Superspot database id -> position among the superspots with an active
    // spot, from the last rebuild.
    const std::map<int32_t, int>& SuperSpotRows() const { return superSpotRows_; }

    int GetGroupCount() const { return static_cast<int>(groupGelCounts_.size()); }
    int GetGroupGelCount(int group) const;
    // The index of the group's first gel among the compared gels; -1 when
    // the group does not exist.
    int GetGroupFirstGel(int group) const;
    // The group of table group g's first gel; null when g is no table group.
    GelGroup* GetGroup(int group) const;
    // The table group of a compared gel, -1 beyond the last group.
    int GetGroupOfGel(int gelIndex) const;
    // The gel's index within its table group; -1 beyond the last group.
    int GetGelIndexInGroup(int gelIndex) const;
    // The superspot's spot on each gel of the group, null where it has none.
    std::vector<Spot*> GetGroupSpots(const ComparedSuperSpot& superSpot, int group) const;
    std::vector<Spot*> GetGroupSpots(const SuperSpot& superSpot, int group) const;
    // The superspot's spot on every compared gel in order (null where it has
    // none); a group's spots are the run GetGroupFirstGel, GetGroupGelCount.
    void FillRowSpots(const SuperSpot& superSpot, std::vector<Spot*>& spots) const;

    // Reference group of each table group (0 for new groups).
    int GetReferenceGroup(int group) const;
    void SetReferenceGroup(int group, int reference);
    const std::vector<int>& ReferenceGroups() const { return referenceGroups_; }
    // At least two groups, each with more than one gel.
    bool HasGroupStatistics() const { return hasGroupStatistics_; }

    // Set when a rebuild saw a number of compared gels that differs from the
    // one the previous rebuild of any table saw; the range cache of the
    // analysis sets clears it.
    bool GelsChanged() const { return gelsChanged_; }
    void ClearGelsChanged() { gelsChanged_ = false; }

    // ---- Cells ------------------------------------------------------------------

    int GetNumberRows() const { return GetRowCount() + 1; }
    int GetNumberCols() const { return columnCount_; }
    bool IsEmptyCell(int, int) const { return false; }
    CellLocation LocateCell(int row, int col) const;
    // The value of the column for data row `index` in group g on compared
    // gel `gelIndex` with the spot there.
    // `row`, when given, is what the caller already knows of that row: the
    // cells take the superspot and the group columns their spots from it
    // instead of looking each one up.
    CellValue GetCellValue(int index, const TableColumn& column, int group, int gelIndex, Spot* spot,
                           const RowCells* row = nullptr) const;
    std::string GetValue(int row, int col) const;
    // Appends the text GetValue(row, col) gives to `out`, for a cell that
    // LocateCell(row, col) located (a column's location from row 0 serves
    // every row once its spot is that row's: see SpotForCell). Exports call
    // it for every cell, so it forms numbers in place.
    void AppendValue(int row, const CellLocation& cell, std::string& out, const RowCells* rowCells = nullptr) const;
    // The spot a located column shows in data row `row` (LocateCell's spot).
    Spot* SpotForCell(int row, const CellLocation& cell) const;
    void SetValue(int row, int col, const std::string& text);
    std::string GetRowLabelValue(int row) const;
    std::string GetColLabelValue(int col) const;
    CellAttributes GetAttr(int row, int col) const;

    // Paint the "Fac" cells in the comparison's regulation-class colours.
    void SetColourFactorCells(bool colour) { colourFactorCells_ = colour; }
    bool ColourFactorCells() const { return colourFactorCells_; }
    // The gel the user works on; its selected spots show bold.
    void SetCurrentGel(Gel* gel) { currentGel_ = gel; }
    Gel* CurrentGel() const { return currentGel_; }

    // ---- Selection ------------------------------------------------------------

    // Deselects every spot of the experiment's own comparison.
    void ClearSpotSelection();
    // Selects or deselects the superspot's spots on every gel of the
    // experiment.
    void SetSuperSpotSelected(SuperSpot& superSpot, bool selected);

    // ---- Sorting -----------------------------------------------------------------

    // Orders the superspots by the column's value in group g on compared gel
    // `gelIndex`: largest first for a direction above 0, smallest first
    // below 0; 0 alternates between the two, starting with largest first.
    void SortRows(const TableColumn* column, int group, int gelIndex, int direction);
    // Sorts by the grid column, as a click on its header does.
    void SortByColumnIndex(int col);
    // Sorts again as last time, when there was a sort and the table has
    // group statistics; false otherwise.
    bool ReapplySort();
    const TableColumn* SortColumn() const { return sortColumn_; }
    int SortGroup() const { return sortGroup_; }
    int SortGel() const { return sortGel_; }
    // Restores a stored sort without sorting.
    void SetSort(const TableColumn* column, int group, int gelIndex);

private:
    const TableColumn* VisibleColumn(ColumnKind kind, int n) const;
    void RecountVisible();
    void AppendCell(const TableColumn& column, const CellValue& value, std::string& out) const;

    GelComparison* comparison_;
    std::vector<int> rowSuperSpots_;
    std::map<int32_t, int> superSpotRows_;
    std::vector<int> groupGelCounts_;
    std::vector<int> groupFirstGels_;
    std::vector<int> referenceGroups_;
    std::vector<std::unique_ptr<TableColumn>> columns_;
    // Visible columns of each kind in block order (superspot, spot, group).
    std::vector<const TableColumn*> visibleSuperSpot_;
    std::vector<const TableColumn*> visibleSpot_;
    std::vector<const TableColumn*> visibleGroup_;
    int registeredSuperSpot_ = 0;
    int registeredSpot_ = 0;
    int registeredGroup_ = 0;
    int columnCount_ = 0;
    const TableColumn* sortColumn_ = nullptr;
    int sortGroup_ = -1;
    int sortGel_ = -1;
    bool hasGroupStatistics_ = false;
    bool colourFactorCells_ = false;
    bool gelsChanged_ = false;
    Gel* currentGel_ = nullptr;
};
