#pragma once

#include "model/results/AnalysisSetCommandStates.h"

#include <cstdint>
#include <vector>

#include <wx/treectrl.h>

class AnalysisSet;
class AnalysisSetFrame;
class AnalysisSetList;

// The data of every item of the analysis-set tree: its kind, its index (the
// set's list position for a set item, -1 for a copy not yet in its place;
// the condition's position for a condition item; -1 otherwise) and its set
// (none for the root; the owner of the operation for an operand).
class AnalysisSetTreeItemData : public wxTreeItemData {
public:
    using Kind = analysis_set_commands::ItemKind;
    AnalysisSetTreeItemData(Kind kind, int index, AnalysisSet* set) : kind(kind), index(index), set(set) {}

    Kind kind;
    int index;
    AnalysisSet* set;
};

// AnalysisSetTreeCtrl: the left pane of the analysis-sets window: the root
// "Analysis Sets" with one item per set of the list; below each its range
// conditions, its set operation (with the two operand sets, "?" for one
// that does not exist) and its hand-made members. It carries the editing
// behind the window's commands: new sets and conditions (stored at once),
// copy and paste, delete with the sets built on the deleted ones (asked
// first), and the operand choice. Other edits change the sets in memory;
// the window stores them when it closes.
//
// The clipboard holds tree items; refilling the tree empties it, since the
// items it held are gone.
class AnalysisSetTreeCtrl : public wxTreeCtrl {
public:
    using Kind = analysis_set_commands::ItemKind;

    AnalysisSetTreeCtrl(wxWindow* parent, AnalysisSetList& list, AnalysisSetFrame* frame);

    void SetInactiveColour(const wxColour& colour) { inactiveColour_ = colour; }

    // Rebuilds every item (loading each set first with `load`).
    void Fill(bool load);
    // A set item: its text and all its children again; an operation item:
    // its text.
    void RebuildItem(const wxTreeItemId& item);
    // Rebuilds the set's item and recomputes the members; with no set only
    // repaints.
    void RefreshSetItem(AnalysisSet* set);
    // Every set item's text becomes its set's name.
    void RelabelSets();
    // Selects the set's item alone and runs the window's selection
    // processing; false when it already was the single selection (or no set).
    bool SelectSet(AnalysisSet* set);

    AnalysisSetTreeItemData* DataOf(const wxTreeItemId& item) const;
    Kind KindOf(const wxTreeItemId& item) const;
    AnalysisSet* SetOf(const wxTreeItemId& item) const;
    // The set item of a set, or an invalid id.
    wxTreeItemId FindSetItem(const AnalysisSet* set) const;
    // The selected items in tree order.
    std::vector<wxTreeItemId> SelectedItems() const;
    bool IsRebuilding() const { return rebuilding_; }
    bool IsDeleting() const { return deleting_; }

    // ---- Editing ----------------------------------------------------------------------

    // A new stored set "New Analysis Set (n)", selected.
    AnalysisSet* NewSet();
    // A new stored condition on the first range parameter over its whole
    // range, selected.
    void NewCondition(const wxTreeItemId& setItem);
    // Copies the selection: sets become "Copy of ..." sets at once (stored
    // when the window closes), conditions and operations go to the
    // clipboard.
    void CopySelection();
    void CopySet(const wxTreeItemId& setItem);
    // A copy of the clipboard's condition becomes a new condition of the set.
    void PasteCondition(const wxTreeItemId& setItem, const wxTreeItemId& copied);
    const std::vector<wxTreeItemId>& Clipboard() const { return clipboard_; }
    // Deletes the selection, asking before sets built on a deleted set go
    // too.
    void DeleteSelection();
    // Deletes one set item and its set (an automatic factor set through its
    // factor limit).
    void DeleteSetItem(const wxTreeItemId& item);
    // The sets that reach `set` through operands (dependent marks), kept for
    // the operand choice.
    void MarkDependents(const AnalysisSet* set);
    const std::vector<AnalysisSet*>& OperandChoices() const { return operandChoices_; }

private:
    wxTreeItemId AppendSetItem(AnalysisSet* set, int index);
    void AppendChildren(const wxTreeItemId& setItem, AnalysisSet* set);
    void AppendConditionItem(const wxTreeItemId& parent, AnalysisSet* set, int position, int index);
    void AppendOperationItems(const wxTreeItemId& setItem, AnalysisSet* set, bool missing);
    void DeleteConditionItem(const wxTreeItemId& item);
    void OnChar(wxKeyEvent& event);

    AnalysisSetList& list_;
    AnalysisSetFrame* frame_;
    wxColour inactiveColour_{"grey"};
    bool rebuilding_ = false;
    bool deleting_ = false;
    std::vector<wxTreeItemId> clipboard_;
    std::vector<AnalysisSet*> operandChoices_;
};
