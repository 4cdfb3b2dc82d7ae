#pragma once

class wxConfigBase;
class wxTopLevelWindow;

// The main window's position, outer size and maximized state as the settings
// keep them ("xPos", "yPos", "width", "height", "Maximized").
struct WindowGeometry {
    int x = 30;
    int y = 50;
    int width = 964;
    int height = 600;
    bool maximized = false;
};

// A position below 0 or above 16000 (16000 itself is fine) gives (0, 0) and
// 964 x 600, whatever the size was: a window stored while on a screen that is
// gone must not open out of reach.
WindowGeometry SanitizeWindowGeometry(WindowGeometry g);

// Reads the five keys with their defaults (unreadable values count as
// missing) and sanitizes the result.
WindowGeometry ReadWindowGeometry(const wxConfigBase& config);

// What a close of the main window stores: nothing for a minimized window;
// otherwise "Maximized", and the position and size only when not maximized
// and the position is not negative, so the last normal geometry stays.
void SaveWindowGeometry(wxConfigBase& config, const wxTopLevelWindow& window);
void SaveWindowGeometry(wxConfigBase& config, bool maximized, int x, int y, int width, int height);
