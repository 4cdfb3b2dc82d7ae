/*
 * Keeps one analysis set in memory and stores it in the database. Name, flags, colour, set
 * operation and filters travel as object-info rows through record_, while the member spots go
 * through AnalysisSetRowStore and are loaded when first needed. Filter bounds are held divided by
 * their column's factor and multiplied back when handed out. The list leads to the owner, the
 * database and the hub; without a hub, factors fall back to 1 and applied filters fail. Setters
 * change memory only, so a Save or Store call must follow to keep the change.
 */
#include "core/analysisset/AnalysisSet.h"

#include "core/analysisset/AnalysisSetOwner.h"
#include "core/analysisset/AnalysisSetRowStore.h"
#include "core/analysisset/AnalysisSets.h"
#include "core/database/DatabaseManager.h"
#include "core/journal/ObjectInfoStore.h"
#include "core/spot/Spot.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// Written with the rows and used again to find them, so a changed text would no longer match sets
// already stored.
const char* const kObjectType = "ANALYS_SET";

// The five values SaveHeader rewrites.
const char* const kHeaderKeys[] = {"NAME", "DESC", "FLAG", "EXPORTED", "COLOR"};

// Reported as the upper limit of a set that has no filter to take it from.
constexpr float kDefaultUpperFactorLimit = 1000.0f;

CoreServices* CoreOfList(const AnalysisSets* list)
{
    const AnalysisSetOwner* owner = list != nullptr ? list->Owner() : nullptr;
    return owner != nullptr ? owner->OwnerServices() : nullptr;
}

// A float as the double with the same shortest decimal form, so that a
// bound held as 0.1f is stored as 0.1 and not as 0.100000001490116.
double StoredReal(float value)
{
    // Infinity and NaN have no decimal form to go through and are passed on unchanged.
    if (!std::isfinite(value))
        return value;
    char text[32];
    // to_chars writes no terminating zero, so the parse below takes its end from written.ptr.
    const auto written = std::to_chars(text, text + sizeof text, value);
    // Starts as the plain conversion, which remains the result if the parse fails.
    double result = value;
    std::from_chars(text, written.ptr, result);
    return result;
}

// A bound divided by its factor; a factor of 0 (from damaged data) leaves
// the bound as it is instead of making it infinite.
float ByFactor(float value, float factor)
{
    return factor != 0.0f ? value / factor : value;
}

double Flag(bool value)
{
    return value ? 1.0 : 0.0;
}

// The number of a stored value truncated to 32 bits; out-of-range values
// saturate rather than being undefined.
int32_t TruncatedInt(double number)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, ends here
    // too. The limits lie one beyond the int range because truncation comes last: -2147483648.9
    // still gives -2147483648.
    if (!(number > -2147483649.0))
        return INT32_MIN;
    if (!(number < 2147483648.0))
        return INT32_MAX;
    return static_cast<int32_t>(number);
}

// COLOR holds red + 256 green + 65536 blue + 2 x 2^24, or -1 for no colour.
constexpr double kNoColour = -1.0;

// Red 255, green 128, blue 0 gives 33554432 + 32768 + 255 = 33587455. The result is always
// positive, so it cannot be taken for kNoColour, and a double holds it exactly.
double PackColour(RgbColour colour)
{
    const uint32_t packed = 0x02000000u | (static_cast<uint32_t>(colour.blue) << 16) |
                            (static_cast<uint32_t>(colour.green) << 8) | colour.red;
    return static_cast<double>(packed);
}

// Reads only the low 24 bits, so the 2 x 2^24 part drops out: 33587455 gives 255, 128, 0 again.
// The caller must sort out negative values first.
RgbColour UnpackColour(double stored)
{
    const auto packed = static_cast<uint32_t>(TruncatedInt(stored));
    return {static_cast<uint8_t>(packed & 0xFFu), static_cast<uint8_t>((packed >> 8) & 0xFFu),
            static_cast<uint8_t>((packed >> 16) & 0xFFu)};
}

}  // namespace

// Keeps a reference to the set that contains it, so a record must never be carried over to another
// set. The set may still be under construction here, as the reference is only stored.
AnalysisSet::Record::Record(const AnalysisSet& set, CoreServices* core) : ObjectInfoRecord(core, kObjectType), set_(set)
{
}

