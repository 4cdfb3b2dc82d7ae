#include "tests/program/GtkInput.h"

#include <dlfcn.h>

#include <cctype>

#include <wx/defs.h>
#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/utils.h>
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
using NewEvent = void* (*)(int type);
using EventWithObject = void (*)(void* event, void* object);
using PutEvent = void (*)(const void* event);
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
    NewEvent eventNew = Find<NewEvent>("gdk_event_new");
    EventWithObject eventSetDevice = Find<EventWithObject>("gdk_event_set_device");
    EventWithObject eventSetSourceDevice = Find<EventWithObject>("gdk_event_set_source_device");
    PutEvent eventPut = Find<PutEvent>("gdk_event_put");
    Activator eventFree = Find<Activator>("gdk_event_free");
    OneArgument objectRef = Find<OneArgument>("g_object_ref");
    UserData windowUserData = Find<UserData>("gdk_window_get_user_data");
    IsAncestor isAncestor = Find<IsAncestor>("gtk_widget_is_ancestor");

    bool Complete() const
    {
        return menuItemActivate && accelGroupsActivate && isSensitive && checkMenuItemGetActive && binChild &&
               buttonClicked && dialogResponse &&
               checkMenuItemType && isA && toolbarNthItem && toolbarCount && emitByName && defaultDisplay &&
               defaultSeat && seatPointer && defaultScreen && displaySync && deviceWarp && windowAtPosition &&
               eventNew && eventSetDevice && eventSetSourceDevice && eventPut && eventFree && objectRef &&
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
constexpr unsigned kButton1Mask = 1u << 8;

// GDK's event types of a button, and the layout of its GdkEventButton
// (GDK 3), whose fields the program sees as a click's.
constexpr int kButtonPress = 4;
constexpr int kDoubleButtonPress = 5;
constexpr int kButtonRelease = 7;

struct GdkEventButtonFields {
    int type;
    void* window;
    signed char sendEvent;
    unsigned time;
    double x;
    double y;
    double* axes;
    unsigned state;
    unsigned button;
    void* device;
    double xRoot;
    double yRoot;
};

void* ToolItem(wxToolBar& toolBar, int id)
{
    const int position = toolBar.GetToolPos(id);
    void* gtkBar = toolBar.GTKGetToolbar();
    if (position < 0 || gtkBar == nullptr || position >= Functions().toolbarCount(gtkBar))
        return nullptr;
    return Functions().toolbarNthItem(gtkBar, position);
}

// The pointer, the GDK window under it (the deepest one, as GDK finds the
// window a button event belongs to) and where in it, and on the screen.
struct Under {
    void* pointer = nullptr;
    void* window = nullptr;
    wxPoint at;
    wxPoint root;
};

Under WindowUnderPointer()
{
    const Gtk& gtk = Functions();
    Under under;
    void* display = gtk.defaultDisplay();
    under.pointer = display != nullptr ? gtk.seatPointer(gtk.defaultSeat(display)) : nullptr;
    if (under.pointer == nullptr)
        return under;
    under.window = gtk.windowAtPosition(under.pointer, &under.at.x, &under.at.y);
    under.root = wxGetMousePosition();
    return under;
}

// Puts one left-button event for the window under the pointer.
void PutButtonEvent(int type, const Under& under, unsigned state)
{
    const Gtk& gtk = Functions();
    void* event = gtk.eventNew(type);
    auto* fields = static_cast<GdkEventButtonFields*>(event);
    fields->window = gtk.objectRef(under.window);  // the event's reference, freed with it
    fields->sendEvent = 0;
    fields->time = 0;  // the server's current time, for a grab that the event starts
    fields->x = under.at.x;
    fields->y = under.at.y;
    fields->axes = nullptr;
    fields->state = state;
    fields->button = 1;
    fields->xRoot = under.root.x;
    fields->yRoot = under.root.y;
    gtk.eventSetDevice(event, under.pointer);
    gtk.eventSetSourceDevice(event, under.pointer);
    gtk.eventPut(event);  // puts a copy
    gtk.eventFree(event);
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
    const Under under = WindowUnderPointer();
    if (under.window == nullptr)
        return false;
    void* widget = nullptr;
    Functions().windowUserData(under.window, &widget);
    void* own = window.GetHandle();
    return widget != nullptr && (widget == own || Functions().isAncestor(widget, own) != 0);
}

bool PutClicks(unsigned modifiers, int clicks)
{
    const Under under = WindowUnderPointer();
    if (under.window == nullptr)
        return false;
    const unsigned held = modifiers | kButton1Mask;
    for (int click = 1; click <= clicks; ++click) {
        PutButtonEvent(kButtonPress, under, modifiers);
        // GDK follows the second press of a double click with a double press.
        if (click == 2)
            PutButtonEvent(kDoubleButtonPress, under, modifiers);
        PutButtonEvent(kButtonRelease, under, held);
    }
    return true;
}

}  // namespace gtkinput
