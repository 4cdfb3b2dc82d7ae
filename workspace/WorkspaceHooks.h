#pragma once

#include <functional>

class SpotPickerPage;
class wxWindow;

// What the experiment window's panels need of windows that the application
// makes: the one metadata panel and the "Spot Picker" page. The application installs the functions at
// start-up; without them the calls do nothing.
struct WorkspaceHooks {
    // Shows the metadata panel on an object (entity 2 experiment, 3 group,
    // 4 gel, 5 superspot).
    std::function<void(int objectId, int experimentId, int entity)> showMetadataPanel;
    // Closes the open metadata panel, if any.
    std::function<void()> closeMetadataPanel;
    // Makes the experiment window's "Spot Picker" page: a hidden child of
    // `parent` with window id `id`; `frame` receives the page's commands.
    // Unset: the window has no such page.
    std::function<SpotPickerPage*(wxWindow* parent, int id, wxWindow* frame)> makeSpotPickerPage;
};

WorkspaceHooks& GetWorkspaceHooks();

void ShowMetadataPanel(int objectId, int experimentId, int entity);
void CloseMetadataPanel();
