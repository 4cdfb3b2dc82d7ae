#pragma once

#include <wx/notebook.h>

class wxPanel;
class wxToolBar;

// NotebookTabsPanel: a notebook with a small "TV" tool (command 300) in the
// top right corner of its tab strip that goes back to the page shown before
// the current one; pressing it twice returns to where it started. The tool
// shows only where it covers no tab and the tabs run along the top (the
// first tab lies at the strip's left end), so wrapped rows of tabs or tabs
// reaching the right edge hide it.
class NotebookTabsPanel : public wxNotebook {
public:
    static constexpr int kBackCommand = 300;

    NotebookTabsPanel(wxWindow* parent, wxWindowID id, long style, const wxString& name = "notebook");

    // Selects the page shown before (the last page when that index is past
    // the end) and remembers the page shown until now; nothing without
    // pages.
    void GoBack();
    int GetPreviousPage() const { return previous_; }
    // Shows the tool panel only where it covers no tab (see above).
    void UpdateTabStrip();
    wxPanel* GetToolPanel() const { return toolPanel_; }
    // Destroys the tool panel. GTK does not count it among the notebook's
    // pages, so it is not unrealized with them: a notebook that leaves the
    // screen (taken out of an outer notebook, deleted as a page) drops it
    // first.
    void RemoveToolPanel();

private:
    void OnSize(wxSizeEvent& event);
    void OnPageChanging(wxBookCtrlEvent& event);

    int previous_ = 0;
    wxPanel* toolPanel_ = nullptr;
    wxToolBar* toolBar_ = nullptr;
};
