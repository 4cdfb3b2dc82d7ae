#pragma once

#include "viewer/GelViewHost.h"

#include <memory>

#include <wx/panel.h>

class Gel;
class GelComparison;
class GelTableBook;
class GelView;
class GelViewSet;
class SpotChangeListener;

// The live picture of the important-spots view: a book of two gel views,
// gel A and gel B of the pair in that order, on the pair-match window's
// comparison, where the user selects the spots the view shows in its slots.
// The views have a view set of their own (their zoom is not the window's)
// and report their selections to `listener`; the host operations they call
// have nothing to do here.
class ImportantSpotsTabs : public wxPanel, public GelViewHost {
public:
    ImportantSpotsTabs(wxWindow* parent, const wxPoint& position, const wxSize& size, Gel* gelA, Gel* gelB,
                       GelComparison& comparison, SpotChangeListener* listener);
    ~ImportantSpotsTabs() override;

    GelTableBook& Book() { return *book_; }
    GelView* View(int page) const;
    GelViewSet& ViewSet() { return *viewSet_; }

    // GelViewHost
    void SetStatusText(const wxString&) override {}
    void OnViewClicked(ImageView&, wxMouseEvent&) override {}
    void UpdateExaggerationControls() override {}
    void ShowExaggeration() override {}

private:
    std::unique_ptr<GelViewSet> viewSet_;
    GelTableBook* book_ = nullptr;
};
