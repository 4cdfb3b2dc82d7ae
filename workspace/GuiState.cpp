/*
 * Stores a window's state as a tree of keyed rows and drives a target from it later. Saving runs
 * inside one database operation: the old tree is ended, the new one is written through TreeWriter,
 * and a refusal anywhere rolls everything back. Restoring makes one pass over the rows and counts
 * on children arriving before their parent: values are gathered until the parent's row hands them
 * over. A change to the keys or their order on one side needs the same change on the other.
 */
#include "workspace/GuiState.h"

#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/journal/ObjectInfoRecord.h"

#include <cmath>
#include <optional>

namespace {

const std::string kRoot = "LAST_GUI_STATE";

// Writes rows under one operation and returns each row's id, to be used as the parent of further
// rows. The first failure is remembered, so callers may chain writes unchecked: a parent of -1
// never reaches the record, and one look at Failed at the end is enough.
class TreeWriter {
public:
    TreeWriter(ExperimentObjectInfo& record, int operation) : record_(record), operation_(operation) {}

    // After the first refusal nothing more is written: each would be
    // refused and told about again (a full disk), and the state is not
    // stored either way.
    int Text(int parent, const std::string& key)
    {
        const std::string empty;
        return failed_ ? -1 : Keep(record_.WriteValue(operation_, parent, key, 0.0, false, &empty));
    }
    int Real(int parent, const std::string& key, double value)
    {
        return failed_ ? -1 : Keep(record_.WriteValue(operation_, parent, key, value, false, nullptr));
    }
    int Int(int parent, const std::string& key, int value)
    {
        return failed_ ? -1 : Keep(record_.WriteValue(operation_, parent, key, value, true, nullptr));
    }
    void GelIds(int parent, const std::vector<Gel*>& gels)
    {
        for (Gel* gel : gels) {
            // A gel is found again by group id and gel id together, so one without a group cannot
            // be stored.
            if (gel == nullptr || gel->Group() == nullptr)
                continue;
            // The group id goes before the gel id, for every gel, because the reader uses up the
            // group id with each gel. Gels 12 and 15 of group 4 give 4, 12, 4, 15.
            Int(parent, "GRP_ID", gel->Group()->Id());
            Int(parent, "GEL_ID", gel->DatabaseId());
        }
    }
    bool Failed() const { return failed_; }

private:
    int Keep(int id)
    {
        if (id < 1)
            failed_ = true;
        return id;
    }

    ExperimentObjectInfo& record_;
    int operation_;
    bool failed_ = false;
};

int Truncated(double value)
{
    // Converting a double outside the range of int is undefined in C++, so such values and NaN
    // become 0. 3.9 gives 3, -2.5 gives -2 and 3000000000 gives 0; the two limits themselves also
    // give 0.
    if (!std::isfinite(value) || value >= 2147483647.0 || value <= -2147483648.0)
        return 0;
    return static_cast<int>(value);
}

}  // namespace

bool SaveGuiState(Experiment& experiment, const GuiStateContent& content)
{
    DatabaseManager* db = experiment.GetOpenDatabase();
    if (db == nullptr || experiment.IsReadOnly() || db->HistoryOperation() != 0 || experiment.DatabaseId() < 1)
        return false;
    // Once the operation has begun, every way out of this function ends it, with Rollback on a
    // refusal or with Commit.
    const int operation = db->BeginOperation("UPDATE_GUI_STATE", experiment.DatabaseId());
    if (operation < 1)
        return false;
    ExperimentObjectInfo record(experiment);
    // All of the state or none of it: a refusal was reported once, and what
    // was sent before it goes.
    if (!record.DeleteKey(operation, 0, kRoot)) {
        static_cast<void>(db->Rollback());  // the state is not stored either way
        return false;
    }
    TreeWriter writer(record, operation);
    const int root = writer.Text(0, kRoot);
    if (root < 1) {
        static_cast<void>(db->Rollback());  // the state is not stored either way
        return false;
    }
    // All ten bookmarks are written, the empty ones with their -1 values, so restoring passes
    // those on to the target too. The entry's own value is the bookmark's number.
    for (std::size_t i = 0; i < content.bookmarks.size(); ++i) {
        const GuiBookmark& bookmark = content.bookmarks[i];
        const int entry = writer.Real(root, "ZVIEW_BOOKMARK", static_cast<double>(i));
        writer.Real(entry, "BOOKMARK_X", bookmark.x);
        writer.Real(entry, "BOOKMARK_Y", bookmark.y);
        writer.Real(entry, "BOOKMARK_ZOOM", bookmark.zoom);
    }
    writer.GelIds(writer.Text(root, "TABLE_CONTENT"), content.tableGels);
    writer.GelIds(writer.Text(root, "MULTIVIEW_CONTENT"), content.zoomGels);
    const GuiTableState& table = content.table;
    writer.Real(root, "STAT_LOCAL_SCALE", table.localScale ? 1 : 0);
    writer.Real(root, "STAT_AVERAGE_VIEW", table.averageView ? 1 : 0);
    writer.Real(root, "STAT_LASTSORT_COLID", table.sortColumnId);
    writer.Real(root, "STAT_LASTSORT_DIR", table.sortDescending ? 1 : 0);
    writer.Real(root, "STAT_LASTSORT_GEL", table.sortGel);
    writer.Real(root, "STAT_LASTSORT_GROUP", table.sortGroup);
    // One row per group under a repeated key; the reader appends them in the order they arrive.
    for (int group : table.referenceGroups)
        writer.Real(root, "STAT_REF_GROUP", group);
    for (int column : table.hiddenColumns)
        writer.Real(root, "STAT_HIDDEN_COL", column);
    if (writer.Failed()) {
        static_cast<void>(db->Rollback());  // the state is not stored either way
        return false;
    }
    return db->Commit();
}

