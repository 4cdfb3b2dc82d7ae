/*
 * Catches key presses at the frame's char hook, ahead of the focused window, and turns those that
 * match a menu accelerator into menu commands. GiveMenuKeysPriority() binds the handler;
 * OnCharHook() first rules out keys the focus keeps, then FindMenuItemForKey() walks the enabled
 * menus with IsMenuKey() as the test. A key without a match goes on its normal way.
 */
#include "gui/MenuKeys.h"

#include <cctype>
#include <memory>

#include <wx/accel.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/textentry.h>
#include <wx/toplevel.h>

namespace {

// A printable character that is neither a letter nor a digit: the key press
// names it by what was typed, whatever Shift it took.
bool IsSymbol(int keyCode)
{
    return keyCode > ' ' && keyCode < 127 && !std::isalnum(keyCode);
}

wxMenuItem* FindInMenu(wxMenu& menu, const wxKeyEvent& key)
{
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator() || !item->IsEnabled())
            continue;
        // A disabled entry was passed over above together with its whole submenu. The search goes
        // depth first and the first match wins.
        if (wxMenu* sub = item->GetSubMenu()) {
            if (wxMenuItem* found = FindInMenu(*sub, key))
                return found;
            continue;
        }
        // GetAccel() makes a new entry that the caller owns, or gives null for an item without an
        // accelerator.
        const std::unique_ptr<wxAcceleratorEntry> accelerator(item->GetAccel());
        if (accelerator && IsMenuKey(*accelerator, key))
            return item;
    }
    return nullptr;
}

// Whether a window from the focus up to its top-level window keeps the key
// by an accelerator table, as wxWidgets looks them up before the window gets
// the key.
bool HasOwnAccelerator(wxWindow& focus, const wxKeyEvent& key)
{
    for (wxWindow* window = &focus; window != nullptr; window = window->GetParent()) {
        const wxAcceleratorTable* table = window->GetAcceleratorTable();
        if (table != nullptr && table->IsOk() && table->GetCommand(key) != -1)
            return true;
        // The top-level window's own table has been tested by now; its parents do not count.
        if (window->IsTopLevel())
            break;
    }
    return false;
}

void OnCharHook(wxFrame& frame, wxKeyEvent& key)
{
    // Skipped from the start, so each early return below leaves the key to the focused window;
    // only a match takes this back.
    key.Skip();
    auto* focus = wxDynamicCast(key.GetEventObject(), wxWindow);
    wxMenuBar* bar = frame.GetMenuBar();
    if (focus == nullptr || bar == nullptr || wxGetTopLevelParent(focus) != &frame)
        return;
    if (dynamic_cast<wxTextEntry*>(focus) != nullptr || HasOwnAccelerator(*focus, key))
        return;
    wxMenuItem* item = FindMenuItemForKey(*bar, key);
    if (item == nullptr)
        return;
    key.Skip(false);
    // Toggled before the event goes out, because the event carries the new state; an item that
    // cannot be checked sends -1.
    if (item->IsCheckable())
        item->Check(!item->IsChecked());
    item->GetMenu()->SendEvent(item->GetId(), item->IsCheckable() ? int(item->IsChecked()) : -1);
}

}  // namespace

bool IsMenuKey(const wxAcceleratorEntry& accelerator, const wxKeyEvent& key)
{
    const int flags = accelerator.GetFlags();
    if (key.ControlDown() != ((flags & wxACCEL_CTRL) != 0) || key.AltDown() != ((flags & wxACCEL_ALT) != 0) ||
        key.MetaDown())
        return false;
    const int wanted = accelerator.GetKeyCode();
    // Has to come before the Shift test, which would refuse a symbol typed with Shift when the
    // accelerator has no Shift flag.
    if (IsSymbol(wanted))
        return key.GetRawKeyCode() == static_cast<wxUint32>(wanted);
    if (key.ShiftDown() != ((flags & wxACCEL_SHIFT) != 0))
        return false;
    const int pressed = key.GetKeyCode();
    // Letters match in either case: 's' fits 'S'. The range test on pressed keeps special key
    // codes away from toupper, which takes only unsigned char values and EOF.
    if (wanted > ' ' && wanted < 127)
        return pressed > ' ' && pressed < 127 && std::toupper(pressed) == std::toupper(wanted);
    return pressed == wanted;
}

wxMenuItem* FindMenuItemForKey(wxMenuBar& bar, const wxKeyEvent& key)
{
    for (size_t position = 0; position < bar.GetMenuCount(); ++position) {
        if (!bar.IsEnabledTop(position))
            continue;
        if (wxMenuItem* found = FindInMenu(*bar.GetMenu(position), key))
            return found;
    }
    return nullptr;
}

void GiveMenuKeysPriority(wxFrame& frame)
{
    frame.Bind(wxEVT_CHAR_HOOK, [&frame](wxKeyEvent& key) { OnCharHook(frame, key); });
}
