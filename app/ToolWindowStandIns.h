#pragma once

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>

// Stand-ins for tool windows that the main window opens but that other
// layers make: the metadata keys window, the HTML report settings and the
// spot label properties. They carry the main
// window's side of them (one window of each kind, where it opens, modal or
// not) and say that the tool itself is not part of this build yet; the real
// windows replace them.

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

// A modal tool dialog of the given title whose tool is not part of this
// build: it says so and ends with OK.
class ToolStandInDialog : public wxDialog {
public:
    ToolStandInDialog(wxWindow* parent, const wxString& title);
};
