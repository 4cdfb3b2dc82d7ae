#include "gui/widgets/NotebookTabsPanel.h"

#include <wx/artprov.h>
#include <wx/panel.h>
#include <wx/toolbar.h>

namespace {

const wxSize kToolPanelSize(17, 15);
// The tool panel's left edge lies this far from the notebook's right edge.
constexpr int kToolPanelRightGap = 20;

}  // namespace

NotebookTabsPanel::NotebookTabsPanel(wxWindow* parent, wxWindowID id, long style, const wxString& name)
    : wxNotebook(parent, id, wxDefaultPosition, wxDefaultSize, style, name)
{
    toolPanel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, kToolPanelSize, wxBORDER_NONE | wxTAB_TRAVERSAL,
                             "panel");
    toolBar_ = new wxToolBar(toolPanel_, wxID_ANY, wxPoint(0, 0), kToolPanelSize,
                             wxTB_FLAT | wxTB_HORIZONTAL | wxTB_NODIVIDER | wxBORDER_NONE, "toolbar");
    toolBar_->SetToolBitmapSize(wxSize(10, 9));
    toolBar_->AddTool(kBackCommand, "TV", wxArtProvider::GetBitmap(wxART_GO_BACK, wxART_TOOLBAR, wxSize(10, 9)),
                      "Toggle between the two last views (TAB)");
    toolBar_->Realize();
    toolPanel_->Hide();

    Bind(wxEVT_SIZE, &NotebookTabsPanel::OnSize, this);
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &NotebookTabsPanel::OnPageChanging, this);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { GoBack(); }, kBackCommand);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { GoBack(); }, kBackCommand);
}

void NotebookTabsPanel::GoBack()
{
    const int count = static_cast<int>(GetPageCount());
    if (count == 0)
        return;
    const int shown = GetSelection();
    const int target = previous_ < count ? previous_ : count - 1;
    previous_ = shown >= 0 ? shown : 0;
    if (target != shown)
        SetSelection(static_cast<size_t>(target));
}

void NotebookTabsPanel::RemoveToolPanel()
{
    if (!toolPanel_)
        return;
    toolPanel_->Destroy();
    toolPanel_ = nullptr;
    toolBar_ = nullptr;
}

void NotebookTabsPanel::OnPageChanging(wxBookCtrlEvent& event)
{
    event.Skip();
    if (event.GetOldSelection() >= 0)
        previous_ = event.GetOldSelection();
    UpdateTabStrip();
    if (toolPanel_)
        toolPanel_->Refresh();
}

void NotebookTabsPanel::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (!toolPanel_)
        return;
    toolPanel_->SetSize(GetClientSize().x - kToolPanelRightGap, 0, kToolPanelSize.x, kToolPanelSize.y);
    UpdateTabStrip();
    // GTK gives the tabs their places after the size event: check again
    // once it has.
    CallAfter([this] { UpdateTabStrip(); });
}

void NotebookTabsPanel::UpdateTabStrip()
{
    if (!toolPanel_)
        return;
    const wxPoint at = toolPanel_->GetPosition();
    long flags = 0;
    // GTK scrolls a tab row that is too long instead of wrapping it, with
    // arrows at the right end where the tool would sit, and hit-tests only
    // a tab's label: a label within 40 pixels left of the tool means the
    // row reaches the corner.
    bool onTab = false;
    for (int x = at.x - 40; x <= at.x && !onTab; x += 4)
        onTab = HitTest(wxPoint(x, at.y + 5), &flags) != wxNOT_FOUND;
    // GTK themes inset the tab strip (Adwaita by about 15 pixels), so the
    // first tab is looked for along the strip's first 45 pixels rather than
    // at x = 5 alone.
    bool firstTab = false;
    for (int x = 5; GetPageCount() > 0 && x <= 45 && !firstTab; x += 5)
        firstTab = HitTest(wxPoint(x, at.y + 5), &flags) == 0;
    toolPanel_->Show(!onTab && firstTab);
}