// Asked of the set at each call rather than kept, so the record follows the owner's current
// database id.
int AnalysisSet::Record::GetExperimentId() const
{
    return set_.ExperimentDatabaseId();
}

AnalysisSet::AnalysisSet(int32_t id, AnalysisSets* list)
    : record_(*this, CoreOfList(list)), id_(id), list_(list)
{
}

// The copy gets a record bound to itself and a fresh lazy state. The members are not copied. It
// shares id and list with the original, so both read and write the same stored rows.
AnalysisSet::AnalysisSet(const AnalysisSet& other)
    : LazyObject(),
      record_(*this, CoreOfList(other.list_)),
      operation_(other.operation_),
      operand1_(other.operand1_),
      operand2_(other.operand2_),
      filters_(other.filters_),
      id_(other.id_),
      name_(other.name_),
      description_(other.description_),
      flags_(other.flags_),
      colour_(other.colour_),
      hasColour_(other.hasColour_),
      list_(other.list_)
{
}

AnalysisSet::~AnalysisSet() = default;

Experiment* AnalysisSet::GetExperiment() const
{
    return list_ != nullptr ? list_->GetExperiment() : nullptr;
}

// Gives 0 when the set has no list or the list has no owner.
int AnalysisSet::ExperimentDatabaseId() const
{
    const AnalysisSetOwner* owner = list_ != nullptr ? list_->Owner() : nullptr;
    return owner != nullptr ? owner->DatabaseId() : 0;
}

// Stored by SaveAttributes only; SaveHeader leaves these three values out.
void AnalysisSet::SetOperation(int32_t operation, int32_t operand1, int32_t operand2)
{
    operation_ = operation;
    operand1_ = operand1;
    operand2_ = operand2;
}

// Only the properties whose bits are in mask change; the other arguments are ignored.
void AnalysisSet::SetProperties(const std::string& name, const std::string& description, RgbColour colour,
                                bool disjunct, unsigned mask)
{
    if ((mask & kNameBit) != 0) {
        name_ = name;
        // The list settles the name in place, so name_ can differ from the name asked for. A set
        // without a list takes it as given.
        if (list_ != nullptr)
            list_->MakeUniqueSetName(id_, name_);
    }
    if ((mask & kDescriptionBit) != 0)
        description_ = description;
    if ((mask & kColourBit) != 0)
        SetColour(colour);
    if ((mask & kDisjunctBit) != 0)
        flags_ = disjunct ? (flags_ | kDisjunct) : (flags_ & ~kDisjunct);
}

// The entry belongs to the hub, not to the set. The result is null when there is no list or no
// hub.
AnalysisSetDisplayEntry* AnalysisSet::GetListEntry()
{
    AnalysisSetHub* hub = list_ != nullptr ? list_->Hub() : nullptr;
    return hub != nullptr ? &hub->GetDisplayEntry(id_) : nullptr;
}

// ---- Filters ---------------------------------------------------------------

float AnalysisSet::FactorOf(int32_t columnId) const
{
    const AnalysisSetHub* hub = list_ != nullptr ? list_->Hub() : nullptr;
    const std::optional<float> factor = hub != nullptr ? hub->RangeFactor(columnId) : std::nullopt;
    // A factor of 0 would turn every bound into infinity.
    return factor.has_value() && *factor != 0.0f ? *factor : 1.0f;
}

// The common range check for filter indexes: negative or too large gives null, which the callers
// turn into false.
const AnalysisSetFilter* AnalysisSet::FilterAt(int32_t index) const
{
    if (index < 0 || index >= FilterCount())
        return nullptr;
    return &filters_[static_cast<std::size_t>(index)];
}

void AnalysisSet::AddFilter(int32_t columnId, float lower, float upper, bool inverted, bool applied,
                            const std::vector<int32_t>& groups, float parameter)
{
    AnalysisSetFilter filter;
    filter.columnId = columnId;
    // Fetched before the bounds, which are divided by it. With a factor of 100 a lower bound of 50
    // is held as 0.5, and GetFilter returns 50 again.
    filter.factor = FactorOf(columnId);
    filter.inverted = inverted;
    filter.applied = applied;
    filter.groups = groups;
    // A filter without groups starts as disjunctive; SetFilter can set the mark separately.
    filter.disjunctive = groups.empty();
    filter.parameter = parameter;
    filter.lower = ByFactor(lower, filter.factor);
    filter.upper = ByFactor(upper, filter.factor);
    filters_.push_back(std::move(filter));
}

