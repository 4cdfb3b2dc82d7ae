/*
 * Arranges child panels in a row, a column or a grid and matches scrolling to the space they need.
 * The derived class's GetCount and GetItem are the source of truth: grids and rebuilt rows take
 * their sizer items from them, while AddComponent and RemoveComponent patch the current sizer
 * first. These paths end in Relayout, which calls Layout, where the scroll rate, virtual size and
 * grid cell sizes are set before the library places the windows. The placeholder is itself a panel
 * that borrows its container's context menu.
 */
#include "gui/widgets/ComponentContainer.h"

#include "gui/SmallestHeight.h"
#include "gui/WindowHelpers.h"
#include "gui/widgets/ComponentDragText.h"
#include "gui/widgets/ForwardEvents.h"

#include <algorithm>

#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/weakref.h>

namespace {

constexpr int kBorder = 2;
const wxSize kPlaceholderSize(330, 100);

// A grid with a fixed column count makes its cells this much wider than
// high.
constexpr int kCellWidthOverHeight = 50;

}  // namespace

wxBEGIN_EVENT_TABLE(ComponentContainer, wxScrolledWindow)
    EVT_SIZE(ComponentContainer::OnSizeEvent)
    EVT_RIGHT_UP(ComponentContainer::OnRightUp)
    EVT_MENU(component_ids::kDeselectAll, ComponentContainer::OnDeselectAll)
wxEND_EVENT_TABLE()

ComponentContainer::ComponentContainer(wxWindow* parent, int kind, Mode mode, bool withPlaceholder,
                                       const wxString& placeholderCaption)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL, "panel"),
      kind_(kind),
      mode_(mode)
{
    auto* sizer = new wxBoxSizer(mode_ == kRow ? wxHORIZONTAL : wxVERTICAL);
    if (withPlaceholder) {
        // The container is still being built here, so the placeholder may only keep its address;
        // the pure virtual hooks cannot be called before the derived constructor begins.
        placeholder_ = new ComponentPlaceholder(*this, placeholderCaption);
        sizer->Add(placeholder_, 0, wxEXPAND | wxALL, kBorder);
    }
    SetSizer(sizer);
}

void ComponentContainer::Relayout(bool rebuild)
{
    if (mode_ == kGrid) {
        // The previous sizer goes first: a window may be in one sizer only.
        SetSizer(nullptr);
        const int count = GetCount();
        wxSizer* sizer = nullptr;
        if (columns_ > 0) {
            sizer = new wxFlexGridSizer(columns_, 0, 0);
            for (int i = 0; i < count; ++i)
                sizer->Add(GetItem(i));
        } else {
            sizer = new wxGridSizer(component_rules::GridColumnsFor(count), 0, 0);
            for (int i = 0; i < count; ++i)
                sizer->Add(GetItem(i), 1, wxEXPAND);
        }
        // A grid has no place for the placeholder.
        if (placeholder_)
            placeholder_->Hide();
        SetSizer(sizer);
    } else if (rebuild) {
        SetSizer(nullptr);
        auto* sizer = new wxBoxSizer(mode_ == kRow ? wxHORIZONTAL : wxVERTICAL);
        for (int i = 0; i < GetCount(); ++i)
            sizer->Add(GetItem(i), 0, wxEXPAND | wxALL, kBorder);
        if (placeholder_)
            sizer->Add(placeholder_, 0, wxEXPAND | wxALL, kBorder);
        SetSizer(sizer);
    }
    Layout();
}

void ComponentContainer::SetColumns(int count)
{
    columns_ = count > 0 ? count : 0;
    Scroll(0, 0);
    SetVirtualSize(0, 0);
    Relayout(true);
}

void ComponentContainer::AddComponent(wxWindow& window, bool atFront)
{
    // In grid mode this edit is temporary, because Relayout builds a new sizer from the hooks; the
    // panel therefore has to be in the derived list already. In a row or column, taking the
    // placeholder out and adding it again keeps it last.
    wxSizer* sizer = GetSizer();
    if (placeholder_)
        sizer->Detach(placeholder_);
    if (atFront)
        sizer->Prepend(&window, 0, wxEXPAND | wxALL, kBorder);
    else
        sizer->Add(&window, 0, wxEXPAND | wxALL, kBorder);
    if (placeholder_ && mode_ != kGrid)
        sizer->Add(placeholder_, 0, wxEXPAND | wxALL, kBorder);
    Relayout(false);
}

