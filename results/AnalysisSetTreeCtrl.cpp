/*
 * Builds and edits the tree of the analysis sets: one item per set under the root, with
 * conditions, an operation with two operands, and hand-made members below it. The items carry a
 * kind, an index and a pointer to the set they belong to, and the editing methods work from that
 * data, not from the label. Edits therefore have to change the set, the items and the stored
 * indices together, since a condition's index is its position in the set. The clipboard holds item
 * ids instead of copies, so it is emptied before a refill or a deletion. After its own selection
 * changes the tree calls the frame, which brings menus and grids up to date.
 */
#include "results/AnalysisSetTreeCtrl.h"

#include "compare/RegulationFactorsFrame.h"
#include "core/analysisset/AnalysisSet.h"
#include "core/analysisset/AnalysisSets.h"
#include "core/operation/OperationManager.h"
#include "results/AnalysisSetDependenciesDialog.h"
#include "results/AnalysisSetFrame.h"
#include "model/results/AnalysisSetDependencies.h"
#include "model/results/AnalysisSetList.h"
#include "model/results/AnalysisSetTexts.h"

#include <algorithm>

namespace texts = analysis_set_texts;

AnalysisSetTreeCtrl::AnalysisSetTreeCtrl(wxWindow* parent, AnalysisSetList& list, AnalysisSetFrame* frame)
    : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_MULTIPLE | wxTR_EDIT_LABELS, wxDefaultValidator, "treeCtrl"),
      list_(list),
      frame_(frame)
{
    Bind(wxEVT_CHAR, &AnalysisSetTreeCtrl::OnChar, this);
}

// ---- Items ----------------------------------------------------------------------------

AnalysisSetTreeItemData* AnalysisSetTreeCtrl::DataOf(const wxTreeItemId& item) const
{
    return item.IsOk() ? static_cast<AnalysisSetTreeItemData*>(GetItemData(item)) : nullptr;
}

// An invalid item or one without data counts as Root, so callers can switch on the kind without a
// check of their own; the edits of this class do nothing for Root.
AnalysisSetTreeCtrl::Kind AnalysisSetTreeCtrl::KindOf(const wxTreeItemId& item) const
{
    const AnalysisSetTreeItemData* data = DataOf(item);
    return data != nullptr ? data->kind : Kind::Root;
}

// For conditions, operations and operands this is the set they hang under. An operand item gives
// the set that owns the operation, not the set named in its label.
AnalysisSet* AnalysisSetTreeCtrl::SetOf(const wxTreeItemId& item) const
{
    const AnalysisSetTreeItemData* data = DataOf(item);
    return data != nullptr ? data->set : nullptr;
}

// Searches the first level only, where the set items are. The result is invalid for a null set, an
// empty tree or a set without an item, so callers test IsOk where that can happen.
wxTreeItemId AnalysisSetTreeCtrl::FindSetItem(const AnalysisSet* set) const
{
    const wxTreeItemId root = GetRootItem();
    if (!root.IsOk() || set == nullptr)
        return {};
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = GetFirstChild(root, cookie); item.IsOk(); item = GetNextChild(root, cookie)) {
        if (SetOf(item) == set)
            return item;
    }
    return {};
}

// Returns a copy of the selection, so that callers can add or delete items while they walk through
// it.
std::vector<wxTreeItemId> AnalysisSetTreeCtrl::SelectedItems() const
{
    wxArrayTreeItemIds ids;
    GetSelections(ids);
    std::vector<wxTreeItemId> items;
    for (std::size_t i = 0; i < ids.size(); ++i)
        items.push_back(ids[i]);
    return items;
}

wxTreeItemId AnalysisSetTreeCtrl::AppendSetItem(AnalysisSet* set, int index)
{
    return AppendItem(GetRootItem(), wxString::FromUTF8(set->Name()), -1, -1,
                      new AnalysisSetTreeItemData(Kind::Set, index, set));
}

