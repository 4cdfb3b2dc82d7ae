#pragma once

#include <wx/statusbr.h>

// MainStatusBar: the main window's status line. A new text is painted with
// the rest of the window in the next pass of the event loop, not at once:
// the toolkit's immediate repaint drew the whole window, windows that were
// still being built among them (a notebook's new pages before their sizes
// were allocated), whenever a command set a text while it built them. Long
// work runs under a progress scope, which yields to the event loop, so its
// texts show while it runs.
class MainStatusBar : public wxStatusBar {
public:
    MainStatusBar(wxWindow* parent, wxWindowID id, long style, const wxString& name);

protected:
    void DoUpdateStatusText(int field) override;
};
