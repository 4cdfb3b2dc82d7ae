#pragma once

#include "core/analysisset/AnalysisSetFilter.h"
#include "core/analysisset/AnalysisSetHub.h"
#include "core/analysisset/AnalysisSetMemberMap.h"
#include "core/helpers/GroupColour.h"
#include "core/base/LazyObject.h"
#include "core/journal/ObjectInfoRecord.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class AnalysisSets;
class Core;
class CoreServices;
class Experiment;
class Gel;
struct Spot;

// AnalysisSet: a named set of an experiment's superspots, decided by its
// range conditions (filters), by a union, intersection or difference of two
// other sets, and by spots added or removed by hand (the member map).
//
// Its definition is stored as object info "ANALYS_SET" with the set id as
// object id: NAME, DESC, FLAG, EXPORTED, COLOR, LOGICAL_SET_OP/_S1/_S2 and a
// FILTERS value with one CONDITION per filter below it. Its hand-made
// members are rows of tqt_analysis_sets by superspot; they are the lazily
// loaded part of the set. A set belongs to the AnalysisSets of one
// experiment (its list), which gives it the experiment and, through the
// attached results hub, the display factors of the table columns.
//
// Stored changes run under the operation the caller passes (a journaled
// user operation); nothing here begins an operation of its own.
class AnalysisSet final : public LazyObject {
public:
    // The flags word, stored whole as FLAG. 0x08 and 0x80 belong to the
    // results hub's evaluation; the set only carries them.
    static constexpr int32_t kFiltersDecide = 0x01;
    static constexpr int32_t kOperationDecides = 0x02;
    static constexpr int32_t kManualMembers = 0x04;
    static constexpr int32_t kDisjunct = 0x10;
    static constexpr int32_t kAutoFactorSet = 0x20;
    static constexpr int32_t kExported = 0x40;

    // Logical operations on operand 1 and operand 2.
    static constexpr int32_t kUnion = 0;
    static constexpr int32_t kIntersection = 1;
    static constexpr int32_t kDifference = 2;  // operand 1 without operand 2

    // What SetProperties changes.
    static constexpr unsigned kNameBit = 0x01;
    static constexpr unsigned kDescriptionBit = 0x02;
    static constexpr unsigned kColourBit = 0x04;
    static constexpr unsigned kDisjunctBit = 0x08;

    // What SetFilter changes; applied in the order applied, groups,
    // disjunctive, inverted, parameter, lower, upper, with the column (and
    // its factor) first for the factor and last for the id.
    static constexpr unsigned kFilterColumn = 0x01;
    static constexpr unsigned kFilterLower = 0x02;
    static constexpr unsigned kFilterUpper = 0x04;
    static constexpr unsigned kFilterInverted = 0x08;
    static constexpr unsigned kFilterApplied = 0x10;
    static constexpr unsigned kFilterGroups = 0x20;
    static constexpr unsigned kFilterDisjunctive = 0x40;
    static constexpr unsigned kFilterParameter = 0x80;

    // An empty red set: no filters, operation and operands 0, flags 0.
    AnalysisSet(int32_t id, AnalysisSets* list);
    // Everything but the members: the copy loads its members from the
    // database under the copied id on first use.
    AnalysisSet(const AnalysisSet& other);
    AnalysisSet& operator=(const AnalysisSet&) = delete;
    ~AnalysisSet();

    // ---- Properties -----------------------------------------------------------

    int32_t Id() const { return id_; }
    void SetId(int32_t id) { id_ = id; }
    AnalysisSets* List() const { return list_; }
    // A set moved into another experiment's list stores there from now on.
    void SetList(AnalysisSets* list) { list_ = list; }
    // The experiment of the list, or null.
    Experiment* GetExperiment() const;

    const std::string& Name() const { return name_; }
    const std::string& Description() const { return description_; }
    // The name as given (not made unique), as the user typed it.
    void SetName(const std::string& name) { name_ = name; }
    int32_t Flags() const { return flags_; }
    void SetFlags(int32_t flags) { flags_ = flags; }
    bool HasFlag(int32_t flag) const { return (flags_ & flag) != 0; }
    // The drawing colour of the members. A set may have none (a regulation
    // class the user left without colour): Colour() then still gives the
    // colour it had, which it takes back when coloured again, but no view
    // paints with it. Stored as COLOR -1.
    RgbColour Colour() const { return colour_; }
    bool HasColour() const { return hasColour_; }
    void SetColour(RgbColour colour)
    {
        colour_ = colour;
        hasColour_ = true;
    }
    void ClearColour() { hasColour_ = false; }
    int32_t Operation() const { return operation_; }
    int32_t Operand1() const { return operand1_; }
    int32_t Operand2() const { return operand2_; }
    void SetOperation(int32_t operation, int32_t operand1, int32_t operand2);

    // Name (made unique in the list), description, colour and the
    // "Disjunct." flag 0x10, as the mask chooses; other mask bits are
    // ignored (0xFFFF sets all).
    void SetProperties(const std::string& name, const std::string& description, RgbColour colour, bool disjunct,
                       unsigned mask);
    // The set's display entry in the attached results hub; null without one.
    AnalysisSetDisplayEntry* GetListEntry();

