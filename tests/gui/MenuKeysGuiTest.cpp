/*
 * Looks up key presses in a menu bar built by hand and checks which item is found as parts of the
 * bar are disabled. The steps build on each other, because nothing is enabled again.
 */
#include "gui/MenuKeys.h"

#include "tests/support/GuiTestSupport.h"

#include <wx/menu.h>

namespace {

class MenuKeysGui : public GuiTest {};

// A key reaches only an item that a click could reach.
TEST_F(MenuKeysGui, AKeyFindsOnlyAnItemWhoseMenusAreEnabled)
{
    // The bar owns the menus appended to it and frees them when it goes out of scope.
    wxMenuBar bar;
    auto* view = new wxMenu;
    wxMenuItem* spots = view->AppendCheckItem(1959, "Show Spots\tS");
    wxMenuItem* outlines = view->AppendCheckItem(1964, "Show Spot Outlines\tO");
    auto* vectors = new wxMenu;
    vectors->AppendCheckItem(1967, "Show Vectors\tV");
    wxMenuItem* vectorsEntry = view->AppendSubMenu(vectors, "Vectors");
    bar.Append(view, "V&iew");
    auto* tools = new wxMenu;
    tools->Append(12440, "Histogram...\tH");
    bar.Append(tools, "&Tools");

    // Gives 0 when no item is found, a value none of the items here has as its id.
    const auto found = [&bar](int keyCode, unsigned raw) {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = keyCode;
        key.m_rawCode = raw;
        wxMenuItem* item = FindMenuItemForKey(bar, key);
        return item != nullptr ? item->GetId() : 0;
    };
    EXPECT_EQ(found('S', 's'), 1959);
    EXPECT_EQ(found('V', 'v'), 1967) << "an item of a submenu";
    EXPECT_EQ(found('H', 'h'), 12440) << "an item of a later menu";
    EXPECT_EQ(found('K', 'k'), 0) << "no item has the key";

    outlines->Enable(false);
    EXPECT_EQ(found('O', 'o'), 0) << "a disabled item";
    EXPECT_EQ(found('S', 's'), 1959);
    // Disables the entry that opens the submenu; the item inside is itself untouched, so the
    // lookup has to consider the menus above it.
    vectorsEntry->Enable(false);
    EXPECT_EQ(found('V', 'v'), 0) << "an item of a disabled submenu";
    // Index 1 is the second menu appended, "&Tools".
    bar.EnableTop(1, false);
    EXPECT_EQ(found('H', 'h'), 0) << "an item of a disabled menu";
    EXPECT_EQ(found('S', 's'), spots->GetId()) << "the enabled menu still lets its item through";
}

}  // namespace
