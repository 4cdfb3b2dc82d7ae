/*
 * Keeps gel views as notebook pages whose tabs carry a colour swatch, and tells the parents when
 * pages come or go. AddGelComponent works out title and colour and leaves the rest to
 * AddPageWithSwatch; RemoveGelPages hands each matching view to RemoveView, which takes the page
 * out at once but destroys the window later.
 */
#include "viewer/GelTableBook.h"

#include "core/gel/Gel.h"
#include "gui/FirstLayout.h"
#include "gui/widgets/SelectableContainer.h"
#include "model/results/CellColour.h"
#include "viewer/DcDrawing.h"
#include "viewer/GelView.h"

#include <wx/imaglist.h>
#include <wx/weakref.h>

namespace {

constexpr int kSwatchSize = 10;

}  // namespace

GelTableBook::GelTableBook(wxWindow* parent) : ToggleNotebook(parent, wxNB_BOTTOM) {}

GelView* GelTableBook::GetView(int page) const
{
    // An index out of range, such as -1, gives null, and so does a page that is not a gel view.
    if (page < 0 || page >= static_cast<int>(GetPageCount()))
        return nullptr;
    return dynamic_cast<GelView*>(GetPage(static_cast<size_t>(page)));
}

void GelTableBook::AddGelComponent(GelView& view, Gel* gel)
{
    const RgbColour colour = GetGroupColour(gel ? gel->Group() : nullptr);
    // A tab shows the name as given: "&" is no mnemonic here.
    AddPageWithSwatch(view, gel ? wxControl::EscapeMnemonics(wxString::FromUTF8(gel->GetName())) : wxString(),
                      wxColour(colour.red, colour.green, colour.blue), wxNullColour);
    view.SetKeepAlive(true);
}

void GelTableBook::AddPageWithSwatch(wxWindow& view, const wxString& title, const wxColour& colour,
                                     const wxColour& second)
{
    wxImageList* images = GetImageList();
    // Without an image list the index stays -1, which gives the tab no image.
    const int image = images ? images->Add(MakeColourSwatch(kSwatchSize, kSwatchSize, colour, second)) : -1;
    AddPage(&view, title, false, image);
    // Its tool bar and canvas get the page's room before GTK allocates them.
    LayOutNewPage(*this, view);
    SetSelection(GetPageCount() - 1);
    NotifyParent(container_ids::kComponentsAdded);
}

void GelTableBook::RemoveView(wxWindow& view)
{
    for (int i = static_cast<int>(GetPageCount()) - 1; i >= 0; --i) {
        if (GetPage(static_cast<size_t>(i)) != &view)
            continue;
        // The view may be the window whose command asked for its removal:
        // it is destroyed from the event loop.
        RemovePage(static_cast<size_t>(i));
        view.Hide();
        // The weak reference turns null if the view is destroyed before the event loop gets here,
        // for example together with the book, so it is not destroyed twice.
        CallAfter([doomed = wxWeakRef<wxWindow>(&view)] {
            if (doomed)
                doomed->Destroy();
        });
        NotifyParent(container_ids::kComponentsRemoved);
    }
    UpdateButton();
    Refresh();
}

void GelTableBook::RemoveAllPages()
{
    // The pages go at once here, not later as in RemoveView, and a single notification stands for
    // them all, even if the book was empty.
    DeleteAllPages();
    NotifyParent(container_ids::kComponentsRemoved);
    UpdateButton();
    Refresh();
}

void GelTableBook::RemoveGelPages(const Gel* gel)
{
    // RemoveView shortens the book, so the walk goes from the last page down.
    for (int i = static_cast<int>(GetPageCount()) - 1; i >= 0; --i) {
        GelView* view = GetView(i);
        if (view && view->GetGel() == gel)
            RemoveView(*view);
    }
}

void GelTableBook::NotifyParent(int id) { container_ids::NotifyParentOf(*this, id); }
