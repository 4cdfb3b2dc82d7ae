#include "tests/program/GtkInput.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <wx/defs.h>
#include <wx/accel.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/gdicmn.h>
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
using NewEvent = void* (*)(int type);
using FreeEvent = void (*)(void* event);
using SetDevice = void (*)(void* event, void* device);
using DoEvent = void (*)(void* event);
using GetDefault = void* (*)();
using GetFrom = void* (*)(void* object);
using KeymapEntries = int (*)(void* keymap, unsigned keyval, void* keys, int* count);
using KeyvalCase = unsigned (*)(unsigned keyval);
using ServerTime = std::uint32_t (*)(void* window);
using WindowOrigin = int (*)(void* window, int* x, int* y);
using IsAncestor = int (*)(void* widget, void* ancestor);
using Free = void (*)(void* memory);
using NoArgument = void* (*)();
using OneArgument = void* (*)(void*);
using Warp = void (*)(void* device, void* screen, int x, int y);
using WindowAtPosition = void* (*)(void* device, int* x, int* y);
using UserData = void (*)(void* window, void** data);
using EventFunc = void (*)(void* event, void* data);
using EventHandlerSet = void (*)(EventFunc handler, void* data, void (*notify)(void*));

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
    // A GDK event made here and handed to GTK's own dispatch.
    NewEvent eventNew = Find<NewEvent>("gdk_event_new");
    FreeEvent eventFree = Find<FreeEvent>("gdk_event_free");
    SetDevice eventSetDevice = Find<SetDevice>("gdk_event_set_device");
    SetDevice eventSetSourceDevice = Find<SetDevice>("gdk_event_set_source_device");
    DoEvent mainDoEvent = Find<DoEvent>("gtk_main_do_event");
    GetDefault displayGetDefault = Find<GetDefault>("gdk_display_get_default");
    GetFrom displayGetDefaultSeat = Find<GetFrom>("gdk_display_get_default_seat");
    GetFrom seatGetKeyboard = Find<GetFrom>("gdk_seat_get_keyboard");
    GetFrom seatGetPointer = Find<GetFrom>("gdk_seat_get_pointer");
    GetFrom keymapForDisplay = Find<GetFrom>("gdk_keymap_get_for_display");
    KeymapEntries keymapEntries = Find<KeymapEntries>("gdk_keymap_get_entries_for_keyval");
    KeyvalCase keyvalToUpper = Find<KeyvalCase>("gdk_keyval_to_upper");
    ServerTime serverTime = Find<ServerTime>("gdk_x11_get_server_time");
    WindowOrigin windowOrigin = Find<WindowOrigin>("gdk_window_get_origin");
    GetFrom widgetWindow = Find<GetFrom>("gtk_widget_get_window");
    GetFrom widgetToplevel = Find<GetFrom>("gtk_widget_get_toplevel");
    GetFrom windowGetFocus = Find<GetFrom>("gtk_window_get_focus");
    IsAncestor widgetIsAncestor = Find<IsAncestor>("gtk_widget_is_ancestor");
    GetFrom objectRef = Find<GetFrom>("g_object_ref");
    Free free = Find<Free>("g_free");
    OneArgument defaultScreen = Find<OneArgument>("gdk_display_get_default_screen");
    Activator displaySync = Find<Activator>("gdk_display_sync");
    Warp deviceWarp = Find<Warp>("gdk_device_warp");
    WindowAtPosition windowAtPosition = Find<WindowAtPosition>("gdk_device_get_window_at_position");
    UserData windowUserData = Find<UserData>("gdk_window_get_user_data");
    EventHandlerSet eventHandlerSet = Find<EventHandlerSet>("gdk_event_handler_set");

    bool Complete() const
    {
        return menuItemActivate && accelGroupsActivate && isSensitive && checkMenuItemGetActive && binChild &&
               buttonClicked && dialogResponse &&
               checkMenuItemType && isA && toolbarNthItem && toolbarCount && emitByName && eventNew && eventFree &&
               eventSetDevice && eventSetSourceDevice && mainDoEvent && displayGetDefault &&
               displayGetDefaultSeat && seatGetKeyboard && seatGetPointer && keymapForDisplay && keymapEntries &&
               keyvalToUpper && serverTime && windowOrigin && widgetWindow && widgetToplevel && windowGetFocus &&
               widgetIsAncestor && objectRef && free &&
               defaultScreen && displaySync && deviceWarp && windowAtPosition && windowUserData && eventHandlerSet;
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

// GDK's event types and the GTK 3 layouts of the events made here
// (GdkEventAny, GdkEventKey, GdkEventButton), and of a keyboard map entry.
constexpr int kDelete = 0;
constexpr int kButtonPress = 4;
constexpr int kButtonRelease = 7;
constexpr int kKeyPress = 8;
constexpr int kKeyRelease = 9;
struct AnyEvent {
    int type;
    void* window;
    std::int8_t sendEvent;
};
struct KeyEvent {
    int type;
    void* window;
    std::int8_t sendEvent;
    std::uint32_t time;
    unsigned state;
    unsigned keyval;
    int length;
    char* string;
    std::uint16_t hardwareKeycode;
    std::uint8_t group;
    unsigned isModifier : 1;
};
struct ButtonEvent {
    int type;
    void* window;
    std::int8_t sendEvent;
    std::uint32_t time;
    double x;
    double y;
    double* axes;
    unsigned state;
    unsigned button;
    void* device;
    double xRoot;
    double yRoot;
};
struct KeymapKey {
    unsigned keycode;
    int group;
    int level;
};

// The time of the next event made here: after the X server's time, and never
// the same twice (wxWidgets drops an event that equals the one before it).
std::uint32_t NextEventTime(void* gdkWindow)
{
    static std::uint32_t last = 0;
    last = std::max(last + 1, Functions().serverTime(gdkWindow));
    return last;
}

void* Seat()
{
    return Functions().displayGetDefaultSeat(Functions().displayGetDefault());
}

// GTK takes the event as if it came from the X server, and frees it.
void Dispatch(void* event, void* device)
{
    Functions().eventSetDevice(event, device);
    Functions().eventSetSourceDevice(event, device);
    Functions().mainDoEvent(event);
    Functions().eventFree(event);
}

// GTK reads its queue only while an event loop is active. Outside a modal
// dialog no loop runs in a test: one is made active for the caller's scope.
class ActiveEventLoop {
public:
    ActiveEventLoop()
    {
        if (wxEventLoopBase::GetActive() == nullptr) {
            loop_ = std::make_unique<wxEventLoop>();
            active_ = std::make_unique<wxEventLoopActivator>(loop_.get());
        }
    }

private:
    std::unique_ptr<wxEventLoop> loop_;
    std::unique_ptr<wxEventLoopActivator> active_;
};

// GDK reads the X server's events into a queue of its own and holds them
// back there while a frame is drawn: that the server has sent a click and no
// event is pending does not mean that GTK has had it. GDK hands every event
// it lets go to one handler, GTK's own; this one counts the button events on
// their way there, so that input made through the server can wait for GTK to
// have taken it. wxWidgets puts a handler of its own in place while it
// yields, and GTK's back after: GDK tells this one when it is replaced.
struct ButtonCounts {
    unsigned long presses = 0;
    unsigned long releases = 0;
    bool counting = false;
};

ButtonCounts& Buttons()
{
    static ButtonCounts counts;
    return counts;
}

void CountAndHandOn(void* event, void*)
{
    // Counted first: a click that opens a modal dialog comes back from GTK
    // only when the dialog ends.
    const int type = *static_cast<const int*>(event);
    if (type == kButtonPress)
        ++Buttons().presses;
    else if (type == kButtonRelease)
        ++Buttons().releases;
    Functions().mainDoEvent(event);
}

void Replaced(void*) { Buttons().counting = false; }

// Puts the counting handler in place, unless it is.
void CountButtonEvents()
{
    if (Buttons().counting)
        return;
    Buttons().counting = true;
    Functions().eventHandlerSet(&CountAndHandOn, nullptr, &Replaced);
}

// Runs the event loop until GTK has taken the button events up to `target`.
// A handler that yields hands the events waiting behind its own on
// uncounted, and the wait ends with that yield. A minute without the events
// fails the test (they went to no window of the program) instead of hanging
// it.
void DeliverUntil(const unsigned long& counted, unsigned long target, const char* what)
{
    ActiveEventLoop loop;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (counted < target && Buttons().counting) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "GTK did not get the " << what << " that the X server made";
            return;
        }
        if (wxTheApp->Pending())
            wxTheApp->Dispatch();
        else
            wxMilliSleep(1);
    }
}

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
    void* display = gtk.displayGetDefault();
    void* pointer = display != nullptr ? gtk.seatGetPointer(gtk.displayGetDefaultSeat(display)) : nullptr;
    if (pointer == nullptr)
        return nullptr;
    int x = 0;
    int y = 0;
    return gtk.windowAtPosition(pointer, &x, &y);
}

