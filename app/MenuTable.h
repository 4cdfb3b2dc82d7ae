#pragma once

#include <span>
#include <string>
#include <vector>

#include "app/CommandTable.h"

// The main window's menus and tools as the menu bar, the toolbar and the step
// tool set are built: views of the command table (app/CommandTable.h), so a
// label or help text lives in one place only.
//
// Menu rows are listed depth first: a submenu row is followed by its entries
// one level deeper. A label carries its accelerator after a tab.

struct MenuRow {
    int level = 0;  // 0 for the menu's own entries
    int id = 0;     // 0 for a separator
    const char* label = "";
    MenuKind kind = MenuKind::Item;
    const char* help = "";
};

struct MenuSpec {
    const char* title;
    std::vector<MenuRow> rows;
};

// The menus from "&File" to "&Help", in menu-bar order.
const std::vector<MenuSpec>& MainMenus();

// The check items that start checked ("Show Spots", "Show Only Active
// Spots", "Show Crop Lines", "Animate 3D Views").
std::span<const int> InitiallyCheckedItems();

// The radio item of "Background" that the setting "BackgroundMode" checks:
// 0 "No Background", 1 "Gray Background", anything else "Colored
// Background".
int BackgroundItemForMode(long mode);

struct ToolRow {
    int stepId = 0;  // 0 for a fixed tool
    int id = 0;
    const char* label = "";
    const char* icon = "";
    const char* shortHelp = "";
    ToolKind kind = ToolKind::Normal;
};

// "New", "Open" and "History", always on the toolbar.
const std::vector<ToolRow>& FixedTools();
// The tools of the work-flow steps in the order the step tool set gets them.
const std::vector<ToolRow>& StepTools();