void ComponentContainer::RemoveComponent(wxWindow& window)
{
    // Detaching only ends the sizer's hold on the window, which stays a child of the container
    // until it is destroyed.
    if (wxSizer* sizer = GetSizer())
        sizer->Detach(&window);
    window.Hide();
    if (auto* panel = dynamic_cast<ComponentPanel*>(&window))
        panel->Retire();
    // The weak reference turns null if the window is destroyed before the queued call runs, so it
    // is not destroyed twice.
    CallAfter([doomed = wxWeakRef<wxWindow>(&window)] {
        if (doomed)
            doomed->Destroy();
    });
    Relayout(false);
}

bool ComponentContainer::Layout()
{
    wxSizer* sizer = GetSizer();
    // Setting the scroll rate or virtual size can lead back into this method; the flag sends such
    // a nested call to the plain library layout and ends the recursion.
    if (!sizer || inLayout_)
        return wxScrolledWindow::Layout();
    inLayout_ = true;
    const wxSize client = GetClientSize();
    switch (mode_) {
    case kRow:
        SetScrollRate(1, 0);
        SetVirtualSize(sizer->GetMinSize().x, 0);
        break;
    case kColumn:
        // Never narrower than its items' minimum: where the client is
        // narrower (a vertical scroll bar took part of it), the column
        // scrolls sideways rather than squeeze its items below their
        // minimum.
        SetScrollRate(1, 1);
        SetVirtualSize(sizer->GetMinSize());
        break;
    case kGrid:
        if (columns_ > 0) {
            // A client width of 900 with 3 columns gives cells 300 wide and 250 high.
            const int cell = client.x / columns_;
            for (int i = 0; i < GetCount(); ++i)
                GetItem(i)->SetMinSize(wxSize(cell, cell - kCellWidthOverHeight));
            SetScrollRate(0, 1);
            SetVirtualSize(0, sizer->GetMinSize().y);
        } else {
            // The cells fill the window, each at least as tall as its
            // component needs (a gel view's tool bar and scroll bars):
            // where the rows do not fit, the grid scrolls down rather than
            // squeeze them. Sizes left from a column count go.
            int tallest = 0;
            for (int i = 0; i < GetCount(); ++i) {
                GetItem(i)->SetMinSize(wxDefaultSize);
                tallest = std::max(tallest, SmallestHeight(*GetItem(i)));
            }
            const int columns = component_rules::GridColumnsFor(GetCount());
            // Rounds up: 7 items in 3 columns need 3 rows, and at a tallest height of 200 they
            // need 600 pixels, so a 500 pixel client scrolls and a 700 pixel one does not.
            const int rows = columns > 0 ? (GetCount() + columns - 1) / columns : 0;
            const int needed = rows * tallest;
            SetScrollRate(0, needed > client.y ? 1 : 0);
            SetVirtualSize(0, needed > client.y ? needed : 0);
        }
        break;
    }
    const bool done = wxScrolledWindow::Layout();
    inLayout_ = false;
    return done;
}

void ComponentContainer::OnSizeEvent(wxSizeEvent& event)
{
    event.Skip();
    OnResized();
}

void ComponentContainer::OnRightUp(wxMouseEvent& event)
{
    wxMenu menu;
    FillContextMenu(menu);
    // The position is relative to the window that raised the event, which may be a child, so the
    // menu is opened on that window.
    auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (menu.GetMenuItemCount() > 0)
        PopupMenuAt(source ? *source : *this, menu, event.GetPosition());
}

void ComponentContainer::OnDeselectAll(wxCommandEvent& event)
{
    SetSelected(false);
    event.Skip();
}

void ComponentContainer::OnResized() {}
void ComponentContainer::AcceptComponent(ComponentPanel&) {}
void ComponentContainer::MoveComponent(ComponentPanel&, ComponentPanel&) {}
bool ComponentContainer::GiveDragFeedback(ComponentPanel*) { return false; }
void ComponentContainer::FillContextMenu(wxMenu&) {}

ComponentPlaceholder::ComponentPlaceholder(ComponentContainer& container, const wxString& caption)
    : ComponentPanel(&container, &container, nullptr, kPlaceholderSize), owner_(container)
{
    box_ = new wxStaticBox(this, wxID_ANY, "Press right mouse to load a new " + caption, wxDefaultPosition,
                           wxDefaultSize, 0, "groupBox");
    auto* sizer = new wxStaticBoxSizer(box_, wxVERTICAL);
    sizer->SetMinSize(kPlaceholderSize);
    SetSizer(sizer);
    // The box covers the panel, so its events are passed on for the panel's own mouse handling,
    // which opens the container's menu.
    ForwardEventsTo(*box_, *this);
}

void ComponentPlaceholder::FillContextMenu(wxMenu& menu) { owner_.FillContextMenu(menu); }
