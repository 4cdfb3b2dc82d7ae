#include "gui/FirstLayout.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <dlfcn.h>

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

// GTK's smallest size for the window's widget, asked of GTK itself (found
// at run time: wxWidgets does not say it); none where GTK cannot be asked.
std::optional<wxSize> ToolkitMinimum(wxWindow& window)
{
    struct Requisition {
        int width;
        int height;
    };
    using PreferredSize = void (*)(void*, Requisition*, Requisition*);
    static const auto preferred =
        reinterpret_cast<PreferredSize>(dlsym(RTLD_DEFAULT, "gtk_widget_get_preferred_size"));
    if (preferred == nullptr || window.GetHandle() == nullptr)
        return std::nullopt;
    Requisition minimum{-1, -1};
    preferred(window.GetHandle(), &minimum, nullptr);
    if (minimum.width < 0 || minimum.height < 0)
        return std::nullopt;
    return wxSize(minimum.width, minimum.height);
}

// The room a page of `book` gets: the notebook's client size less its tab
// row and the frame around a page. The pages sized freely get the client
// size first: GTK's smallest size of the notebook is then that size plus
// exactly the tabs and frame. Where GTK cannot say it, wxWidgets' estimate
// of them serves.
wxSize PageArea(wxBookCtrlBase& book, const std::vector<wxWindow*>& freePages)
{
    const wxSize client = book.GetClientSize();
    for (wxWindow* page : freePages)
        page->SetSize(client);
    wxSize around = book.CalcSizeFromPage(wxSize(0, 0));
    const std::optional<wxSize> minimum = ToolkitMinimum(book);
    if (minimum && minimum->x >= client.x && minimum->y >= client.y)
        around = *minimum - client;
    return {std::max(client.x - around.x, 0), std::max(client.y - around.y, 0)};
}

// Every notebook below `window`: its pages at the room they get.
void LayOutPagesBelow(wxWindow& window)
{
    auto* book = dynamic_cast<wxBookCtrlBase*>(&window);
    std::vector<wxWindow*> pages;
    std::vector<wxWindow*> freePages;
    if (book != nullptr) {
        for (wxWindow* child : window.GetChildren()) {
            if (book->FindPage(child) == wxNOT_FOUND)
                continue;
            pages.push_back(child);
            if (IsSizedFreely(*child))
                freePages.push_back(child);
        }
    }
    const wxSize area = pages.empty() ? wxSize() : PageArea(*book, freePages);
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
}

void LayOutNewPage(wxBookCtrlBase& book, wxWindow& page)
{
    std::vector<wxWindow*> freePages;
    if (IsSizedFreely(page))
        freePages.push_back(&page);
    LayOutAtSize(page, PageArea(book, freePages));
}
