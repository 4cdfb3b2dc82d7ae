#include "tests/support/GuiTestSupport.h"

#include <wx/app.h>
#include <wx/init.h>

namespace testgui {

bool EnsureWx()
{
    static const bool ok = [] {
        static int argc = 1;
        static char name[] = "tessarune-tests";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp());
        if (!wxEntryStart(argc, argv))
            return false;
        return wxTheApp != nullptr && wxTheApp->CallOnInit();
    }();
    return ok;
}

void ProcessPendingEvents()
{
    if (!wxTheApp)
        return;
    wxTheApp->ProcessPendingEvents();
    while (wxTheApp->Pending())
        wxTheApp->Dispatch();
    wxTheApp->ProcessIdle();
}

}  // namespace testgui
