#include "gui/widgets/ToggleNotebook.h"

#include <wx/accel.h>
#include <wx/artprov.h>
#include <wx/imaglist.h>
#include <wx/panel.h>
#include <wx/toolbar.h>

namespace {

const wxSize kButtonSize(17, 15);
constexpr int kButtonRightGap = 20;

}  // namespace

ToggleNotebook::ToggleNotebook(wxWindow* parent, long style)
    : wxNotebook(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style, "notebook")
{
    images_ = new wxImageList(10, 10, true);
    AssignImageList(images_);

    buttonPanel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, kButtonSize, wxBORDER_NONE | wxTAB_TRAVERSAL,
                               "panel");
    toolBar_ = new wxToolBar(buttonPanel_, wxID_ANY, wxPoint(0, 0), kButtonSize,
                             wxTB_FLAT | wxTB_HORIZONTAL | wxTB_NODIVIDER | wxBORDER_NONE, "toolbar");
    toolBar_->SetToolBitmapSize(wxSize(10, 9));
    toolBar_->AddTool(kToggleCommand, "TV", wxArtProvider::GetBitmap(wxART_GO_BACK, wxART_TOOLBAR, wxSize(10, 9)),
                      "Toggle between the two last views (TAB)");
    toolBar_->Realize();
    buttonPanel_->Hide();

    wxAcceleratorEntry tab(wxACCEL_NORMAL, WXK_TAB, kToggleCommand);
    SetAcceleratorTable(wxAcceleratorTable(1, &tab));

    Bind(wxEVT_SIZE, &ToggleNotebook::OnSize, this);
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &ToggleNotebook::OnPageChanging, this);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { TogglePage(); }, kToggleCommand);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { TogglePage(); }, kToggleCommand);
}

void ToggleNotebook::TogglePage()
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

void ToggleNotebook::RemoveButton()
{
    if (!buttonPanel_)
        return;
    buttonPanel_->Destroy();
    buttonPanel_ = nullptr;
    toolBar_ = nullptr;
}

void ToggleNotebook::OnPageChanging(wxBookCtrlEvent& event)
{
    event.Skip();
    if (event.GetOldSelection() >= 0)
        previous_ = event.GetOldSelection();
    UpdateButton();
    if (buttonPanel_)
        buttonPanel_->Refresh();
}

void ToggleNotebook::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (!buttonPanel_)
        return;
    buttonPanel_->SetSize(GetClientSize().x - kButtonRightGap, 0, kButtonSize.x, kButtonSize.y);
    UpdateButton();
}

void ToggleNotebook::UpdateButton()
{
    if (!buttonPanel_)
        return;
    const wxPoint at = buttonPanel_->GetPosition();
    long flags = 0;
    const bool onTab = HitTest(wxPoint(at.x, at.y + 5), &flags) != wxNOT_FOUND;
    const bool firstTab = GetPageCount() > 0 && HitTest(wxPoint(5, at.y + 5), &flags) == 0;
    buttonPanel_->Show(!onTab && firstTab);
}
