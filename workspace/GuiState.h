#pragma once

#include <array>
#include <string>
#include <vector>

class Experiment;
class Gel;

// The window state of an experiment window, kept as object info
// "LAST_GUI_STATE" of the experiment: the zoom view's ten bookmarks, the
// gels included in the analysis ("TABLE_CONTENT"), the gels of the zoom view
// ("MULTIVIEW_CONTENT") and the results table's display state ("STAT_...").
// Numbers are reals except the group and gel ids, which are integers.

struct GuiBookmark {
    int x = -1;
    int y = -1;
    double zoom = -1.0;  // -1: empty
};

struct GuiTableState {
    bool localScale = false;
    bool averageView = false;
    int sortColumnId = 0;  // 0: none
    bool sortDescending = false;
    int sortGel = 0;
    int sortGroup = 0;
    std::vector<int> referenceGroups;
    std::vector<int> hiddenColumns;
};

struct GuiStateContent {
    std::array<GuiBookmark, 10> bookmarks{};
    std::vector<Gel*> tableGels;  // in group order
    std::vector<Gel*> zoomGels;   // in zoom-view order
    GuiTableState table;
};

// What restoring drives, in the order the stored tree names it.
class GuiStateTarget {
public:
    virtual ~GuiStateTarget() = default;
    virtual void SetBookmark(int index, int x, int y, double zoom) = 0;
    virtual void SetGelsInAnalysis(const std::vector<Gel*>& gels, bool value) = 0;
    virtual void ReloadStatistics() = 0;
    virtual void TakeToZoomView(const std::vector<Gel*>& gels, bool onlyNew) = 0;
    // The restored display state of the results table (nothing while the
    // window has none).
    virtual void ApplyTableState(const GuiTableState& /*state*/) {}
};

// Writes the state under a new operation "UPDATE_GUI_STATE" (the old tree
// ends with it) and commits. Nothing is written, and false returned, for a
// read-only experiment, while the database shows a past state, or when the
// operation cannot begin: the rows would carry no operation, and ending the
// stored tree under none would lose it.
bool SaveGuiState(Experiment& experiment, const GuiStateContent& content);

// Reads the stored tree and drives the target: bookmarks with all three
// values (x, y, zoom) for numbers 0 to 9, gels that still exist, each list
// once it is complete. False when nothing is stored.
bool RestoreGuiState(Experiment& experiment, GuiStateTarget& target);

// The table state with what lies outside a table of `groupCount` groups of
// `gelsPerGroup` gels and `referenceCount` reference groups left out:
// reference groups beyond the count or naming no group, and a sort gel or
// group outside the table (reset to 0).
GuiTableState FitTableState(GuiTableState state, int groupCount, int gelsPerGroup, int referenceCount);