// Changes only the parts named in mask. The order of the steps matters, because later ones build
// on or override earlier ones.
bool AnalysisSet::SetFilter(int32_t index, int32_t columnId, float lower, float upper, bool inverted, bool applied,
                            const std::vector<int32_t>& groups, bool disjunctive, float parameter, unsigned mask)
{
    if (FilterAt(index) == nullptr)
        return false;
    AnalysisSetFilter& filter = filters_[static_cast<std::size_t>(index)];
    // The new column's factor has to be in place before the bounds are divided. If the bounds are
    // not in the mask, their held values stay and read differently: 0.5 reads as 50 under factor
    // 100 but as 0.5 under factor 1.
    if ((mask & kFilterColumn) != 0)
        filter.factor = FactorOf(columnId);
    if ((mask & kFilterApplied) != 0)
        filter.applied = applied;
    if ((mask & kFilterGroups) != 0) {
        filter.groups = groups;
        filter.disjunctive = groups.empty();
    }
    // Comes after the groups, so that an explicit value wins over the one derived from them.
    if ((mask & kFilterDisjunctive) != 0)
        filter.disjunctive = disjunctive;
    if ((mask & kFilterInverted) != 0)
        filter.inverted = inverted;
    if ((mask & kFilterParameter) != 0)
        filter.parameter = parameter;
    if ((mask & kFilterLower) != 0)
        filter.lower = ByFactor(lower, filter.factor);
    if ((mask & kFilterUpper) != 0)
        filter.upper = ByFactor(upper, filter.factor);
    if ((mask & kFilterColumn) != 0)
        filter.columnId = columnId;
    return true;
}

// The filters behind the removed one move down by one, so indexes held by a caller shift.
bool AnalysisSet::RemoveFilter(int32_t index)
{
    if (FilterAt(index) == nullptr)
        return false;
    filters_.erase(filters_.begin() + index);
    return true;
}

// Each output pointer may be null when its value is not wanted. With a bad index nothing is
// written.
bool AnalysisSet::GetFilterNoGroups(int32_t index, int32_t* columnId, float* lower, float* upper, bool* inverted,
                                    bool* applied, bool* disjunctive, float* parameter) const
{
    const AnalysisSetFilter* filter = FilterAt(index);
    if (filter == nullptr)
        return false;
    if (columnId != nullptr)
        *columnId = filter->columnId;
    if (lower != nullptr)
        *lower = filter->lower * filter->factor;
    if (upper != nullptr)
        *upper = filter->upper * filter->factor;
    if (inverted != nullptr)
        *inverted = filter->inverted;
    if (applied != nullptr)
        *applied = filter->applied;
    if (disjunctive != nullptr)
        *disjunctive = filter->disjunctive;
    if (parameter != nullptr)
        *parameter = filter->parameter;
    return true;
}

bool AnalysisSet::GetFilter(int32_t index, int32_t* columnId, float* lower, float* upper, bool* inverted,
                            bool* applied, std::vector<int32_t>& groups, bool* disjunctive, float* parameter) const
{
    if (!GetFilterNoGroups(index, columnId, lower, upper, inverted, applied, disjunctive, parameter))
        return false;
    // The index needs no second check, since the call above has already refused a bad one.
    groups = filters_[static_cast<std::size_t>(index)].groups;
    return true;
}

// The factor limits are the bounds of the first filter, in the column's own unit. Without filters
// the range reads as 0 to 1000.
float AnalysisSet::GetLowerFactorLimit() const
{
    return filters_.empty() ? 0.0f : filters_.front().lower * filters_.front().factor;
}

float AnalysisSet::GetUpperFactorLimit() const
{
    return filters_.empty() ? kDefaultUpperFactorLimit : filters_.front().upper * filters_.front().factor;
}

