#pragma once

#include <wx/app.h>

// The application object: creates the main frame and runs the event loop.
class TessaruneApp : public wxApp {
public:
    bool OnInit() override;
};

wxDECLARE_APP(TessaruneApp);
