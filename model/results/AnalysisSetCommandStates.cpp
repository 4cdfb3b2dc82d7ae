/*
 * Works out which commands are enabled for the tree's selection, from the previous states and a
 * context alone. Compute copies the previous states, lets Reset put the selection-driven commands
 * to their defaults, then applies one rule set: by item kind for a single item, by what the items
 * have in common for several. An empty selection ends with the defaults. Commands that no step
 * touches carry over, so a rule that needs one of those off has to switch it off itself.
 */
#include "model/results/AnalysisSetCommandStates.h"

#include "core/analysisset/AnalysisSet.h"
#include "model/results/AnalysisSetList.h"

#include <algorithm>

namespace analysis_set_commands {

namespace {

constexpr int32_t kAuto = AnalysisSet::kAutoFactorSet;
constexpr int32_t kFixed = AnalysisSetList::kReadOnlyConditions;

bool Has(const ItemFacts& item, int32_t flag) { return (item.setFlags & flag) != 0; }

// Must run before the selection's rules, which overwrite part of what it sets. Expand and collapse
// look at the whole selection: with one open and one closed branch selected, both are enabled.
void Reset(States& states, const Context& context)
{
    states.Set(kNewSet, true);
    for (const int id : {kNewCondition, kNewSetOperationMenu, kDelete, kCopy, kPaste, kModifySetOperationMenu,
                         kExport, kRename})
        states.Set(id, false);
    states.Set(kImport, context.builtFromOthers);
    const auto& items = context.selection;
    states.Set(kExpand, std::any_of(items.begin(), items.end(),
                                    [](const ItemFacts& i) { return i.expandable && !i.expanded; }));
    states.Set(kCollapse, std::any_of(items.begin(), items.end(),
                                      [](const ItemFacts& i) { return i.expandable && i.expanded; }));
    states.manipulation = false;
    states.checkedOperator = -1;
}

void OneSetItem(States& states, const ItemFacts& item, const Context& context)
{
    const bool autoSet = Has(item, kAuto);
    states.Set(kCopy, !autoSet);
    states.Set(kRename, !autoSet);
    states.Set(kDelete, true);
    states.manipulation = !autoSet;
    // Tested first, so an exported set can be exported even if it is also an operation that lacks
    // an operand.
    if (Has(item, AnalysisSet::kExported)) {
        states.Set(kExport, true);
    } else if (Has(item, AnalysisSet::kOperationDecides)) {
        states.Set(kExport, item.bothOperands);
    } else if (!autoSet) {
        states.Set(kExport, true);
        states.Set(kNewCondition, true);
        // Conditions and a set operation exclude each other here: with conditionCount 1 the menu
        // stays off.
        states.Set(kNewSetOperationMenu, item.conditionCount == 0);
        states.Set(kPaste, !context.clipboardEmpty);
    }
}

void OneItem(States& states, const ItemFacts& item, const Context& context)
{
    switch (item.kind) {
    case ItemKind::Root: break;
    case ItemKind::Set: OneSetItem(states, item, context); break;
    case ItemKind::Condition:
        if (!Has(item, kAuto) && !Has(item, kFixed)) {
            states.Set(kCopy, true);
            states.Set(kDelete, true);
        }
        break;
    case ItemKind::Operation:
        for (const int id : {kDelete, kModifySetOperationMenu, kModifyAnd, kModifyOr, kModifyXor})
            states.Set(id, true);
        states.Set(kChooseOperand, false);
        states.checkedOperator = item.operation;
        break;
    case ItemKind::Operand:
        states.Set(kModifySetOperationMenu, true);
        states.Set(kChooseOperand, true);
        // Reset leaves these three alone, so without this loop they would keep the true that an
        // Operation item selected earlier gave them.
        for (const int id : {kModifyAnd, kModifyOr, kModifyXor})
            states.Set(id, false);
        break;
    case ItemKind::ManualMembers:
        states.Set(kDelete, true);
        states.manipulation = true;
        break;
    }
}

void SeveralItems(States& states, const Context& context)
{
    const auto& items = context.selection;
    const bool deletable = std::none_of(items.begin(), items.end(), [](const ItemFacts& i) {
        return Has(i, kAuto) || Has(i, kFixed) || i.kind == ItemKind::Operand || i.kind == ItemKind::ManualMembers;
    });
    states.Set(kDelete, deletable);
    states.Set(kCopy, deletable);
    // One condition or one automatic set among the items is enough to switch the menu off.
    states.manipulation = std::all_of(items.begin(), items.end(), [](const ItemFacts& i) {
        return i.kind == ItemKind::Set && !Has(i, kAuto) && !Has(i, kFixed);
    });
}

}  // namespace

States Compute(const States& previous, const Context& context)
{
    States states = previous;
    Reset(states, context);
    if (context.selection.size() == 1)
        OneItem(states, context.selection.front(), context);
    else if (context.selection.size() > 1)
        SeveralItems(states, context);
    return states;
}

}  // namespace analysis_set_commands
