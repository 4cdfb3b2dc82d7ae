#include "tests/program/GtkInput.h"

#include <dlfcn.h>

#include <cctype>
#include <vector>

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
using NoArgument = void* (*)();
using OneArgument = void* (*)(void*);
using Warp = void (*)(void* device, void* screen, int x, int y);
using WindowAtPosition = void* (*)(void* device, int* x, int* y);
using UserData = void (*)(void* window, void** data);
using IsAncestor = int (*)(void* widget, void* ancestor);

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
    NoArgument defaultDisplay = Find<NoArgument>("gdk_display_get_default");
    OneArgument defaultSeat = Find<OneArgument>("gdk_display_get_default_seat");
    OneArgument seatPointer = Find<OneArgument>("gdk_seat_get_pointer");
    OneArgument defaultScreen = Find<OneArgument>("gdk_display_get_default_screen");
    Activator displaySync = Find<Activator>("gdk_display_sync");
    Warp deviceWarp = Find<Warp>("gdk_device_warp");
    WindowAtPosition windowAtPosition = Find<WindowAtPosition>("gdk_device_get_window_at_position");
    UserData windowUserData = Find<UserData>("gdk_window_get_user_data");
    IsAncestor isAncestor = Find<IsAncestor>("gtk_widget_is_ancestor");

    bool Complete() const
    {
        return menuItemActivate && accelGroupsActivate && isSensitive && checkMenuItemGetActive && binChild &&
               buttonClicked && dialogResponse &&
               checkMenuItemType && isA && toolbarNthItem && toolbarCount && emitByName && defaultDisplay &&
               defaultSeat && seatPointer && defaultScreen && displaySync && deviceWarp && windowAtPosition &&
               windowUserData && isAncestor;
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

// The GDK window under the pointer: the deepest one, as GDK finds the
// window that a button event there belongs to.
void* WindowUnderPointer()
{
    const Gtk& gtk = Functions();
    void* display = gtk.defaultDisplay();
    void* pointer = display != nullptr ? gtk.seatPointer(gtk.defaultSeat(display)) : nullptr;
    if (pointer == nullptr)
        return nullptr;
    int x = 0;
    int y = 0;
    return gtk.windowAtPosition(pointer, &x, &y);
}

// The X server's test extension (libXtst, which wxWidgets' GTK library
// links) and the few Xlib calls around it.
struct XTest {
    void* library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    using FakeButton = int (*)(void* display, unsigned button, int press, unsigned long delay);
    using FakeKey = int (*)(void* display, unsigned keycode, int press, unsigned long delay);
    using QueryExtension = int (*)(void* display, int* event, int* error, int* major, int* minor);
    using KeysymToKeycode = unsigned char (*)(void* display, unsigned long keysym);
    using Sync = int (*)(void* display, int discard);
    FakeButton fakeButton = library ? reinterpret_cast<FakeButton>(dlsym(library, "XTestFakeButtonEvent")) : nullptr;
    FakeKey fakeKey = library ? reinterpret_cast<FakeKey>(dlsym(library, "XTestFakeKeyEvent")) : nullptr;
    QueryExtension query =
        library ? reinterpret_cast<QueryExtension>(dlsym(library, "XTestQueryExtension")) : nullptr;
    KeysymToKeycode keycodeOf = Find<KeysymToKeycode>("XKeysymToKeycode");
    Sync sync = Find<Sync>("XSync");
    OneArgument xDisplayOf = Find<OneArgument>("gdk_x11_display_get_xdisplay");

    bool Complete() const { return fakeButton && fakeKey && query && keycodeOf && sync && xDisplayOf; }
};

const XTest& ServerInput()
{
    static const XTest xtest;
    return xtest;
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

bool MovePointer(wxWindow& window, const wxPoint& at)
{
    const Gtk& gtk = Functions();
    void* display = gtk.defaultDisplay();
    void* pointer = display != nullptr ? gtk.seatPointer(gtk.defaultSeat(display)) : nullptr;
    if (pointer == nullptr)
        return false;
    const wxPoint root = window.ClientToScreen(at);
    gtk.deviceWarp(pointer, gtk.defaultScreen(display), root.x, root.y);
    gtk.displaySync(display);
    return true;
}

bool IsUnderPointer(wxWindow& window)
{
    void* under = WindowUnderPointer();
    if (under == nullptr)
        return false;
    void* widget = nullptr;
    Functions().windowUserData(under, &widget);
    void* own = window.GetHandle();
    return widget != nullptr && (widget == own || Functions().isAncestor(widget, own) != 0);
}

bool Click(unsigned modifiers, int clicks)
{
    const XTest& x = ServerInput();
    void* gdkDisplay = Functions().defaultDisplay();
    void* display = x.Complete() && gdkDisplay != nullptr ? x.xDisplayOf(gdkDisplay) : nullptr;
    int event = 0, error = 0, major = 0, minor = 0;
    if (display == nullptr || !x.query(display, &event, &error, &major, &minor))
        return false;
    // The modifier keys, held around the clicks.
    std::vector<unsigned> keys;
    if (modifiers & kControlMask)
        keys.push_back(x.keycodeOf(display, 0xffe3));  // Control_L
    if (modifiers & kShiftMask)
        keys.push_back(x.keycodeOf(display, 0xffe1));  // Shift_L
    if (modifiers & kAltMask)
        keys.push_back(x.keycodeOf(display, 0xffe9));  // Alt_L
    constexpr unsigned long kNow = 0;
    for (unsigned key : keys)
        x.fakeKey(display, key, 1, kNow);
    for (int click = 0; click < clicks; ++click) {
        x.fakeButton(display, 1, 1, kNow);
        x.fakeButton(display, 1, 0, kNow);
    }
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        x.fakeKey(display, *key, 0, kNow);
    // Once the server has made the events, they wait for the event loop.
    x.sync(display, 0);
    return true;
}

}  // namespace gtkinput
