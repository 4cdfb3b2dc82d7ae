#include "app/MenuTable.h"
#include "gui/CommandIds.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Every id the main window shows: the items and submenus of the eight
// menus, the fixed tools and the tools of the work-flow steps.
std::set<int> MenuAndToolIds()
{
    std::set<int> ids;
    for (const MenuSpec& menu : MainMenus()) {
        for (const MenuRow& row : menu.rows) {
            if (row.kind != MenuKind::Separator)
                ids.insert(row.id);
        }
    }
    for (const ToolRow& tool : FixedTools())
        ids.insert(tool.id);
    for (const ToolRow& tool : StepTools())
        ids.insert(tool.id);
    return ids;
}

std::vector<std::string> NamesOf(int id)
{
    std::vector<std::string> names;
    for (const cmd::CommandName& entry : cmd::kCommandNames) {
        if (entry.id == id)
            names.emplace_back(entry.name);
    }
    return names;
}

TEST(CommandIds, EveryIdOfTheMenusAndToolsHasExactlyOneName)
{
    const std::set<int> ids = MenuAndToolIds();
    ASSERT_GT(ids.size(), 100u) << "the menu table was not read";
    for (int id : ids) {
        const std::vector<std::string> names = NamesOf(id);
        EXPECT_EQ(names.size(), 1u) << "id " << id << " has " << names.size() << " names"
                                    << (names.empty() ? "" : ", the first " + names.front());
    }
}

TEST(CommandIds, NoTwoNamesShareAnId)
{
    std::map<int, std::string> seen;
    for (const cmd::CommandName& entry : cmd::kCommandNames) {
        const auto [at, first] = seen.emplace(entry.id, std::string(entry.name));
        EXPECT_TRUE(first) << entry.name << " and " << at->second << " both name " << entry.id;
    }
}

// A name whose number slipped (a digit too many, one of another list)
// would not reach the main window's command handler.
TEST(CommandIds, EveryNamedIdLiesInTheMainWindowsCommandRange)
{
    for (const cmd::CommandName& entry : cmd::kCommandNames) {
        EXPECT_GE(entry.id, cmd::kFirstCommand) << entry.name;
        EXPECT_LE(entry.id, cmd::kLastCommand) << entry.name;
    }
}

}  // namespace