bool RestoreGuiState(Experiment& experiment, GuiStateTarget& target)
{
    ExperimentObjectInfo record(experiment);
    const std::vector<ObjectInfoRow> rows = record.ReadValues(kRoot, 3, 0);
    if (rows.empty())
        return false;
    // These hold the children's values until the row of their parent uses them.
    std::optional<double> x;
    std::optional<double> y;
    std::optional<double> zoom;
    int groupId = 0;
    std::vector<Gel*> gathered;
    GuiTableState table;
    bool tableSeen = false;
    for (const ObjectInfoRow& row : rows) {
        const std::string& key = row.infoType;
        const double value = row.number;
        if (key == "BOOKMARK_X") {
            x = value;
        } else if (key == "BOOKMARK_Y") {
            y = value;
        } else if (key == "BOOKMARK_ZOOM") {
            zoom = value;
        } else if (key == "ZVIEW_BOOKMARK") {
            const int index = Truncated(value);
            // Comparing value with index rejects fractions and whatever Truncated turned into 0: 3
            // is accepted, 3.5 becomes 3 and is refused, and so is NaN.
            if (index >= 0 && index <= 9 && value == index && x && y && zoom && std::isfinite(*zoom))
                target.SetBookmark(index, Truncated(*x), Truncated(*y), *zoom);
            // Cleared even when the bookmark was refused, so that an incomplete one cannot borrow
            // values from the one before it.
            x.reset();
            y.reset();
            zoom.reset();
        } else if (key == "GRP_ID") {
            groupId = Truncated(value);
        } else if (key == "GEL_ID") {
            if (groupId > 0) {
                if (Gel* gel = experiment.FindGel(groupId, Truncated(value)))
                    gathered.push_back(gel);
            }
            // Each gel needs a group id of its own; a gel id without one is passed over.
            groupId = 0;
        } else if (key == "TABLE_CONTENT") {
            target.SetGelsInAnalysis(gathered, true);
            // Emptied so that the analysis gels do not turn up in the zoom view's list as well.
            gathered.clear();
            target.ReloadStatistics();
        } else if (key == "MULTIVIEW_CONTENT") {
            target.TakeToZoomView(gathered, false);
            gathered.clear();
        } else if (key.rfind("STAT_", 0) == 0) {
            tableSeen = true;
            const int number = Truncated(value);
            if (key == "STAT_LOCAL_SCALE")
                table.localScale = value != 0;
            else if (key == "STAT_AVERAGE_VIEW")
                table.averageView = value != 0;
            else if (key == "STAT_LASTSORT_COLID")
                table.sortColumnId = number;
            else if (key == "STAT_LASTSORT_DIR")
                table.sortDescending = value != 0;
            else if (key == "STAT_LASTSORT_GEL")
                table.sortGel = number;
            else if (key == "STAT_LASTSORT_GROUP")
                table.sortGroup = number;
            else if (key == "STAT_REF_GROUP")
                table.referenceGroups.push_back(number);
            else if (key == "STAT_HIDDEN_COL")
                table.hiddenColumns.push_back(number);
        }
    }
    // Applied after the loop, because the table state is spread over many rows. Without a single
    // "STAT_" row the target is left alone rather than given defaults.
    if (tableSeen)
        target.ApplyTableState(table);
    return true;
}

GuiTableState FitTableState(GuiTableState state, int groupCount, int gelsPerGroup, int referenceCount)
{
    std::vector<int> references;
    for (int group : state.referenceGroups) {
        // Only valid groups use up a place. With 4 groups and 2 reference places, 5, 1, 3, 0
        // becomes 1, 3: the 5 names no group, and the 0 comes after both places are taken.
        if (static_cast<int>(references.size()) >= referenceCount)
            break;
        if (group >= 0 && group < groupCount)
            references.push_back(group);
    }
    state.referenceGroups = std::move(references);
    if (state.sortGroup < 0 || state.sortGroup >= groupCount)
        state.sortGroup = 0;
    if (state.sortGel < 0 || state.sortGel >= gelsPerGroup)
        state.sortGel = 0;
    return state;
}