    // ---- Filters ------------------------------------------------------------
    //
    // Bounds go in and come out as the user sees them (times the column's
    // factor). A column the hub does not know (or a list without a hub)
    // has factor 1. An index outside the filters changes and reads nothing.

    int32_t FilterCount() const { return static_cast<int32_t>(filters_.size()); }
    const std::vector<AnalysisSetFilter>& Filters() const { return filters_; }

    void AddFilter(int32_t columnId, float lower, float upper, bool inverted, bool applied,
                   const std::vector<int32_t>& groups, float parameter);
    // Removes the filter; later ones move up. False for an index outside.
    [[nodiscard]] bool RemoveFilter(int32_t index);
    [[nodiscard]]
    bool SetFilter(int32_t index, int32_t columnId, float lower, float upper, bool inverted, bool applied,
                   const std::vector<int32_t>& groups, bool disjunctive, float parameter, unsigned mask);
    // Every out pointer may be null; the groups are always assigned.
    [[nodiscard]]
    bool GetFilter(int32_t index, int32_t* columnId, float* lower, float* upper, bool* inverted, bool* applied,
                   std::vector<int32_t>& groups, bool* disjunctive, float* parameter) const;
    [[nodiscard]]
    bool GetFilterNoGroups(int32_t index, int32_t* columnId, float* lower, float* upper, bool* inverted,
                           bool* applied, bool* disjunctive, float* parameter) const;

    // The bounds of the first filter (times its factor); 0 and 1000 for a
    // set without filters. Automatic factor sets keep their band there.
    float GetLowerFactorLimit() const;
    float GetUpperFactorLimit() const;
    // Nothing for a set without filters.
    void SetLowerFactorLimit(float value);
    void SetUpperFactorLimit(float value);

    // Not an automatic factor set, at least one filter, and every filter
    // disjunctive.
    bool IsPureDisjunctive() const;

    // Runs every applied filter through the hub and folds the per-group
    // results into `perGroup` (one byte per group entry): each entry becomes
    // (filter result) and (entry or the filter's own entry). False when some
    // applied filter failed as a whole; without a hub every applied filter
    // fails.
    bool EvaluateFilters(const ComparedSuperSpot& superSpot, std::span<uint8_t> perGroup);

    // ---- Members --------------------------------------------------------------

    // Loads the members, then whether the gel's spot is in the map and its
    // byte.
    bool LookupMember(const Gel* gel, int32_t spotId, bool& removed);
    // Enters each spot (keyed by its gel and id, with its superspot's id)
    // with its byte of `removed`. With `clear` the map is rebuilt for these
    // spots; otherwise the members are loaded first and the spots added.
    void SetMembers(std::span<Spot* const> spots, std::span<const uint8_t> removed, bool clear);
    const AnalysisSetMemberMap& Members() const { return members_; }
    // Stores the superspots as current members, added or removed.
    void StoreMembers(int operation, std::span<const int32_t> superSpotIds, bool removed);
    // Ends the set's member rows, empties the member map and clears
    // kManualMembers. The set's definition stays stored as it is.
    void ClearMembers(int operation);

    // ---- Storage ----------------------------------------------------------------

    // Ends every stored value of the set and writes them all again; each
    // condition is committed after it is written.
    void SaveAttributes(int operation);
    // Rewrites NAME, DESC, FLAG, EXPORTED and COLOR only, and commits.
    void SaveHeader(int operation);
    // Reads the stored values back; keys that are missing keep their
    // values, and the filters stay as they were when FILTERS cannot be read.
    // False only for set id 0.
    [[nodiscard]] bool ReadAttributes();
    // Ends every stored value and every member row of the set.
    void DeleteStored(int operation);

protected:
    [[nodiscard]] bool DoLoad() override;
    void DoUnload() override;
    std::string GetLoadingText() const override;

private:
    class Record : public ObjectInfoRecord {
    public:
        Record(const AnalysisSet& set, CoreServices* core);
        int GetExperimentId() const override;
        int GetObjectId() const override { return set_.id_; }
        using ObjectInfoRecord::OpenDatabase;

    private:
        const AnalysisSet& set_;
    };

    // The display factor of a column; 1 when unknown.
    float FactorOf(int32_t columnId) const;
    int ExperimentDatabaseId() const;
    const AnalysisSetFilter* FilterAt(int32_t index) const;
    // The five header values, each written once at the top level.
    void WriteHeaderValues(int operation);
    void ReadFilters(int filtersRowId);

    Record record_;
    int32_t operation_ = kUnion;
    int32_t operand1_ = 0;
    int32_t operand2_ = 0;
    std::vector<AnalysisSetFilter> filters_;
    int32_t id_;
    std::string name_;
    std::string description_;
    int32_t flags_ = 0;
    RgbColour colour_{255, 0, 0};
    bool hasColour_ = true;
    AnalysisSetMemberMap members_;
    AnalysisSets* list_;
};
