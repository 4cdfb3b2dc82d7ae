#pragma once

#include <functional>

class SpotPickerPage;
class wxWindow;

// What the experiment window needs of a window that the application makes:
// the "Spot Picker" page. The application installs the function at start-up;
// without it the window has no such page.
struct WorkspaceHooks {
    // Makes the experiment window's "Spot Picker" page: a hidden child of
    // `parent` with window id `id`; `frame` receives the page's commands.
    std::function<SpotPickerPage*(wxWindow* parent, int id, wxWindow* frame)> makeSpotPickerPage;
};

WorkspaceHooks& GetWorkspaceHooks();
