#pragma once

// Starts wxWidgets once for a benchmark that opens windows (a display is
// needed: Xvfb will do). False when there is no display.
#include <cstdlib>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/window.h>

namespace bench {

inline bool StartWx()
{
    static const bool started = [] {
        if (std::getenv("DISPLAY") == nullptr)
            return false;
        static int argc = 1;
        static char name[] = "tessarune_bench";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp);
        return wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
    }();
    return started;
}

// Runs what GTK has queued (sizes, paints) without waiting.
inline void PumpEvents(wxWindow& window, int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        wxTheApp->ProcessPendingEvents();
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
        window.Update();
    }
}

}  // namespace bench
