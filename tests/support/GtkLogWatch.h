#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace testgui {

// One critical or warning that GTK, GDK or GLib logged.
struct GtkLogEntry {
    std::string domain;   // "Gtk", "Gdk", "GLib-GObject", ...
    std::string message;  // as logged, without the domain and time
    bool critical = false;
};

// GtkLogWatch: records the criticals and warnings that the toolkit logs
// while it lives (from its construction to its destruction), so that a test
// can fail on a call on a destroyed widget or a widget laid out below its
// minimum size. The messages still reach stderr as before.
//
// It sees every message through GLib's log writer, which a process sets once
// (the first watch or Available() sets it; nothing else in the program may).
// The toolkit's log functions are looked up at run time (the test
// executables reach GLib only through wxWidgets and have no GLib headers);
// without them nothing is recorded. Watches may nest: each one sees what was
// logged while it lived.
//
// With the environment variable TESSARUNE_GTK_LOG_STACKS set, every
// recorded message is followed on stderr by the stack that logged it (under
// the sanitizers' symbolizer, or as raw addresses) and by what the
// diagnostic (SetDiagnostic) says, to find its source: a sizing message is
// logged from the toolkit's layout pass, whose stack names no window.
class GtkLogWatch {
public:
    GtkLogWatch();
    ~GtkLogWatch();
    GtkLogWatch(const GtkLogWatch&) = delete;
    GtkLogWatch& operator=(const GtkLogWatch&) = delete;

    // False when the toolkit's log functions were not found.
    static bool Available();

    const std::vector<GtkLogEntry>& Entries() const { return entries_; }
    std::size_t Criticals() const;
    std::size_t Warnings() const;
    // The entries whose message contains `text`.
    std::vector<GtkLogEntry> Matching(std::string_view text) const;
    // Calls on a widget or window that was destroyed or never realised: the
    // type check of a widget, a window or a GDK window that failed
    // ("assertion 'GTK_IS_WIDGET (widget)' failed", GDK_IS_WINDOW,
    // GTK_IS_WINDOW).
    std::vector<GtkLogEntry> CallsOnDestroyedWidgets() const;
    // Widgets laid out below their minimum size: the box layout's
    // assertion on a negative size, "Negative content width/height" and
    // the other allocation warnings.
    std::vector<GtkLogEntry> SizingMessages() const;
    // One line per distinct message, "<count> x <domain>: <message>", most
    // frequent first; empty when nothing was logged.
    std::string Summary() const;
    void Clear() { entries_.clear(); }

    // Text written after each message's stack when stacks are asked for
    // (the window tests name the windows laid out below their minimum).
    using Diagnostic = std::function<std::string()>;
    static void SetDiagnostic(Diagnostic diagnostic);

    // Called by the installed log handler.
    void Record(GtkLogEntry entry) { entries_.push_back(std::move(entry)); }

private:
    std::vector<GtkLogEntry> entries_;
};

}  // namespace testgui
