#include "gui/FirstLayout.h"

#include <wx/bookctrl.h>
#include <wx/scrolwin.h>
#include <wx/window.h>

namespace {

// A size given to a window becomes its smallest size in GTK's eyes, except
// for the plain container that wxWidgets puts into a window of its own
// (whose smallest size stays nothing). A scrolled window is wrapped in
// GTK's scrolled window instead: sized at the notebook's whole client size
// it would demand that room for good, more than the page gets. It is laid
// out at its children's smallest size at least instead (it scrolls).
bool IsSizedFreely(wxWindow& page) { return dynamic_cast<wxScrollHelperBase*>(&page) == nullptr; }

// Every notebook below `window`: its pages at its client size.
void LayOutPagesBelow(wxWindow& window)
{
    auto* book = dynamic_cast<wxBookCtrlBase*>(&window);
    for (wxWindow* child : window.GetChildren()) {
        const bool page = book != nullptr && book->FindPage(child) != wxNOT_FOUND;
        if (page && IsSizedFreely(*child)) {
            LayOutAtSize(*child, book->GetClientSize());
            continue;
        }
        if (page && child->GetSizer() != nullptr) {
            // Its children at their smallest size at least, whatever its own.
            child->FitInside();
            child->Layout();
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

void LayOutNewPage(wxBookCtrlBase& book, wxWindow& page) { LayOutAtSize(page, book.GetClientSize()); }
