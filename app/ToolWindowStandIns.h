#pragma once

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>

// Stand-in for a tool window that the main window opens but that another
// layer makes: the metadata keys window. It carries the main window's side
// of it (one window, where it opens, modal or not) and says that the tool
// itself is not part of this build yet; the real window replaces it.

// The metadata keys window: at most one, reached through Current(). Closing
// it remembers its place for the next one.
class MetadataKeysWindow : public wxFrame {
public:
    explicit MetadataKeysWindow(wxWindow* parent);
    ~MetadataKeysWindow() override;

    static MetadataKeysWindow* Current();
    // Where the last one was when it closed; every value -1 until then.
    static wxRect& LastPlace();
};