// Without a filter there is nowhere to keep the limit, and the value is dropped.
void AnalysisSet::SetLowerFactorLimit(float value)
{
    if (!filters_.empty())
        filters_.front().lower = ByFactor(value, filters_.front().factor);
}

void AnalysisSet::SetUpperFactorLimit(float value)
{
    if (!filters_.empty())
        filters_.front().upper = ByFactor(value, filters_.front().factor);
}

bool AnalysisSet::IsPureDisjunctive() const
{
    // An empty list is ruled out here because the loop below would otherwise accept it.
    if (HasFlag(kAutoFactorSet) || filters_.empty())
        return false;
    for (const AnalysisSetFilter& filter : filters_) {
        if (!filter.disjunctive)
            return false;
    }
    return true;
}

// Updates perGroup in place and returns whether all applied filters passed. With no applied filter
// it returns true and leaves perGroup as it was.
bool AnalysisSet::EvaluateFilters(const ComparedSuperSpot& superSpot, std::span<uint8_t> perGroup)
{
    AnalysisSetHub* hub = list_ != nullptr ? list_->Hub() : nullptr;
    // One buffer serves all filters and is not reset between them, so each call to the hub
    // receives what the call before left in it.
    std::vector<uint8_t> working(perGroup.begin(), perGroup.end());
    bool ok = true;
    for (const AnalysisSetFilter& filter : filters_) {
        if (!filter.applied)
            continue;
        // The bounds go to the hub in their held form, without the factor. A set without a hub
        // fails each applied filter.
        const bool result = hub != nullptr && hub->EvaluateRangeCondition(
                                                  filter.columnId, superSpot, filter.groups, filter.disjunctive,
                                                  filter.inverted, filter.lower, filter.upper, filter.parameter,
                                                  working);
        // With perGroup at 1, 0 and working at 0, 1, a passed filter gives 1, 1 and a failed one
        // 0, 0. A later filter that passes can set a group again, but the return value stays
        // false.
        for (std::size_t k = 0; k < perGroup.size(); ++k)
            perGroup[k] = (result && (perGroup[k] != 0 || working[k] != 0)) ? 1 : 0;
        if (!result)
            ok = false;
    }
    return ok;
}

// ---- Members -----------------------------------------------------------------

bool AnalysisSet::LookupMember(const Gel* gel, int32_t spotId, bool& removed)
{
    // The look-up is only meaningful once the stored members are in memory.
    EnsureLoaded();
    const std::optional<bool> found = members_.Lookup(gel, spotId);
    if (!found.has_value())
        return false;
    // Written only when the spot is found. False from this method therefore means that the spot is
    // unknown to the set, while true with removed set means that it is listed but marked as
    // removed.
    removed = *found;
    return true;
}

void AnalysisSet::SetMembers(std::span<Spot* const> spots, std::span<const uint8_t> removed, bool clear)
{
    // A full replacement needs no stored members and skips the load, which also lets DoLoad call
    // this method without starting another load. An addition loads first, so that the new entries
    // join the stored ones.
    if (clear)
        members_.Reset(spots.size());
    else
        EnsureLoaded();
    for (std::size_t i = 0; i < spots.size(); ++i) {
        const Spot* spot = spots[i];
        if (spot == nullptr)
            continue;
        // The marks may be fewer than the spots; a spot without one counts as not removed.
        const bool isRemoved = i < removed.size() && removed[i] != 0;
        members_.Set(spot->gel, spot->id, spot->GetSuperSpotId(), isRemoved);
    }
}

// Writes rows only and leaves members_ untouched; SetMembers is the counterpart for memory.
// Without an open database it does nothing.
void AnalysisSet::StoreMembers(int operation, std::span<const int32_t> superSpotIds, bool removed)
{
    if (DatabaseManager* db = record_.OpenDatabase())
        AnalysisSetRowStore(*db).StoreAnalysisSetMembers(operation, ExperimentDatabaseId(), id_, superSpotIds,
                                                         removed);
}

// Empties the set in the database and in memory. The flag is cleared in memory only and reaches
// the stored FLAG value with the next header or attribute save.
void AnalysisSet::ClearMembers(int operation)
{
    if (DatabaseManager* db = record_.OpenDatabase())
        AnalysisSetRowStore(*db).DeleteAnalysisSet(operation, ExperimentDatabaseId(), id_);
    members_.Reset(0);
    flags_ &= ~kManualMembers;
}

