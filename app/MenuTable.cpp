/*
 * Filters the rows of CommandTable() into the menus, the ids checked at the start and the two tool
 * lists. Each list is built on the first call, in a function-local static, and later calls return
 * the same object, so a table change after that would not show. Menus keep the table's order,
 * while tools are sorted by slot.
 */
#include "app/MenuTable.h"

#include "gui/CommandIds.h"

#include <algorithm>
#include <deque>
#include <string>

namespace {

ToolRow ToolOf(const CommandRow& row, int stepId)
{
    return ToolRow{stepId, row.id, row.toolLabel, row.toolIcon, row.toolHelp, row.toolKind};
}

// The tools of one place, in their slots' order.
std::vector<const CommandRow*> ToolsIn(ToolPlaces place)
{
    std::vector<const CommandRow*> tools;
    for (const CommandRow& row : CommandTable()) {
        if ((row.tools & place) != 0)
            tools.push_back(&row);
    }
    // Stable, so tools with equal slots keep their order in the table.
    std::stable_sort(tools.begin(), tools.end(),
                     [](const CommandRow* a, const CommandRow* b) { return a->toolSlot < b->toolSlot; });
    return tools;
}

}  // namespace

const std::vector<MenuSpec>& MainMenus()
{
    static std::deque<std::string> labels;  // the rows' texts stay where MenuRow points
    static const std::vector<MenuSpec> menus = [] {
        std::vector<MenuSpec> built;
        for (const CommandRow& row : CommandTable()) {
            if (row.menu == nullptr)
                continue;
            // Looks only at the menu built last, so a menu's rows must be adjacent in the table:
            // rows of A, B, A would give three menus.
            if (built.empty() || std::string(built.back().title) != row.menu)
                built.push_back(MenuSpec{row.menu, {}});
            // A deque's push_back leaves earlier strings in place, which keeps the stored c_str()
            // pointers valid.
            labels.push_back(MenuText(row));
            built.back().rows.push_back(MenuRow{row.level, row.id, labels.back().c_str(), row.kind, row.help});
        }
        return built;
    }();
    return menus;
}

std::span<const int> InitiallyCheckedItems()
{
    static const std::vector<int> ids = [] {
        std::vector<int> checked;
        for (const CommandRow& row : CommandTable()) {
            if (row.checkedAtStart)
                checked.push_back(row.id);
        }
        return checked;
    }();
    return ids;
}

int BackgroundItemForMode(long mode)
{
    if (mode == 0)
        return cmd::kNoBackground;
    if (mode == 1)
        return cmd::kGrayBackground;
    return cmd::kColoredBackground;
}

const std::vector<ToolRow>& FixedTools()
{
    static const std::vector<ToolRow> tools = [] {
        std::vector<ToolRow> rows;
        for (const CommandRow* row : ToolsIn(kFixedTool))
            rows.push_back(ToolOf(*row, 0));
        return rows;
    }();
    return tools;
}

const std::vector<ToolRow>& StepTools()
{
    static const std::vector<ToolRow> tools = [] {
        std::vector<ToolRow> rows;
        // A row that belongs to two steps gives two tools, one with each step id.
        for (int step = kFirstStep; step <= kLastStep; ++step) {
            for (const CommandRow* row : ToolsIn(InStep(step)))
                rows.push_back(ToolOf(*row, step));
        }
        return rows;
    }();
    return tools;
}
