/*
 * Carries the main window's geometry to and from the settings. Reading replaces bad values by
 * defaults and then checks the position; saving keeps the last normal geometry when the window
 * closes maximized.
 */
#include "app/WindowGeometry.h"

#include <climits>

#include <wx/confbase.h>
#include <wx/toplevel.h>

namespace {

constexpr int kLargestPosition = 16000;

int ReadInt(const wxConfigBase& config, const char* key, int fallback)
{
    // The range is checked while the value is still a long, which can be wider than int; narrowing
    // first could turn a huge number into a plausible one.
    long value = fallback;
    if (!config.Read(key, &value, fallback) || value < INT_MIN || value > INT_MAX)
        return fallback;
    return static_cast<int>(value);
}

}  // namespace

WindowGeometry SanitizeWindowGeometry(WindowGeometry g)
{
    const auto outside = [](int v) { return v < 0 || v > kLargestPosition; };
    // One bad coordinate resets both and the size, but not maximized: (-1, 50) with 800 x 500
    // becomes (0, 0) with 964 x 600.
    if (outside(g.x) || outside(g.y)) {
        const WindowGeometry defaults;
        g.x = 0;
        g.y = 0;
        g.width = defaults.width;
        g.height = defaults.height;
    }
    return g;
}

WindowGeometry ReadWindowGeometry(const wxConfigBase& config)
{
    WindowGeometry g;
    g.x = ReadInt(config, "xPos", g.x);
    g.y = ReadInt(config, "yPos", g.y);
    g.width = ReadInt(config, "width", g.width);
    g.height = ReadInt(config, "height", g.height);
    g.maximized = ReadInt(config, "Maximized", 0) != 0;
    return SanitizeWindowGeometry(g);
}

void SaveWindowGeometry(wxConfigBase& config, bool maximized, int x, int y, int width, int height)
{
    // Written before the early return, so a maximized close still records its state.
    config.Write("Maximized", maximized ? 1L : 0L);
    if (maximized || x < 0 || y < 0)
        return;
    config.Write("xPos", static_cast<long>(x));
    config.Write("yPos", static_cast<long>(y));
    config.Write("width", static_cast<long>(width));
    config.Write("height", static_cast<long>(height));
}

void SaveWindowGeometry(wxConfigBase& config, const wxTopLevelWindow& window)
{
    // GTK reports an ordinary position for a minimized window; what it would
    // store is not the geometry the user arranged, so it stores nothing.
    if (window.IsIconized())
        return;
    const wxPoint pos = window.GetPosition();
    const wxSize size = window.GetSize();
    SaveWindowGeometry(config, window.IsMaximized(), pos.x, pos.y, size.x, size.y);
}
