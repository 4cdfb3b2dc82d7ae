#include "app/TessaruneApp.h"

#include "app/MainFrame.h"

bool TessaruneApp::OnInit()
{
    SetVendorName("Marvello");
    SetAppName("Tessarune");
    auto* frame = new MainFrame();  // owned by wxWidgets: destroyed when closed
    frame->Show();
    SetTopWindow(frame);
    return true;
}