// `position` finds the filter in the set and `index` is what the item remembers; the callers here
// pass the same number for both. A filter that cannot be read or has column -1 gets no item, so
// the number of condition items can be smaller than FilterCount.
void AnalysisSetTreeCtrl::AppendConditionItem(const wxTreeItemId& parent, AnalysisSet* set, int position, int index)
{
    int32_t columnId = 0;
    bool applied = false;
    if (!set->GetFilterNoGroups(position, &columnId, nullptr, nullptr, nullptr, &applied, nullptr, nullptr) ||
        columnId == -1)
        return;
    const wxTreeItemId item =
        AppendItem(parent, wxString::FromUTF8(texts::ConditionText(list_, *set, position)), -1, -1,
                   new AnalysisSetTreeItemData(Kind::Condition, index, set));
    // Conditions that are not applied are drawn in the inactive colour, and so are those of
    // automatic factor sets even when applied.
    if (!applied || set->HasFlag(AnalysisSet::kAutoFactorSet))
        SetItemTextColour(item, inactiveColour_);
}

// `missing` stands for an operation whose first operand is not set: both operands then show a red
// "?". An operand id that the list does not find also shows "?", but in the normal colour.
void AnalysisSetTreeCtrl::AppendOperationItems(const wxTreeItemId& setItem, AnalysisSet* set, bool missing)
{
    const wxTreeItemId operation =
        AppendItem(setItem, texts::SetOperationText(set->Operation()), -1, -1,
                   new AnalysisSetTreeItemData(Kind::Operation, -1, set));
    for (const int32_t id : {set->Operand1(), set->Operand2()}) {
        const AnalysisSet* operand = missing ? nullptr : list_.FindSet(id);
        const wxTreeItemId item =
            AppendItem(operation, operand != nullptr ? wxString::FromUTF8(operand->Name()) : wxString("?"), -1, -1,
                       new AnalysisSetTreeItemData(Kind::Operand, -1, set));
        if (missing)
            SetItemTextColour(item, wxColour("red"));
    }
}

// The order of the children is fixed here: conditions, then the operation, then the hand-made
// members. An operation appears when the first operand is set, or when the flag says that an
// operation decides although no operand was chosen yet.
void AnalysisSetTreeCtrl::AppendChildren(const wxTreeItemId& setItem, AnalysisSet* set)
{
    for (int i = 0; i < set->FilterCount(); ++i)
        AppendConditionItem(setItem, set, i, i);
    if (set->Operand1() != 0)
        AppendOperationItems(setItem, set, false);
    else if (set->HasFlag(AnalysisSet::kOperationDecides))
        AppendOperationItems(setItem, set, true);
    if (set->HasFlag(AnalysisSet::kManualMembers)) {
        // The set is loaded before its members are put into words, because Fill may have run
        // without loading.
        set->EnsureLoaded();
        AppendItem(setItem, texts::ManualMembersText(*set), -1, -1,
                   new AnalysisSetTreeItemData(Kind::ManualMembers, -1, set));
    }
}

void AnalysisSetTreeCtrl::Fill(bool load)
{
    // The clipboard holds ids of items that are about to be deleted; a later paste would look up
    // dead items.
    clipboard_.clear();
    DeleteAllItems();
    const wxTreeItemId root = AddRoot("Analysis Sets", -1, -1, new AnalysisSetTreeItemData(Kind::Root, -1, nullptr));
    const int count = list_.SetCount();
    for (int i = 0; i < count; ++i) {
        AnalysisSet* set = list_.SetAt(i);
        if (load)
            set->EnsureLoaded();
        AppendChildren(AppendSetItem(set, i), set);
    }
    Expand(root);
}

// A set item gets its label and all its children anew, so ids of the old children are invalid
// afterwards. An operation item gets a new label and keeps its operand items; other kinds stay as
// they are.
void AnalysisSetTreeCtrl::RebuildItem(const wxTreeItemId& item)
{
    AnalysisSetTreeItemData* data = DataOf(item);
    if (data == nullptr || data->set == nullptr)
        return;
    if (data->kind == Kind::Set) {
        SetItemText(item, wxString::FromUTF8(data->set->Name()));
        DeleteChildren(item);
        AppendChildren(item, data->set);
    } else if (data->kind == Kind::Operation) {
        SetItemText(item, texts::SetOperationText(data->set->Operation()));
    }
}

