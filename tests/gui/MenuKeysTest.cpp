#include "gui/MenuKeys.h"

#include <gtest/gtest.h>

#include <wx/accel.h>
#include <wx/event.h>

namespace {

// A key press as wxGTK reports it: the key code of the key (upper case for a
// letter, the unshifted character for the others) and the GDK key value of
// what it typed as the raw key code.
wxKeyEvent Press(int keyCode, unsigned raw, bool ctrl = false, bool alt = false, bool shift = false)
{
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = keyCode;
    key.m_rawCode = raw;
    key.m_controlDown = ctrl;
    key.m_altDown = alt;
    key.m_shiftDown = shift;
    return key;
}

TEST(MenuKeys, AKeyPressIsTheAcceleratorItsMenuLabelNames)
{
    struct Row {
        const char* name;
        const char* accelerator;  // as a menu label writes it after the tab
        wxKeyEvent key;
        bool matches;
    };
    const Row rows[] = {
        {"a letter", "S", Press('S', 's'), true},
        {"a letter with Shift is another key", "S", Press('S', 'S', false, false, true), false},
        {"a letter with Ctrl is another key", "S", Press('S', 's', true), false},
        {"Ctrl and a letter", "Ctrl+S", Press('S', 's', true), true},
        {"Ctrl and a letter without Ctrl", "Ctrl+S", Press('S', 's'), false},
        {"Shift and a letter", "Shift+V", Press('V', 'V', false, false, true), true},
        {"Shift, Alt and a letter", "Shift+Alt+V", Press('V', 'V', false, true, true), true},
        {"Shift, Alt and a letter without Shift", "Shift+Alt+V", Press('V', 'v', false, true), false},
        {"Alt written with a hyphen", "Alt-X", Press('X', 'x', false, true), true},
        {"a symbol typed with Shift", "*", Press('8', '*', false, false, true), true},
        {"the key of the symbol without Shift", "*", Press('8', '8'), false},
        {"the keypad's star", "*", Press(WXK_NUMPAD_MULTIPLY, 0xffaa), false},
        {"a symbol with Ctrl", "*", Press('8', '*', true, false, true), false},
        {"Escape", "Esc", Press(WXK_ESCAPE, 0xff1b), true},
        {"Escape with Shift", "Esc", Press(WXK_ESCAPE, 0xff1b, false, false, true), false},
        {"Delete", "Del", Press(WXK_DELETE, 0xffff), true},
        {"Insert", "Ins", Press(WXK_INSERT, 0xff63), true},
        {"another key", "Ins", Press(WXK_DELETE, 0xffff), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        wxAcceleratorEntry accelerator;
        ASSERT_TRUE(accelerator.FromString(wxString("\t") + row.accelerator));
        EXPECT_EQ(IsMenuKey(accelerator, row.key), row.matches);
    }
}

}  // namespace