// The X server's test extension (libXtst, which wxWidgets' GTK library
// links, found through its own handle) and the few Xlib calls around it.
struct XTest {
    void* library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    using FakeButton = int (*)(void* display, unsigned button, int press, unsigned long delay);
    using FakeKey = int (*)(void* display, unsigned keycode, int press, unsigned long delay);
    using FakeMotion = int (*)(void* display, int screen, int x, int y, unsigned long delay);
    using QueryExtension = int (*)(void* display, int* event, int* error, int* major, int* minor);
    using KeysymToKeycode = unsigned char (*)(void* display, unsigned long keysym);
    using Sync = int (*)(void* display, int discard);
    FakeButton fakeButton = library ? reinterpret_cast<FakeButton>(dlsym(library, "XTestFakeButtonEvent")) : nullptr;
    FakeKey fakeKey = library ? reinterpret_cast<FakeKey>(dlsym(library, "XTestFakeKeyEvent")) : nullptr;
    FakeMotion fakeMotion = library ? reinterpret_cast<FakeMotion>(dlsym(library, "XTestFakeMotionEvent")) : nullptr;
    QueryExtension query =
        library ? reinterpret_cast<QueryExtension>(dlsym(library, "XTestQueryExtension")) : nullptr;
    KeysymToKeycode keycodeOf = Find<KeysymToKeycode>("XKeysymToKeycode");
    Sync sync = Find<Sync>("XSync");
    OneArgument xDisplayOf = Find<OneArgument>("gdk_x11_display_get_xdisplay");

