#include "gui/widgets/NotebookTabsPanel.h"

#include <wx/artprov.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/toolbar.h>

namespace {

const wxSize kToolPanelSize(17, 15);
// The tool panel's left edge lies this far from the notebook's right edge.
constexpr int kToolPanelRightGap = 20;

bool IsFrameBar(const wxWindow& parent, const wxWindow* child)
{
    const auto* frame = dynamic_cast<const wxFrame*>(&parent);
    return frame != nullptr && (child == frame->GetToolBar() || child == frame->GetStatusBar());
}

}  // namespace

NotebookTabsPanel::NotebookTabsPanel(wxWindow* parent, wxWindowID id, long style, const wxString& name)
    : wxNotebook(parent, id, wxDefaultPosition, wxDefaultSize, style, name)
{
    // GTK would never draw a child of the notebook that is not a page: the
    // panel goes beside the notebook unless the parent is a notebook too.
    besideNotebook_ = parent != nullptr && dynamic_cast<wxBookCtrlBase*>(parent) == nullptr;
    wxWindow* host = besideNotebook_ ? parent : this;
    toolPanel_ = new wxPanel(host, wxID_ANY, wxDefaultPosition, kToolPanelSize, wxBORDER_NONE | wxTAB_TRAVERSAL,
                             "panel");
    auto* toolBar = new wxToolBar(toolPanel_, wxID_ANY, wxPoint(0, 0), kToolPanelSize,
                                  wxTB_FLAT | wxTB_HORIZONTAL | wxTB_NODIVIDER | wxBORDER_NONE, "toolbar");
    toolBar->SetToolBitmapSize(wxSize(10, 9));
    toolBar->AddTool(kBackCommand, "TV", wxArtProvider::GetBitmap(wxART_GO_BACK, wxART_TOOLBAR, wxSize(10, 9)),
                     "Toggle between the two last views (TAB)");
    toolBar->Realize();
    // GTK pads a tool button beyond 15 pixels and leaves out tools that do
    // not fit: the bar keeps its natural size, centred on the panel, which
    // shows the middle of the button with its arrow.
    const wxSize natural = toolBar->GetBestSize();
    toolBar->SetSize((kToolPanelSize.x - natural.x) / 2, (kToolPanelSize.y - natural.y) / 2, natural.x, natural.y);
    // Beside the notebook the tool's command no longer passes the notebook
    // on its way up.
    toolBar->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { GoBack(); }, kBackCommand);
    toolPanel_->Hide();

    // A top-level window without a sizer fills only a sole child: with the
    // tool panel beside it, the notebook fills the window itself.
    fillsParent_ = besideNotebook_ && parent->IsTopLevel() && parent->GetSizer() == nullptr;
    if (fillsParent_)
        parent->Bind(wxEVT_SIZE, &NotebookTabsPanel::OnParentSize, this);

    Bind(wxEVT_SIZE, &NotebookTabsPanel::OnSize, this);
    Bind(wxEVT_SHOW, &NotebookTabsPanel::OnShow, this);
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &NotebookTabsPanel::OnPageChanging, this);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { GoBack(); }, kBackCommand);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { GoBack(); }, kBackCommand);
}

NotebookTabsPanel::~NotebookTabsPanel()
{
    if (fillsParent_)
        GetParent()->Unbind(wxEVT_SIZE, &NotebookTabsPanel::OnParentSize, this);
    // A panel beside the notebook is not among its children: it goes here.
    RemoveToolPanel();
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

wxPoint NotebookTabsPanel::GetToolPlace() const { return wxPoint(GetClientSize().x - kToolPanelRightGap, 0); }

void NotebookTabsPanel::RemoveToolPanel()
{
    if (!toolPanel_)
        return;
    toolPanel_->Destroy();
    toolPanel_ = nullptr;
}

void NotebookTabsPanel::PlaceToolPanel()
{
    if (!toolPanel_)
        return;
    wxPoint at = GetToolPlace();
    if (besideNotebook_)
        at += GetPosition();
    toolPanel_->SetSize(at.x, at.y, kToolPanelSize.x, kToolPanelSize.y);
    toolPanel_->Raise();
}

void NotebookTabsPanel::OnParentSize(wxSizeEvent& event)
{
    event.Skip();
    const wxWindow& parent = *GetParent();
    if (parent.GetSizer() != nullptr)
        return;
    for (const wxWindow* child : parent.GetChildren())
        if (child != this && child != toolPanel_ && !child->IsTopLevel() && !IsFrameBar(parent, child))
            return;
    SetSize(wxRect(parent.GetClientAreaOrigin(), parent.GetClientSize()));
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
    PlaceToolPanel();
    UpdateTabStrip();
    // GTK gives the tabs their places after the size event: check again
    // once it has.
    CallAfter([this] { UpdateTabStrip(); });
}

void NotebookTabsPanel::DoMoveWindow(int x, int y, int width, int height)
{
    wxNotebook::DoMoveWindow(x, y, width, height);
    PlaceToolPanel();
}

void NotebookTabsPanel::OnShow(wxShowEvent& event)
{
    event.Skip();
    UpdateTabStrip();
}

void NotebookTabsPanel::UpdateTabStrip()
{
    if (!toolPanel_)
        return;
    const wxPoint at = GetToolPlace();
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
    // Beside the notebook the panel must also hide with it.
    const bool shown = IsShown() && !onTab && firstTab;
    if (shown)
        PlaceToolPanel();
    toolPanel_->Show(shown);
}