// With null the tree is just repainted and the memberships are not updated.
void AnalysisSetTreeCtrl::RefreshSetItem(AnalysisSet* set)
{
    if (set == nullptr) {
        Refresh();
        return;
    }
    // The flag covers the whole time in which children vanish and come back, and is cleared again
    // before the frame is called.
    rebuilding_ = true;
    const wxTreeItemId item = FindSetItem(set);
    if (item.IsOk()) {
        // Deleting the children collapses the item, so the open state is read before and restored
        // after.
        const bool expanded = IsExpanded(item);
        RebuildItem(item);
        if (expanded)
            Expand(item);
    }
    rebuilding_ = false;
    Refresh(false);
    if (frame_ != nullptr)
        frame_->UpdateAllMembership();
}

// Changes texts only, so the expanded items, the selection and the clipboard survive, unlike with
// Fill.
void AnalysisSetTreeCtrl::RelabelSets()
{
    const wxTreeItemId root = GetRootItem();
    if (!root.IsOk())
        return;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = GetFirstChild(root, cookie); item.IsOk(); item = GetNextChild(root, cookie)) {
        if (const AnalysisSet* set = SetOf(item))
            SetItemText(item, wxString::FromUTF8(set->Name()));
    }
}

// Returns true only when the selection was really changed.
bool AnalysisSetTreeCtrl::SelectSet(AnalysisSet* set)
{
    if (set == nullptr) {
        Refresh();
        return false;
    }
    const std::vector<wxTreeItemId> selected = SelectedItems();
    // A selected condition or operation of the same set counts as well. Moving the grid cursor
    // along one row therefore does not take the selection away from the condition being worked on.
    if (selected.size() == 1 && SetOf(selected.front()) == set)
        return false;
    const wxTreeItemId item = FindSetItem(set);
    if (!item.IsOk())
        return false;
    UnselectAll();
    SelectItem(item);
    // The frame is told directly, so that menus and grids follow a selection made by the program.
    if (frame_ != nullptr)
        frame_->ProcessSelectionChange();
    Refresh();
    return true;
}

// ---- Editing --------------------------------------------------------------------------

AnalysisSet* AnalysisSetTreeCtrl::NewSet()
{
    AnalysisSets& sets = list_.Sets();
    // The list takes over the new set and hands back a plain pointer. The set must be in the list
    // before the item is made, since the item's index is the last list position: with 4 sets
    // before, SetCount is now 5 and the index 4.
    AnalysisSet* set = sets.AppendSet(std::make_unique<AnalysisSet>(list_.NextSetId(), &sets));
    // The name has to be set before the item is appended, which takes its label from it.
    list_.SetDefaultName(*set);
    const wxTreeItemId item = AppendSetItem(set, list_.SetCount() - 1);
    // A failed operation has told the user; the view shows what is stored.
    static_cast<void>(OperationManager::UpdateAnalysisSet(sets, *set, false));
    SetFocus();
    EnsureVisible(item);
    SelectItem(item);
    return set;
}

