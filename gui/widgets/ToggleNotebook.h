#pragma once

#include "gui/widgets/NotebookTabsPanel.h"

class wxImageList;

// ToggleNotebook: a NotebookTabsPanel that also goes back on TAB, whose
// pages may carry 10 x 10 images from the notebook's image list. With tabs
// at the bottom the tool stays hidden and TAB alone switches.
class ToggleNotebook : public NotebookTabsPanel {
public:
    static constexpr int kToggleCommand = kBackCommand;

    ToggleNotebook(wxWindow* parent, long style);

    // The names the experiment window's notebooks use.
    void TogglePage() { GoBack(); }
    void UpdateButton() { UpdateTabStrip(); }
    wxPanel* GetButtonPanel() const { return GetToolPanel(); }
    void RemoveButton() { RemoveToolPanel(); }

private:
    wxImageList* images_ = nullptr;
};
