#include "gui/FirstLayout.h"

#include "gui/GtkCalls.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/window.h>

namespace {

// A size given to a window becomes its smallest size in GTK's eyes, except
// for the plain container that wxWidgets puts into a window of its own
// (whose smallest size stays nothing). A scrolled window is wrapped in
// GTK's scrolled window instead: given a size it would demand that room for
// good. It keeps its own size, and its children are laid out at the page's
// room or at their smallest size where that is more (it scrolls).
bool IsSizedFreely(wxWindow& page) { return dynamic_cast<wxScrollHelperBase*>(&page) == nullptr; }

// GTK's natural size for the window's widget: the size it asks for where
// it is not given less; none where GTK cannot be asked.
std::optional<wxSize> NaturalSize(wxWindow& window)
{
    const GtkCalls& gtk = GtkCalls::Get();
    if (!gtk.Usable() || window.GetHandle() == nullptr)
        return std::nullopt;
    GtkCalls::Requisition natural{-1, -1};
    gtk.preferredSize(window.GetHandle(), nullptr, &natural);
    if (natural.width < 0 || natural.height < 0)
        return std::nullopt;
    return wxSize(natural.width, natural.height);
}

// The size a window's widget asks GTK for (-1 where it asks for nothing)
// while this lives: what it asked for before comes back with its end.
class SizeRequest {
public:
    explicit SizeRequest(wxWindow& window) : widget_(window.GetHandle())
    {
        if (widget_ != nullptr && GtkCalls::Get().Usable())
            GtkCalls::Get().getSizeRequest(widget_, &before_.x, &before_.y);
    }
    SizeRequest(const SizeRequest&) = delete;
    SizeRequest& operator=(const SizeRequest&) = delete;
    ~SizeRequest() { Set(before_); }

    void Set(const wxSize& size)
    {
        if (widget_ != nullptr && GtkCalls::Get().Usable())
            GtkCalls::Get().setSizeRequest(widget_, size.x, size.y);
    }

private:
    void* widget_;
    wxSize before_{-1, -1};
};

// GTK measures a hidden widget as nothing. While this lives a hidden
// window's widget counts as shown, and stays off the screen: GTK does not
// map a child its container marks as not to be shown.
class MeasuredAsShown {
public:
    explicit MeasuredAsShown(wxWindow& window) : widget_(window.GetHandle())
    {
        const GtkCalls& gtk = GtkCalls::Get();
        if (widget_ == nullptr || !gtk.Usable() || gtk.getVisible(widget_) != 0) {
            widget_ = nullptr;
            return;
        }
        childVisible_ = gtk.getChildVisible(widget_);
        gtk.setChildVisible(widget_, 0);
        gtk.setVisible(widget_, 1);
    }
    MeasuredAsShown(const MeasuredAsShown&) = delete;
    MeasuredAsShown& operator=(const MeasuredAsShown&) = delete;
    ~MeasuredAsShown()
    {
        if (widget_ == nullptr)
            return;
        GtkCalls::Get().setVisible(widget_, 0);
        GtkCalls::Get().setChildVisible(widget_, childVisible_);
    }

private:
    void* widget_;
    int childVisible_ = 1;
};

// The room a page of the notebook gets: its client size less its tab row
// and the frame around a page, as GTK measures them. GTK takes the size a
// window was given for the size it asks for, so the notebook's own request
// (its present size) would hide the tabs; and the plain container of a page
// never asks for a smallest size, only for a natural one. For the measure
// the notebook asks for nothing and each page for the client size: the
// notebook's natural size is then the client size plus the tabs and frame
// (or more, where a page would naturally be larger: its pages are then laid
// out smaller than they get, which their next layout mends; never larger).
// A hidden notebook is measured as if shown. Afterwards each asks for what
// it asked for before. Where GTK cannot say it, wxWidgets' estimate of the
// tabs and frame serves (none for a notebook wxWidgets does not know as
// one).
wxSize PageArea(wxWindow& notebook, const std::vector<wxWindow*>& pages)
{
    const wxSize client = notebook.GetClientSize();
    auto* book = dynamic_cast<wxBookCtrlBase*>(&notebook);
    wxSize around = book != nullptr ? book->CalcSizeFromPage(wxSize(0, 0)) : wxSize(0, 0);
    if (GtkCalls::Get().Usable()) {
        MeasuredAsShown shown(notebook);
        SizeRequest own(notebook);
        own.Set(wxSize(-1, -1));
        std::vector<std::unique_ptr<SizeRequest>> requests;
        for (wxWindow* page : pages) {
            requests.push_back(std::make_unique<SizeRequest>(*page));
            requests.back()->Set(client);
        }
        const std::optional<wxSize> natural = NaturalSize(notebook);
        if (natural && natural->x >= client.x && natural->y >= client.y)
            around = *natural - client;
    }
    return {std::max(client.x - around.x, 0), std::max(client.y - around.y, 0)};
}

// Whether GTK's notebook holds the window's widget as a page: a page of a
// notebook of wxWidgets, or a child frame of wxGTK's MDI client window.
bool IsNotebookPage(wxWindow& window)
{
    const GtkCalls& gtk = GtkCalls::Get();
    if (!gtk.Usable() || window.GetHandle() == nullptr)
        return false;
    void* parent = gtk.getParent(window.GetHandle());
    return parent != nullptr && gtk.isA(parent, gtk.notebookType()) != 0;
}

std::vector<wxWindow*> PagesOf(wxBookCtrlBase& book)
{
    std::vector<wxWindow*> pages;
    for (size_t i = 0; i < book.GetPageCount(); ++i)
        pages.push_back(book.GetPage(i));
    return pages;
}

// Every notebook below `window`: its pages at the room they get.
void LayOutPagesBelow(wxWindow& window)
{
    auto* book = dynamic_cast<wxBookCtrlBase*>(&window);
    const std::vector<wxWindow*> pages = book != nullptr ? PagesOf(*book) : std::vector<wxWindow*>();
    const wxSize area = pages.empty() ? wxSize() : PageArea(*book, pages);
    for (wxWindow* child : window.GetChildren()) {
        const bool page = std::find(pages.begin(), pages.end(), child) != pages.end();
        if (page && IsSizedFreely(*child)) {
            LayOutAtSize(*child, area);
            continue;
        }
        if (page && child->GetSizer() != nullptr) {
            child->FitInside();
            wxSize room = area;
            room.IncTo(child->GetSizer()->GetMinSize());
            child->GetSizer()->SetDimension(wxPoint(0, 0), room);
        }
        LayOutPagesBelow(*child);
    }
}

}  // namespace

void LayOutAtSize(wxWindow& window, const wxSize& size)
{
    const wxSize before = window.GetSize();
    window.SetSize(size);
    // A window whose size did not change gets no size event.
    if (window.GetSize() == before)
        window.Layout();
    LayOutPagesBelow(window);
    if (IsNotebookPage(window))
        FollowNotebookRoom(window);
}

void FollowNotebookRoom(wxWindow& page)
{
    const GtkCalls& gtk = GtkCalls::Get();
    if (gtk.Usable() && page.GetHandle() != nullptr)
        gtk.setSizeRequest(page.GetHandle(), -1, -1);
}

void LayOutNewPage(wxBookCtrlBase& book, wxWindow& page) { LayOutAtSize(page, PageArea(book, PagesOf(book))); }

wxSize NotebookPageRoom(wxWindow& notebook)
{
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(&notebook))
        return PageArea(*book, PagesOf(*book));
    std::vector<wxWindow*> pages(notebook.GetChildren().begin(), notebook.GetChildren().end());
    return PageArea(notebook, pages);
}