void AnalysisSetTreeCtrl::NewCondition(const wxTreeItemId& setItem)
{
    AnalysisSet* set = SetOf(setItem);
    if (KindOf(setItem) != Kind::Set || set == nullptr || list_.RangeParameters().empty())
        return;
    std::vector<int32_t> noGroups;
    // Brings the data range of every parameter up to date, without a restriction to groups, before
    // the first one is read below.
    for (int i = 0; i < static_cast<int>(list_.RangeParameters().size()); ++i)
        list_.UpdateParameterRanges(i, noGroups, true);
    const RangeParameter& first = *list_.RangeParameters().front();
    // The new condition starts with the full data range, in displayed units: dataMin 0.02, dataMax
    // 5 and displayFactor 100 give the bounds 2 and 500. It is not inverted and already applied.
    set->AddFilter(first.id, static_cast<float>(first.dataMin * first.displayFactor),
                   static_cast<float>(first.dataMax * first.displayFactor), false, true, {}, 0.0f);
    // The flag goes together with having conditions: it is set with a new one here and in
    // PasteCondition, and DeleteConditionItem clears it with the last.
    set->SetFlags(set->Flags() | AnalysisSet::kFiltersDecide);
    // A failed operation has told the user; the view shows what is stored.
    static_cast<void>(OperationManager::UpdateAnalysisSet(list_.Sets(), *set, false));
    const int position = set->FilterCount() - 1;
    AppendConditionItem(setItem, set, position, position);
    Expand(setItem);
    UnselectAll();
    wxTreeItemIdValue cookie;
    wxTreeItemId last;
    // AppendConditionItem returns no item, so the new one is found as the last condition below the
    // set. The kind has to be tested because an operation or hand-made members may be among the
    // children.
    for (wxTreeItemId child = GetFirstChild(setItem, cookie); child.IsOk(); child = GetNextChild(setItem, cookie)) {
        if (KindOf(child) == Kind::Condition)
            last = child;
    }
    if (last.IsOk())
        SelectItem(last);
    if (frame_ != nullptr)
        frame_->ProcessSelectionChange();
    Refresh();
}

// A set is duplicated at once and never reaches the clipboard, while conditions and operations are
// only noted for a later paste. Operands, hand-made members and the root are ignored.
void AnalysisSetTreeCtrl::CopySelection()
{
    clipboard_.clear();
    for (const wxTreeItemId& item : SelectedItems()) {
        switch (KindOf(item)) {
        case Kind::Set: CopySet(item); break;
        case Kind::Condition:
        case Kind::Operation: clipboard_.push_back(item); break;
        default: break;
        }
    }
}

void AnalysisSetTreeCtrl::CopySet(const wxTreeItemId& setItem)
{
    const AnalysisSet* source = SetOf(setItem);
    if (source == nullptr)
        return;
    auto copy = std::make_unique<AnalysisSet>(*source);
    // The copy starts with the id of its source, so it needs a new one before it enters the list;
    // operands refer to sets by id.
    copy->SetId(list_.NextSetId());
    copy->SetName("Copy of " + source->Name());
    AnalysisSet* set = list_.Sets().AppendSet(std::move(copy));
    // The item is made with the label alone, and RebuildItem adds the conditions, operation and
    // members that came with the copy.
    RebuildItem(AppendSetItem(set, -1));
}

void AnalysisSetTreeCtrl::PasteCondition(const wxTreeItemId& setItem, const wxTreeItemId& copied)
{
    AnalysisSet* target = SetOf(setItem);
    const AnalysisSetTreeItemData* source = DataOf(copied);
    if (KindOf(setItem) != Kind::Set || target == nullptr || source == nullptr || source->kind != Kind::Condition ||
        source->set == nullptr)
        return;
    int32_t columnId = 0;
    float lower = 0.0f;
    float upper = 0.0f;
    bool inverted = false;
    bool applied = false;
    float parameter = 0.0f;
    std::vector<int32_t> groups;
    // The condition is read from its set now, not when it was copied, so changes made in between
    // are pasted too. This relies on the item's index still being the filter's position, which
    // DeleteConditionItem takes care of.
    if (!source->set->GetFilter(source->index, &columnId, &lower, &upper, &inverted, &applied, groups, nullptr,
                                &parameter))
        return;
    target->AddFilter(columnId, lower, upper, inverted, applied, groups, parameter);
    target->SetFlags(target->Flags() | AnalysisSet::kFiltersDecide);
    const int position = target->FilterCount() - 1;
    AppendConditionItem(setItem, target, position, position);
}

