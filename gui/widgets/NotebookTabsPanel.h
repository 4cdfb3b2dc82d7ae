#pragma once

#include <wx/notebook.h>
#include <wx/weakref.h>

class wxPanel;

// NotebookTabsPanel: a notebook with a small "TV" tool (command 300) in the
// top right corner of its tab strip that goes back to the page shown before
// the current one; pressing it twice returns to where it started. The tool
// shows only where it covers no tab and the tabs run along the top (the
// first tab lies at the strip's left end), so wrapped rows of tabs or tabs
// reaching the right edge hide it.
//
// GTK draws and sizes only a notebook's pages and tabs, so the tool panel is
// a sibling of the notebook laid over its tab row, following the notebook's
// place, size and visibility. A notebook that is itself a page of another
// notebook keeps the panel among its own children instead (GTK would lay an
// extra child of the outer notebook out without realizing it); there it is
// not drawn.
class NotebookTabsPanel : public wxNotebook {
public:
    static constexpr int kBackCommand = 300;

    NotebookTabsPanel(wxWindow* parent, wxWindowID id, long style, const wxString& name = "notebook");
    ~NotebookTabsPanel() override;

    // Selects the page shown before (the last page when that index is past
    // the end) and remembers the page shown until now; nothing without
    // pages.
    void GoBack();
    int GetPreviousPage() const { return previous_; }
    // Shows the tool panel only where it covers no tab (see above).
    void UpdateTabStrip();
    wxPanel* GetToolPanel() const { return toolPanel_; }
    // The tool panel's place in the notebook's own coordinates: 20 pixels
    // left of the right edge, at the top.
    wxPoint GetToolPlace() const;
    // Destroys the tool panel. GTK does not count it among the notebook's
    // pages, so it is not unrealized with them: a notebook that leaves the
    // screen (taken out of an outer notebook, deleted as a page) drops it
    // first.
    void RemoveToolPanel();

protected:
    // GTK sends no move events for child windows: every move and resize of
    // the notebook passes here.
    void DoMoveWindow(int x, int y, int width, int height) override;

private:
    void PlaceToolPanel();
    void OnParentSize(wxSizeEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnShow(wxShowEvent& event);
    void OnPageChanging(wxBookCtrlEvent& event);

    int previous_ = 0;
    // Whether the panel lies beside the notebook in its parent.
    bool besideNotebook_ = false;
    // Whether this notebook fills its sizer-less top-level parent itself.
    bool fillsParent_ = false;
    // The panel's parent may destroy it first when both go away together.
    wxWeakRef<wxPanel> toolPanel_;
};