bool AnalysisSet::DoLoad()
{
    // Id 0 means that the set has no stored form, so there are no rows to load.
    if (id_ == 0)
        return false;
    AnalysisSetOwner* owner = list_ != nullptr ? list_->Owner() : nullptr;
    DatabaseManager* db = record_.OpenDatabase();
    if (owner == nullptr || db == nullptr)
        return false;
    std::vector<Spot*> spots;
    std::vector<uint8_t> removed;
    AnalysisSetRowStore(*db).LoadAnalysisSetSpots(*owner, owner->DatabaseId(), id_, spots, removed);
    // Must replace rather than add: adding would call EnsureLoaded in the middle of the load.
    SetMembers(spots, removed, true);
    return true;
}

void AnalysisSet::DoUnload()
{
    // Drops the members only; properties and filters stay in memory.
    members_.Reset(0);
}

std::string AnalysisSet::GetLoadingText() const
{
    return "Loading analysis set members...";
}

// ---- Storage -------------------------------------------------------------------

void AnalysisSet::WriteHeaderValues(int operation)
{
    // Text values pass a string and the number 0, numeric ones a null string. Both callers delete
    // the old rows before they come here.
    record_.WriteValue(operation, 0, "NAME", 0, false, &name_);
    record_.WriteValue(operation, 0, "DESC", 0, false, &description_);
    record_.WriteValue(operation, 0, "FLAG", flags_, true, nullptr);
    // Repeats one bit of FLAG as a value of its own. ReadAttributes does not read it back but
    // takes the bit from FLAG.
    record_.WriteValue(operation, 0, "EXPORTED", Flag(HasFlag(kExported)), true, nullptr);
    record_.WriteValue(operation, 0, "COLOR", hasColour_ ? PackColour(colour_) : kNoColour, false, nullptr);
}

// Deletes the stored attributes and writes them all again. Filters form a tree: one FILTERS row,
// below it a CONDITION row for each filter, and below that the filter's values.
void AnalysisSet::SaveAttributes(int operation)
{
    // A refusal is reported and fails a batch line.
    static_cast<void>(record_.DeleteKey(operation, -1, std::nullopt));
    WriteHeaderValues(operation);
    record_.WriteValue(operation, 0, "LOGICAL_SET_OP", operation_, false, nullptr);
    record_.WriteValue(operation, 0, "LOGICAL_SET_S1", operand1_, false, nullptr);
    record_.WriteValue(operation, 0, "LOGICAL_SET_S2", operand2_, false, nullptr);
    const std::string empty;
    const int filtersId = record_.WriteValue(operation, 0, "FILTERS", 0, false, &empty);
    // The row's id is the parent of the conditions, so without it they cannot be written.
    if (filtersId <= 0)
        return;
    for (const AnalysisSetFilter& filter : filters_) {
        const int condition = record_.WriteValue(operation, filtersId, "CONDITION", 0, false, &empty);
        if (condition <= 0)
            return;
        // Writes one value below the current condition, so that the calls that follow name only
        // key and value.
        const auto real = [&](const char* key, double value) {
            record_.WriteValue(operation, condition, key, value, false, nullptr);
        };
        real("FILTER_ID", filter.columnId);
        real("FILTER_FAC", StoredReal(filter.factor));
        real("FILTER_INV", Flag(filter.inverted));
        real("FILTER_APP", Flag(filter.applied));
        real("FILTER_DISJ", Flag(filter.disjunctive));
        real("FILTER_PAR", StoredReal(filter.parameter));
        // Bounds are stored as held, already divided, next to their factor. ReadFilters can
        // therefore take them over without asking the hub.
        real("FILTER_V1", StoredReal(filter.lower));
        real("FILTER_V2", StoredReal(filter.upper));
        // Each group gets a row under the same key, and the reader collects them again.
        for (const int32_t group : filter.groups)
            real("FILTER_GRP", group);
        (void)record_.EndChange();  // a refused commit was reported
    }
}

