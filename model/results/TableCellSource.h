#pragma once

#include "core/helpers/GroupColour.h"

#include <string>

class Gel;
class SuperSpotGridTable;
struct TableColumn;

// What the table exports read of a cell beyond its text.
struct CellInfo {
    // The column label for row 0, the cell text for data rows.
    std::string text;
    const TableColumn* column = nullptr;
    // The cell's compared gel; for a group column the group's last gel;
    // null for superspot columns.
    Gel* gel = nullptr;
};

// TableCellSource: a superspot table as the exports see it: the table
// itself, and the texts, gels and colours of its cells. The results hub that
// owns the table provides it; the defaults answer from the table alone.
class TableCellSource {
public:
    virtual ~TableCellSource() = default;

    virtual SuperSpotGridTable& GetTable() = 0;

    virtual CellInfo GetCellInfo(int row, int col);
    // White for superspot columns; the colour of the gel's group (spot
    // columns) or of the group (group columns), as the light tint when
    // `shaded` and the colour is not white.
    virtual RgbColour GetColumnColour(bool shaded, int col);
};

// The answers of the defaults, for a hub that overrides one and still wants
// the other behaviour for some cells.
CellInfo GetTableCellInfo(const SuperSpotGridTable& table, int row, int col);
RgbColour GetTableColumnColour(const SuperSpotGridTable& table, bool shaded, int col);
