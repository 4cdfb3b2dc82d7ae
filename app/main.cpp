#include "app/TessaruneApp.h"

wxIMPLEMENT_APP(TessaruneApp);
