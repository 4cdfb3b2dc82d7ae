#include "tests/program/GtkInput.h"

#include <dlfcn.h>

#include <cctype>

#include <wx/defs.h>
#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/window.h>

namespace gtkinput {
namespace {

// The few GTK and GLib entry points, with the C types spelt out.
using Activator = void (*)(void* menuItem);
using AccelGroupsActivate = int (*)(void* object, unsigned keyval, unsigned modifiers);
using WidgetFlag = int (*)(void* widget);
using NthItem = void* (*)(void* toolbar, int n);
using CountItems = int (*)(void* toolbar);
using ChildOf = void* (*)(void* bin);
using EmitByName = void (*)(void* instance, const char* signal, ...);
using TypeCheck = int (*)(void* instance, unsigned long type);
using TypeGetter = unsigned long (*)();
using DialogResponse = void (*)(void* dialog, int response);

template <typename F>
F Find(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

struct Gtk {
    Activator menuItemActivate = Find<Activator>("gtk_menu_item_activate");
    AccelGroupsActivate accelGroupsActivate = Find<AccelGroupsActivate>("gtk_accel_groups_activate");
    WidgetFlag isSensitive = Find<WidgetFlag>("gtk_widget_is_sensitive");
    WidgetFlag checkMenuItemGetActive = Find<WidgetFlag>("gtk_check_menu_item_get_active");
    TypeGetter checkMenuItemType = Find<TypeGetter>("gtk_check_menu_item_get_type");
    TypeCheck isA = Find<TypeCheck>("g_type_check_instance_is_a");
    NthItem toolbarNthItem = Find<NthItem>("gtk_toolbar_get_nth_item");
    CountItems toolbarCount = Find<CountItems>("gtk_toolbar_get_n_items");
    EmitByName emitByName = Find<EmitByName>("g_signal_emit_by_name");
    ChildOf binChild = Find<ChildOf>("gtk_bin_get_child");
    Activator buttonClicked = Find<Activator>("gtk_button_clicked");
    DialogResponse dialogResponse = Find<DialogResponse>("gtk_dialog_response");

    bool Complete() const
    {
        return menuItemActivate && accelGroupsActivate && isSensitive && checkMenuItemGetActive && binChild &&
               buttonClicked && dialogResponse &&
               checkMenuItemType && isA && toolbarNthItem && toolbarCount && emitByName;
    }
};

const Gtk& Functions()
{
    static const Gtk gtk;
    return gtk;
}

// GDK's modifier bits and key values.
constexpr unsigned kShiftMask = 1u << 0;
constexpr unsigned kControlMask = 1u << 2;
constexpr unsigned kAltMask = 1u << 3;

void* ToolItem(wxToolBar& toolBar, int id)
{
    const int position = toolBar.GetToolPos(id);
    void* gtkBar = toolBar.GTKGetToolbar();
    if (position < 0 || gtkBar == nullptr || position >= Functions().toolbarCount(gtkBar))
        return nullptr;
    return Functions().toolbarNthItem(gtkBar, position);
}

}  // namespace

bool Available() { return Functions().Complete(); }

bool IsSensitive(const wxMenuItem& item)
{
    return item.GetMenuItem() != nullptr && Functions().isSensitive(item.GetMenuItem()) != 0;
}

bool IsActive(const wxMenuItem& item)
{
    void* widget = item.GetMenuItem();
    if (widget == nullptr || !Functions().isA(widget, Functions().checkMenuItemType()))
        return false;
    return Functions().checkMenuItemGetActive(widget) != 0;
}

void Activate(wxMenuItem& item)
{
    if (item.GetMenuItem() != nullptr)
        Functions().menuItemActivate(item.GetMenuItem());
}

bool ActivateAccelerator(wxWindow& topLevel, unsigned keyval, unsigned modifiers)
{
    void* window = topLevel.GetHandle();
    return window != nullptr && Functions().accelGroupsActivate(window, keyval, modifiers) != 0;
}

unsigned KeyvalOf(int keyCode)
{
    switch (keyCode) {
    case WXK_DELETE: return 0xffff;
    case WXK_INSERT: return 0xff63;
    case WXK_ESCAPE: return 0xff1b;
    case WXK_BACK: return 0xff08;
    case WXK_RETURN: return 0xff0d;
    case WXK_TAB: return 0xff09;
    default: break;
    }
    if (keyCode >= WXK_F1 && keyCode <= WXK_F12)
        return 0xffbe + static_cast<unsigned>(keyCode - WXK_F1);
    // Printable keys: the key value is the character, letters in lower case
    // (GTK's accelerators name the key, not the character it types).
    if (keyCode > 0 && keyCode < 127)
        return static_cast<unsigned>(std::tolower(keyCode));
    return 0;
}

unsigned ModifiersOf(int accelFlags)
{
    unsigned mask = 0;
    if (accelFlags & wxACCEL_SHIFT)
        mask |= kShiftMask;
    if (accelFlags & wxACCEL_CTRL)
        mask |= kControlMask;
    if (accelFlags & wxACCEL_ALT)
        mask |= kAltMask;
    return mask;
}

void Accept(wxWindow& dialog)
{
    constexpr int kResponseAccept = -3;  // GTK_RESPONSE_ACCEPT
    if (void* widget = dialog.GetHandle())
        Functions().dialogResponse(widget, kResponseAccept);
}

bool IsToolSensitive(wxToolBar& toolBar, int id)
{
    void* item = ToolItem(toolBar, id);
    return item != nullptr && Functions().isSensitive(item) != 0;
}

bool ClickTool(wxToolBar& toolBar, int id)
{
    // The tool item holds a button (a toggle or radio button for those
    // kinds): the click is the button's, which toggles first where it does.
    void* item = ToolItem(toolBar, id);
    void* button = item != nullptr ? Functions().binChild(item) : nullptr;
    if (button == nullptr)
        return false;
    Functions().buttonClicked(button);
    return true;
}

}  // namespace gtkinput
