#pragma once

#include <wx/notebook.h>

class wxImageList;
class wxPanel;
class wxToolBar;

// ToggleNotebook: a notebook that goes back to the page shown before: TAB
// (command 300) or the small "TV" button beside the tabs switches between
// the two pages shown last. The button shows only where the tabs leave room
// for it (tabs along the top); with tabs at the bottom TAB alone switches.
// Pages may carry 10 x 10 images from the notebook's image list.
class ToggleNotebook : public wxNotebook {
public:
    static constexpr int kToggleCommand = 300;

    ToggleNotebook(wxWindow* parent, long style);

    // The page TAB returns to.
    int GetPreviousPage() const { return previous_; }
    // Selects the previous page (the last page when the index is past the
    // end) and remembers the page shown until now; nothing without pages.
    void TogglePage();
    // Shows the button when the tabs leave room for it.
    void UpdateButton();
    wxPanel* GetButtonPanel() const { return buttonPanel_; }
    // Destroys the button. GTK does not count it among the notebook's pages,
    // so it is not unrealized with them: a notebook that leaves the screen
    // (taken out of an outer notebook, deleted as a page) drops the button
    // first.
    void RemoveButton();

private:
    void OnSize(wxSizeEvent& event);
    void OnPageChanging(wxBookCtrlEvent& event);

    wxImageList* images_ = nullptr;
    int previous_ = 0;
    wxPanel* buttonPanel_ = nullptr;
    wxToolBar* toolBar_ = nullptr;
};