// Refills the list of sets that may serve as operand for the given set; null leaves it empty.
void AnalysisSetTreeCtrl::MarkDependents(const AnalysisSet* set)
{
    operandChoices_.clear();
    if (set != nullptr)
        operandChoices_ = OperandCandidates(list_.Sets(), *set);
}

// The item must be a condition with data, as nothing is checked here. With conditions 0, 1, 2 and
// 3, deleting 1 turns the indices 2 and 3 into 1 and 2, to match the filters after the removal.
void AnalysisSetTreeCtrl::DeleteConditionItem(const wxTreeItemId& item)
{
    AnalysisSetTreeItemData* data = DataOf(item);
    AnalysisSet* set = data->set;
    const int position = data->index;
    // The later conditions of the set move up by one.
    const wxTreeItemId parent = GetItemParent(item);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(parent, cookie); child.IsOk(); child = GetNextChild(parent, cookie)) {
        AnalysisSetTreeItemData* other = DataOf(child);
        if (other != nullptr && other->kind == Kind::Condition && other->index > position)
            --other->index;
    }
    static_cast<void>(set->RemoveFilter(position));  // the position is one of the set's conditions
    if (set->FilterCount() == 0)
        set->SetFlags(set->Flags() & ~AnalysisSet::kFiltersDecide);
    // Comes last, because deleting the item also destroys its data; set and position were copied
    // out before.
    Delete(item);
}

void AnalysisSetTreeCtrl::DeleteSetItem(const wxTreeItemId& item)
{
    AnalysisSetTreeItemData* data = DataOf(item);
    if (data == nullptr || data->kind != Kind::Set || data->set == nullptr)
        return;
    // Taken out of the item data first, since the pointer is needed after the item and its data
    // are gone.
    AnalysisSet* set = data->set;
    const wxTreeItemId root = GetRootItem();
    wxTreeItemIdValue cookie;
    bool after = false;
    for (wxTreeItemId other = GetFirstChild(root, cookie); other.IsOk(); other = GetNextChild(root, cookie)) {
        if (other == item)
            after = true;
        else if (after && DataOf(other)->index > 0)
            --DataOf(other)->index;
    }
    if (set->HasFlag(AnalysisSet::kAutoFactorSet)) {
        const std::vector<AnalysisSet*> autoSets = list_.AutoFactorSets();
        const auto found = std::find(autoSets.begin(), autoSets.end(), set);
        // Automatic sets go by removing a factor limit, not the set itself. The limit has the
        // set's position among the automatic sets, except that the last set takes the limit before
        // it: with four sets the positions 0, 1, 2, 3 give k = 0, 1, 2, 2.
        int k = static_cast<int>(found - autoSets.begin());
        if (found + 1 == autoSets.end())
            --k;
        // A failed operation has told the user; the view shows what is stored.
        static_cast<void>(OperationManager::DeleteFactorLimit(list_.Sets(), k));
        // The merge may have removed other sets too: drop their items and
        // renumber the rest.
        std::vector<wxTreeItemId> gone;
        int index = 0;
        for (wxTreeItemId other = GetFirstChild(root, cookie); other.IsOk(); other = GetNextChild(root, cookie)) {
            AnalysisSetTreeItemData* otherData = DataOf(other);
            int position = -1;
            for (int i = 0; i < list_.SetCount(); ++i) {
                // Only the pointers are compared, because a set that was merged away may no longer
                // exist. Its name is read below only after it was found in the list.
                if (list_.SetAt(i) == otherData->set)
                    position = i;
            }
            if (position < 0) {
                // Collected first and deleted after the loop, since deleting a child during the
                // walk would upset the enumeration of its siblings.
                gone.push_back(other);
                continue;
            }
            otherData->index = index++;
            SetItemText(other, wxString::FromUTF8(otherData->set->Name()));
        }
        for (const wxTreeItemId& dead : gone)
            Delete(dead);
        if (RegulationFactorsFrame* regulation = RegulationFactorsFrame::Current())
            regulation->UpdateColourBar();
    } else {
        Delete(item);
        // A failed operation has told the user; the view shows what is stored.
        static_cast<void>(OperationManager::DeleteAnalysisSet(list_.Sets(), {set}));
    }
    if (frame_ != nullptr)
        frame_->UpdateAllMembership();
}

