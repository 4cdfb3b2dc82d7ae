#pragma once

#include <cstddef>

// GtkCalls: the few GTK and GLib functions the window code measures and
// places widgets with, found at run time. wxWidgets does not say what GTK
// measures (a tab row, the smallest size of a scroll bar), and the program
// reaches GTK only through wxWidgets, without GTK's headers. Widgets are
// untyped pointers here; Get() finds every function once, and Usable() is
// false (every pointer null) where one is missing.
struct GtkCalls {
    struct Requisition {
        int width;
        int height;
    };
    // gtk_widget_*
    void (*preferredSize)(void*, Requisition*, Requisition*) = nullptr;
    void (*getSizeRequest)(void*, int*, int*) = nullptr;
    void (*setSizeRequest)(void*, int, int) = nullptr;
    int (*getVisible)(void*) = nullptr;
    void (*setVisible)(void*, int) = nullptr;
    int (*getChildVisible)(void*) = nullptr;
    void (*setChildVisible)(void*, int) = nullptr;
    void* (*getParent)(void*) = nullptr;
    void (*destroy)(void*) = nullptr;
    // GObject and its type system
    std::size_t (*notebookType)() = nullptr;
    std::size_t (*scrolledWindowType)() = nullptr;
    int (*isA)(void*, std::size_t) = nullptr;
    // gtk_notebook_*
    void* (*notebookNew)() = nullptr;
    int (*appendPage)(void*, void*, void*) = nullptr;
    int (*getTabPos)(void*) = nullptr;
    void (*setTabPos)(void*, int) = nullptr;
    int (*getShowBorder)(void*) = nullptr;
    void (*setShowBorder)(void*, int) = nullptr;
    int (*getShowTabs)(void*) = nullptr;
    void (*setShowTabs)(void*, int) = nullptr;
    int (*pageCount)(void*) = nullptr;
    void* (*nthPage)(void*, int) = nullptr;
    void* (*tabLabel)(void*, void*) = nullptr;
    // gtk_scrolled_window_*
    void* (*scrolledWindowNew)(void*, void*) = nullptr;
    void (*getPolicy)(void*, int*, int*) = nullptr;
    void (*setPolicy)(void*, int, int) = nullptr;
    int (*getShadowType)(void*) = nullptr;
    void (*setShadowType)(void*, int) = nullptr;
    void (*setOverlayScrolling)(void*, int) = nullptr;
    // widgets to measure with
    void* (*labelNew)(const char*) = nullptr;
    void* (*fixedNew)() = nullptr;
    void* (*offscreenWindowNew)() = nullptr;
    void (*containerAdd)(void*, void*) = nullptr;

    static const GtkCalls& Get();
    bool Usable() const { return preferredSize != nullptr; }
    // Whether the widget is of the type (notebookType, scrolledWindowType).
    bool Is(void* widget, std::size_t (*type)()) const
    {
        return Usable() && widget != nullptr && isA(widget, type()) != 0;
    }
    // GTK's smallest size of the widget (what it asks for, a size request
    // of wxWidgets' included); (-1, -1) where GTK cannot be asked.
    Requisition Minimum(void* widget) const;
};