    // The X display of GDK's default display; null without one.
    void* Display() const
    {
        void* gdkDisplay = Functions().displayGetDefault();
        return gdkDisplay != nullptr && xDisplayOf != nullptr ? xDisplayOf(gdkDisplay) : nullptr;
    }

    // Whether every call was found and the server has the extension.
    bool Usable() const
    {
        if (!(fakeButton && fakeKey && fakeMotion && query && keycodeOf && sync && Display()))
            return false;
        int event = 0, error = 0, major = 0, minor = 0;
        return query(Display(), &event, &error, &major, &minor) != 0;
    }

    // Waits until the server has handled the fake input and sent its events.
    void SyncWithServer() const { sync(Display(), 0); }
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
    case WXK_HOME: return 0xff50;
    case WXK_LEFT: return 0xff51;
    case WXK_UP: return 0xff52;
    case WXK_RIGHT: return 0xff53;
    case WXK_DOWN: return 0xff54;
    case WXK_NUMPAD_MULTIPLY: return 0xffaa;
    case WXK_NUMPAD_ADD: return 0xffab;
    case WXK_NUMPAD_SUBTRACT: return 0xffad;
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

bool PressKey(wxWindow& topLevel, unsigned keyval, unsigned modifiers)
{
    const Gtk& gtk = Functions();
    void* toplevel = gtk.widgetToplevel(topLevel.GetHandle());
    void* gdkWindow = toplevel != nullptr ? gtk.widgetWindow(toplevel) : nullptr;
    if (gdkWindow == nullptr)
        return false;
    // A person holding Shift types the upper-case letter.
    if (modifiers & kShiftMask)
        keyval = gtk.keyvalToUpper(keyval);
    KeymapKey* keys = nullptr;
    int count = 0;
    void* keymap = gtk.keymapForDisplay(gtk.displayGetDefault());
    if (!gtk.keymapEntries(keymap, keyval, &keys, &count) || count == 0)
        return false;
    KeymapKey key = keys[0];
    for (int i = 1; i < count; ++i) {
        if (keys[i].group < key.group || (keys[i].group == key.group && keys[i].level < key.level))
            key = keys[i];
    }
    gtk.free(keys);
    if (key.level == 1)
        modifiers |= kShiftMask;
    void* keyboard = gtk.seatGetKeyboard(Seat());
    for (const int type : {kKeyPress, kKeyRelease}) {
        void* made = gtk.eventNew(type);
        auto* event = static_cast<KeyEvent*>(made);
        event->window = gtk.objectRef(gdkWindow);
        event->sendEvent = 0;
        event->time = NextEventTime(gdkWindow);
        event->state = modifiers;
        event->keyval = keyval;
        event->hardwareKeycode = static_cast<std::uint16_t>(key.keycode);
        event->group = static_cast<std::uint8_t>(key.group);
        Dispatch(made, keyboard);
    }
    return true;
}

void Click(wxWindow& window, int x, int y)
{
    const Gtk& gtk = Functions();
    void* gdkWindow = window.GTKGetDrawingWindow();
    if (gdkWindow == nullptr)
        gdkWindow = gtk.widgetWindow(window.GetHandle());
    if (gdkWindow == nullptr)
        return;
    int originX = 0;
    int originY = 0;
    gtk.windowOrigin(gdkWindow, &originX, &originY);
    void* pointer = gtk.seatGetPointer(Seat());
    for (const int type : {kButtonPress, kButtonRelease}) {
        void* made = gtk.eventNew(type);
        auto* event = static_cast<ButtonEvent*>(made);
        event->window = gtk.objectRef(gdkWindow);
        event->sendEvent = 0;
        event->time = NextEventTime(gdkWindow);
        event->x = x;
        event->y = y;
        event->state = type == kButtonRelease ? kButton1Mask : 0;
        event->button = 1;
        event->xRoot = originX + x;
        event->yRoot = originY + y;
        Dispatch(made, pointer);
    }
}

bool HasKeyboardFocus(wxWindow& window)
{
    const Gtk& gtk = Functions();
    void* widget = window.GetHandle();
    void* toplevel = widget != nullptr ? gtk.widgetToplevel(widget) : nullptr;
    void* focus = toplevel != nullptr ? gtk.windowGetFocus(toplevel) : nullptr;
    return focus != nullptr && (focus == widget || gtk.widgetIsAncestor(focus, widget) != 0);
}

void Accept(wxWindow& dialog)
{
    constexpr int kResponseAccept = -3;  // GTK_RESPONSE_ACCEPT
    if (void* widget = dialog.GetHandle())
        Functions().dialogResponse(widget, kResponseAccept);
}

void CloseByWindowManager(wxWindow& topLevel)
{
    const Gtk& gtk = Functions();
    void* toplevel = gtk.widgetToplevel(topLevel.GetHandle());
    void* gdkWindow = toplevel != nullptr ? gtk.widgetWindow(toplevel) : nullptr;
    if (gdkWindow == nullptr) {
        ADD_FAILURE() << "the window has no GDK window to close";
        return;
    }
    // The window manager's WM_DELETE_WINDOW reaches GDK as a sent event.
    void* made = gtk.eventNew(kDelete);
    auto* event = static_cast<AnyEvent*>(made);
    event->window = gtk.objectRef(gdkWindow);
    event->sendEvent = 1;
    gtk.mainDoEvent(made);
    gtk.eventFree(made);
}

void ClickButton(wxWindow& button)
{
    if (void* widget = button.GetHandle())
        Functions().buttonClicked(widget);
}

bool IsToolSensitive(wxToolBar& toolBar, int id)
{
    void* item = ToolItem(toolBar, id);
    return item != nullptr && Functions().isSensitive(item) != 0;
}

wxRect ToolRect(wxToolBar& toolBar, int id)
{
    struct Allocation {
        int x, y, width, height;
    };
    using GetAllocation = void (*)(void*, Allocation*);
    static const auto allocation = reinterpret_cast<GetAllocation>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocation"));
    void* item = ToolItem(toolBar, id);
    if (item == nullptr || allocation == nullptr)
        return {};
    Allocation area{};
    allocation(item, &area);
    return {area.x, area.y, area.width, area.height};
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
    void* display = gtk.displayGetDefault();
    void* pointer = display != nullptr ? gtk.seatGetPointer(gtk.displayGetDefaultSeat(display)) : nullptr;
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
    return widget != nullptr && (widget == own || Functions().widgetIsAncestor(widget, own) != 0);
}

bool Click(unsigned modifiers, int clicks)
{
    const XTest& x = ServerInput();
    if (!x.Usable())
        return false;
    void* display = x.Display();
    // The modifier keys, held around the clicks.
    std::vector<unsigned> keys;
    if (modifiers & kControlMask)
        keys.push_back(x.keycodeOf(display, 0xffe3));  // Control_L
    if (modifiers & kShiftMask)
        keys.push_back(x.keycodeOf(display, 0xffe1));  // Shift_L
    if (modifiers & kAltMask)
        keys.push_back(x.keycodeOf(display, 0xffe9));  // Alt_L
    constexpr unsigned long kNow = 0;
    CountButtonEvents();
    const unsigned long released = Buttons().releases + static_cast<unsigned long>(clicks);
    for (unsigned key : keys)
        x.fakeKey(display, key, 1, kNow);
    for (int click = 0; click < clicks; ++click) {
        x.fakeButton(display, 1, 1, kNow);
        x.fakeButton(display, 1, 0, kNow);
    }
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        x.fakeKey(display, *key, 0, kNow);
    x.SyncWithServer();
    DeliverUntil(Buttons().releases, released, "clicks");
    return true;
}

// ---- the mouse and keys --------------------------------------------------------

bool PointerAvailable() { return ServerInput().Usable(); }

void MovePointer(const wxPoint& screen)
{
    if (!PointerAvailable())
        return;
    ServerInput().fakeMotion(ServerInput().Display(), -1, screen.x, screen.y, 0);
    ServerInput().SyncWithServer();
}

void PressButton(int button)
{
    if (!PointerAvailable())
        return;
    CountButtonEvents();
    const unsigned long pressed = Buttons().presses + 1;
    ServerInput().fakeButton(ServerInput().Display(), static_cast<unsigned>(button), 1, 0);
    ServerInput().SyncWithServer();
    DeliverUntil(Buttons().presses, pressed, "button press");
}

void ReleaseButton(int button)
{
    if (!PointerAvailable())
        return;
    CountButtonEvents();
    const unsigned long released = Buttons().releases + 1;
    ServerInput().fakeButton(ServerInput().Display(), static_cast<unsigned>(button), 0, 0);
    ServerInput().SyncWithServer();
    DeliverUntil(Buttons().releases, released, "button release");
}

void ClickAt(const wxPoint& screen, int button)
{
    MovePointer(screen);
    DeliverQueuedEvents();
    PressButton(button);
    DeliverQueuedEvents();
    ReleaseButton(button);
    DeliverQueuedEvents();
}

void DeliverQueuedEvents()
{
    if (!wxTheApp)
        return;
    ActiveEventLoop loop;
    wxTheApp->ProcessPendingEvents();
    while (wxTheApp->Pending())
        wxTheApp->Dispatch();
    wxTheApp->ProcessPendingEvents();
}

void PressKeyIn(wxWindow& topLevel, unsigned keyval, unsigned modifiers)
{
    PressKey(topLevel, keyval, modifiers);
}

void TypeIn(wxWindow& topLevel, const std::string& text)
{
    // GDK's key values of printable ASCII characters are the characters.
    for (const char c : text) {
        PressKeyIn(topLevel, static_cast<unsigned char>(c), std::isupper(static_cast<unsigned char>(c)) ? kShiftMask : 0);
        DeliverQueuedEvents();
    }
}

}  // namespace gtkinput
