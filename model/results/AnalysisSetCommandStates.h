#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The commands of the analysis-sets window (menu ids 6000 to 6063) and the
// rules that enable them for the items selected in its tree, kept apart
// from the window so that every rule can be checked without a display.
namespace analysis_set_commands {

inline constexpr int kFirst = 6000;
inline constexpr int kCount = 64;

inline constexpr int kNewSet = 6000;
inline constexpr int kPaste = 6003;
inline constexpr int kNewCondition = 6007;
inline constexpr int kNewAnd = 6008;
inline constexpr int kNewOr = 6009;
inline constexpr int kNewXor = 6010;
inline constexpr int kModifyAnd = 6011;
inline constexpr int kModifyOr = 6012;
inline constexpr int kModifyXor = 6013;
inline constexpr int kAddSetOperationMenu = 6014;
inline constexpr int kAddSelectedSpots = 6015;
inline constexpr int kRemoveSelectedSpots = 6016;
inline constexpr int kAddVisibleSpots = 6017;
inline constexpr int kRemoveVisibleSpots = 6018;
inline constexpr int kManipulationMenu = 6019;
inline constexpr int kDelete = 6020;
inline constexpr int kCopy = 6021;
inline constexpr int kChooseOperand = 6022;
inline constexpr int kExpand = 6023;
inline constexpr int kCollapse = 6024;
inline constexpr int kChangeOrientation = 6025;
inline constexpr int kRename = 6026;
inline constexpr int kExport = 6027;
inline constexpr int kImport = 6028;
inline constexpr int kNewSetOperationMenu = 6029;
inline constexpr int kModifySetOperationMenu = 6030;

// The kinds of the tree's items (the values are the stored item kinds).
enum class ItemKind : int { Set = 1, Condition = 2, Operation = 4, Root = 8, Operand = 16, ManualMembers = 32 };

// What the rules need to know of one selected item and its set.
struct ItemFacts {
    ItemKind kind = ItemKind::Root;
    int32_t setFlags = 0;       // of the item's set (0 for the root)
    int conditionCount = 0;     // of the item's set
    int32_t operation = 0;      // the set's operator
    bool bothOperands = false;  // the set has operand 1 and operand 2
    bool expandable = false;    // the item has children
    bool expanded = false;
};

struct Context {
    std::vector<ItemFacts> selection;  // in tree order
    bool builtFromOthers = false;      // the experiment was built from other experiments
    bool clipboardEmpty = true;
};

// The enabled byte of every command and the state of the whole
// "&Manipulation" menu; `checkedOperator` is the operator whose radio item
// is checked in "Modify Set Operation" (-1 leaves the checks as they are).
struct States {
    std::array<bool, kCount> enabled{};
    bool manipulation = false;
    int checkedOperator = -1;

    States() { enabled.fill(true); }
    bool IsEnabled(int id) const { return id >= kFirst && id < kFirst + kCount && enabled[id - kFirst]; }
    void Set(int id, bool on)
    {
        if (id >= kFirst && id < kFirst + kCount)
            enabled[id - kFirst] = on;
    }
};

// The states for the selection. Commands that neither the reset nor the
// selection's rule mentions keep their value from `previous` (the window
// keeps the bytes between selections).
States Compute(const States& previous, const Context& context);

}  // namespace analysis_set_commands