// Works through a snapshot of the selection. Deleting one set may take dependent sets and other
// selected items with it, so each entry is checked against the sets deleted so far before its item
// is touched.
void AnalysisSetTreeCtrl::DeleteSelection()
{
    clipboard_.clear();
    deleting_ = true;
    // What each selected item is, read before any item goes: deleting a
    // set deletes its children, which may be selected too.
    struct Selected {
        wxTreeItemId item;
        Kind kind;
        AnalysisSet* set;
    };
    std::vector<Selected> items;
    for (const wxTreeItemId& item : SelectedItems())
        items.push_back({item, KindOf(item), SetOf(item)});
    std::vector<const AnalysisSet*> deletedSets;
    bool yesToAll = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const wxTreeItemId& item = items[i].item;
        // The pointer may belong to a destroyed set and is only compared here. The check also
        // keeps the loop off the children of a deleted set, whose item ids are dead.
        if (items[i].set != nullptr &&
            std::find(deletedSets.begin(), deletedSets.end(), items[i].set) != deletedSets.end())
            continue;
        AnalysisSet* set = items[i].set;
        switch (items[i].kind) {
        case Kind::Set: {
            // Sets that come later in the selection are passed along, as they have their own turn
            // in this loop.
            std::vector<const AnalysisSet*> later;
            for (std::size_t j = i + 1; j < items.size(); ++j) {
                if (items[j].kind == Kind::Set)
                    later.push_back(items[j].set);
            }
            const std::vector<AnalysisSet*> dependents = DependentsToDelete(list_.Sets(), *set, later);
            if (!dependents.empty() && !yesToAll) {
                std::vector<std::string> names;
                for (const AnalysisSet* dependent : dependents)
                    names.push_back(dependent->Name());
                const int answer = AnalysisSetDependenciesDialog::Ask(GetParent(), set->Name(), names);
                // No keeps this set and its dependents; the break leaves the switch, and the loop
                // goes on with the next selected item.
                if (answer == AnalysisSetDependenciesDialog::kNo)
                    break;
                if (answer == AnalysisSetDependenciesDialog::kYesToAll)
                    yesToAll = true;
            }
            // Dependents go first, while the set they refer to still exists. Each is recorded
            // before its deletion, so that it is skipped if it was selected too.
            for (AnalysisSet* dependent : dependents) {
                deletedSets.push_back(dependent);
                DeleteSetItem(FindSetItem(dependent));
            }
            deletedSets.push_back(set);
            DeleteSetItem(item);
            break;
        }
        case Kind::Condition:
            // A single condition of an automatic set cannot go alone: the whole set is deleted,
            // and recording it skips its other selected conditions.
            if (set->HasFlag(AnalysisSet::kAutoFactorSet)) {
                deletedSets.push_back(set);
                DeleteSetItem(GetItemParent(item));
            } else {
                DeleteConditionItem(item);
            }
            break;
        case Kind::Operation:
            set->SetFlags(set->Flags() & ~AnalysisSet::kOperationDecides);
            Delete(item);
            break;
        case Kind::ManualMembers:
            // A failed operation has told the user; the view shows what is stored.
            static_cast<void>(OperationManager::ClearAnalysisSet(*set));
            Delete(item);
            break;
        default: break;
        }
    }
    // Cleared before the selection is emptied and processed, so that the frame's one update at the
    // end runs in the normal state.
    deleting_ = false;
    UnselectAll();
    if (frame_ != nullptr) {
        frame_->ProcessSelectionChange();
        frame_->RefreshGrids();
    }
}

void AnalysisSetTreeCtrl::OnChar(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_DELETE && frame_ != nullptr) {
        frame_->DeleteByKey();
        // Delete is used up here, while the other keys are passed on to the tree, which needs them
        // for moving through the items.
        return;
    }
    event.Skip();
}
