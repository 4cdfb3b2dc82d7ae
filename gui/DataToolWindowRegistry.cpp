#include "gui/DataToolWindowRegistry.h"

#include <algorithm>
#include <vector>

#include <wx/app.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace {

std::vector<wxWeakRef<wxWindow>>& Windows()
{
    static std::vector<wxWeakRef<wxWindow>> windows;
    return windows;
}

// Destroyed, being destroyed, or a top-level window whose Destroy has
// scheduled the deletion for the next idle time.
bool IsClosed(const wxWeakRef<wxWindow>& window)
{
    return window.get() == nullptr || window->IsBeingDeleted() ||
           (wxTheApp != nullptr && wxTheApp->IsScheduledForDestruction(window.get()));
}

void Prune()
{
    auto& windows = Windows();
    windows.erase(std::remove_if(windows.begin(), windows.end(), IsClosed), windows.end());
}

}  // namespace

namespace DataToolWindowRegistry {

void Add(wxWindow* window)
{
    if (window == nullptr)
        return;
    Prune();
    auto& windows = Windows();
    if (std::none_of(windows.begin(), windows.end(), [window](const auto& w) { return w.get() == window; }))
        windows.emplace_back(window);
}

void Remove(wxWindow* window)
{
    auto& windows = Windows();
    windows.erase(std::remove_if(windows.begin(), windows.end(), [window](const auto& w) { return w.get() == window; }),
                  windows.end());
    Prune();
}

std::size_t Count()
{
    Prune();
    return Windows().size();
}

}  // namespace DataToolWindowRegistry

void CloseDataToolWindows()
{
    Prune();
    // Closing a window may close others (a child tool of a tool): work on a
    // copy and skip what has gone meanwhile.
    const std::vector<wxWeakRef<wxWindow>> open = Windows();
    for (const wxWeakRef<wxWindow>& window : open) {
        if (!IsClosed(window))
            window->Close(true);
    }
    // A close handler may finish its work from posted events; a handler that
    // never does must not hang the caller, hence the bound.
    for (int round = 0; round < 100 && DataToolWindowRegistry::Count() > 0; ++round) {
        if (wxTheApp != nullptr)
            wxTheApp->ProcessPendingEvents();
    }
    Windows().clear();
}
