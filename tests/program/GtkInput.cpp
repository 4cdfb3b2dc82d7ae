#include "tests/program/GtkInput.h"

#include <dlfcn.h>

#include <cctype>
#include <cstddef>
#include <memory>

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

// ---- the mouse and keys --------------------------------------------------------

namespace {

// GDK's key event as GTK 3 lays it out (gdk/gdkevents.h), the fields this
// file fills; gdk_event_new makes the whole event zeroed.
struct GdkKeyEventFields {
    int type;
    void* window;
    signed char sendEvent;
    unsigned time;
    unsigned state;
    unsigned keyval;
    int length;
    char* string;
    unsigned short hardwareKeycode;
    unsigned char group;
};
static_assert(offsetof(GdkKeyEventFields, window) == 8 && offsetof(GdkKeyEventFields, keyval) == 28 &&
                  offsetof(GdkKeyEventFields, hardwareKeycode) == 48,
              "GdkEventKey of GTK 3 on a 64-bit system");

struct GdkKeymapKeyFields {
    unsigned keycode;
    int group;
    int level;
};

constexpr int kGdkKeyPress = 8;
constexpr int kGdkKeyRelease = 9;

struct Input {
    using Pointer = void* (*)();
    using PointerOf = void* (*)(void*);
    using EventNew = void* (*)(int type);
    using EventSetDevice = void (*)(void* event, void* device);
    using KeymapEntries = int (*)(void* keymap, unsigned keyval, GdkKeymapKeyFields** keys, int* count);
    using XTestQuery = int (*)(void* display, int* eventBase, int* errorBase, int* major, int* minor);
    using XTestMotion = int (*)(void* display, int screen, int x, int y, unsigned long delay);
    using XTestButton = int (*)(void* display, unsigned button, int press, unsigned long delay);
    using XSyncCall = int (*)(void* display, int discard);

    // libXtst is not linked to the program: it is loaded here.
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_GLOBAL);

    Pointer defaultDisplay = Find<Pointer>("gdk_display_get_default");
    PointerOf xdisplayOf = Find<PointerOf>("gdk_x11_display_get_xdisplay");
    PointerOf defaultSeat = Find<PointerOf>("gdk_display_get_default_seat");
    PointerOf seatKeyboard = Find<PointerOf>("gdk_seat_get_keyboard");
    PointerOf keymapFor = Find<PointerOf>("gdk_keymap_get_for_display");
    KeymapEntries keymapEntries = Find<KeymapEntries>("gdk_keymap_get_entries_for_keyval");
    PointerOf widgetWindow = Find<PointerOf>("gtk_widget_get_window");
    PointerOf objectRef = Find<PointerOf>("g_object_ref");
    EventNew eventNew = Find<EventNew>("gdk_event_new");
    EventSetDevice eventSetDevice = Find<EventSetDevice>("gdk_event_set_device");
    Activator eventFree = Find<Activator>("gdk_event_free");
    Activator mainDoEvent = Find<Activator>("gtk_main_do_event");
    Activator freeMemory = Find<Activator>("g_free");
    XTestQuery xtestQuery = xtst ? reinterpret_cast<XTestQuery>(dlsym(xtst, "XTestQueryExtension")) : nullptr;
    XTestMotion xtestMotion = xtst ? reinterpret_cast<XTestMotion>(dlsym(xtst, "XTestFakeMotionEvent")) : nullptr;
    XTestButton xtestButton = xtst ? reinterpret_cast<XTestButton>(dlsym(xtst, "XTestFakeButtonEvent")) : nullptr;
    XSyncCall xsync = Find<XSyncCall>("XSync");

    void* XDisplay() const
    {
        void* display = defaultDisplay ? defaultDisplay() : nullptr;
        return display != nullptr && xdisplayOf != nullptr ? xdisplayOf(display) : nullptr;
    }

    bool PointerComplete() const
    {
        if (!(xtestQuery && xtestMotion && xtestButton && xsync && XDisplay()))
            return false;
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        return xtestQuery(XDisplay(), &eventBase, &errorBase, &major, &minor) != 0;
    }

    bool KeysComplete() const
    {
        return defaultDisplay && defaultSeat && seatKeyboard && keymapFor && keymapEntries && widgetWindow &&
               objectRef && eventNew && eventSetDevice && eventFree && mainDoEvent && freeMemory;
    }
};

const Input& InputFunctions()
{
    static const Input input;
    return input;
}

// Waits until the server has handled the fake input and sent its events.
void SyncWithServer()
{
    InputFunctions().xsync(InputFunctions().XDisplay(), 0);
}

}  // namespace

bool PointerAvailable() { return InputFunctions().PointerComplete(); }

void MovePointer(const wxPoint& screen)
{
    if (!PointerAvailable())
        return;
    InputFunctions().xtestMotion(InputFunctions().XDisplay(), -1, screen.x, screen.y, 0);
    SyncWithServer();
}

void PressButton(int button)
{
    if (!PointerAvailable())
        return;
    InputFunctions().xtestButton(InputFunctions().XDisplay(), static_cast<unsigned>(button), 1, 0);
    SyncWithServer();
}

void ReleaseButton(int button)
{
    if (!PointerAvailable())
        return;
    InputFunctions().xtestButton(InputFunctions().XDisplay(), static_cast<unsigned>(button), 0, 0);
    SyncWithServer();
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
    std::unique_ptr<wxEventLoop> loop;
    std::unique_ptr<wxEventLoopActivator> active;
    if (wxEventLoopBase::GetActive() == nullptr) {
        loop = std::make_unique<wxEventLoop>();
        active = std::make_unique<wxEventLoopActivator>(loop.get());
    }
    wxTheApp->ProcessPendingEvents();
    while (wxTheApp->Pending())
        wxTheApp->Dispatch();
    wxTheApp->ProcessPendingEvents();
}

void PressKeyIn(wxWindow& topLevel, unsigned keyval, unsigned modifiers)
{
    const Input& gdk = InputFunctions();
    void* widget = topLevel.GetHandle();
    void* window = gdk.KeysComplete() && widget != nullptr ? gdk.widgetWindow(widget) : nullptr;
    if (window == nullptr)
        return;
    void* display = gdk.defaultDisplay();
    // The hardware key code of the key that types the key value: GTK's
    // accelerators and mnemonics look keys up by it.
    unsigned short keycode = 0;
    GdkKeymapKeyFields* keys = nullptr;
    int count = 0;
    if (gdk.keymapEntries(gdk.keymapFor(display), keyval, &keys, &count) != 0 && count > 0)
        keycode = static_cast<unsigned short>(keys[0].keycode);
    gdk.freeMemory(keys);
    for (const int type : {kGdkKeyPress, kGdkKeyRelease}) {
        void* event = gdk.eventNew(type);
        auto* key = static_cast<GdkKeyEventFields*>(event);
        key->window = gdk.objectRef(window);  // the event's own reference
        key->state = modifiers;
        key->keyval = keyval;
        key->hardwareKeycode = keycode;
        gdk.eventSetDevice(event, gdk.seatKeyboard(gdk.defaultSeat(display)));
        gdk.mainDoEvent(event);
        gdk.eventFree(event);
    }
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