// Rewrites the five header values alone; set operation and filter rows stay as they are. This
// suits a change of name or colour.
void AnalysisSet::SaveHeader(int operation)
{
    for (const char* key : kHeaderKeys)
        // A refusal is reported and fails a batch line.
        static_cast<void>(record_.DeleteKey(operation, 0, std::string(key)));
    WriteHeaderValues(operation);
    (void)record_.EndChange();  // a refused commit was reported
}

bool AnalysisSet::ReadAttributes()
{
    if (id_ == 0)
        return false;
    // A key with no row leaves its member as it was, and unknown keys are ignored.
    for (const ObjectInfoRow& row : record_.ReadValues(std::nullopt, 1, 0)) {
        const std::string& key = row.infoType;
        if (key == "NAME")
            name_ = row.text;
        else if (key == "DESC")
            description_ = row.text;
        else if (key == "FLAG")
            flags_ = TruncatedInt(row.number);
        else if (key == "COLOR" && row.number < 0)
            hasColour_ = false;
        else if (key == "COLOR")
            SetColour(UnpackColour(row.number));
        else if (key == "LOGICAL_SET_OP")
            operation_ = TruncatedInt(row.number);
        else if (key == "LOGICAL_SET_S1")
            operand1_ = TruncatedInt(row.number);
        else if (key == "LOGICAL_SET_S2")
            operand2_ = TruncatedInt(row.number);
        else if (key == "FILTERS")
            ReadFilters(row.id);
    }
    return true;
}

// Replaces the filters with those stored below the given FILTERS row. The rows arrive as a flat
// list, from which the conditions are put together again.
void AnalysisSet::ReadFilters(int filtersRowId)
{
    DatabaseManager* db = record_.OpenDatabase();
    if (db == nullptr || filtersRowId <= 0)
        return;
    ObjectInfoQuery query;
    query.experiment = ExperimentDatabaseId();
    query.objectType = kObjectType;
    query.objectId = id_;
    query.parent = filtersRowId;
    query.levels = 3;
    bool ok = false;
    const std::vector<ObjectInfoRow> rows = ObjectInfoStore(*db).ReadObjectInfo(query, &ok);
    // Leaves before the filters are cleared, so a failed read keeps those in memory.
    if (!ok)
        return;

    // Each condition's values come before the condition itself; values a
    // condition lacks keep those of the condition before.
    filters_.clear();
    AnalysisSetFilter working;
    // Makes a first condition that has no FILTER_DISJ row count as not disjunctive.
    working.disjunctive = false;
    for (const ObjectInfoRow& row : rows) {
        const std::string& key = row.infoType;
        // Undoes StoredReal: the stored 0.1 becomes 0.1f again.
        const auto number = static_cast<float>(row.number);
        if (key == "FILTER_ID")
            working.columnId = TruncatedInt(row.number);
        else if (key == "FILTER_FAC")
            working.factor = number;
        else if (key == "FILTER_PAR")
            working.parameter = number;
        else if (key == "FILTER_V1")
            working.lower = number;
        else if (key == "FILTER_V2")
            working.upper = number;
        else if (key == "FILTER_INV")
            working.inverted = row.number != 0;
        else if (key == "FILTER_APP")
            working.applied = row.number != 0;
        else if (key == "FILTER_DISJ")
            working.disjunctive = row.number != 0;
        else if (key == "FILTER_GRP")
            working.groups.push_back(TruncatedInt(row.number));
        else if (key == "CONDITION") {
            // Closes the filter gathered so far. Groups are the only value that accumulates, so
            // they alone are emptied: group rows 2 and 5 before this row give the filter 2, 5, and
            // the next one starts with none.
            filters_.push_back(working);
            working.groups.clear();
        }
    }
}

// Removes the attribute rows and then the member rows, which live in separate stores. The object
// in memory keeps its values.
void AnalysisSet::DeleteStored(int operation)
{
    // A refusal is reported and fails a batch line.
    static_cast<void>(record_.DeleteKey(operation, -1, std::nullopt));
    if (DatabaseManager* db = record_.OpenDatabase())
        AnalysisSetRowStore(*db).DeleteAnalysisSet(operation, ExperimentDatabaseId(), id_);
}
