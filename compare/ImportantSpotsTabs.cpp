#include "compare/ImportantSpotsTabs.h"

#include "viewer/GelTableBook.h"
#include "viewer/GelView.h"
#include "viewer/GelViewSet.h"

#include <wx/sizer.h>

ImportantSpotsTabs::ImportantSpotsTabs(wxWindow* parent, const wxPoint& position, const wxSize& size, Gel* gelA,
                                       Gel* gelB, GelComparison& comparison, SpotChangeListener* listener)
    : wxPanel(parent, wxID_ANY, position, size, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      viewSet_(std::make_unique<GelViewSet>())
{
    book_ = new GelTableBook(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(book_, 1, wxEXPAND);
    SetSizer(sizer);
    for (Gel* gel : {gelA, gelB}) {
        auto* view = new GelView(book_, *viewSet_, gel, this, &comparison);
        book_->AddGelComponent(*view, gel);
    }
    book_->SetSelection(0);
    viewSet_->SetChangeListener(listener);
    // The notebook at the panel's size at once: GTK may allocate the panel
    // before a size event lays it out, and a notebook left at its default
    // size is far below its tab row's minimum, its pages at nothing.
    Layout();
}

ImportantSpotsTabs::~ImportantSpotsTabs()
{
    // The views use the view set: they go while it still exists.
    book_->DeleteAllPages();
    DestroyChildren();
}

GelView* ImportantSpotsTabs::View(int page) const { return book_->GetView(page); }
