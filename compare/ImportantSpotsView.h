#pragma once

#include "compare/ImportantSpotsLayout.h"
#include "gui/widgets/DrawableView.h"
#include "viewer/SpotChangeListener.h"

#include <vector>

#include <wx/bitmap.h>
#include <wx/panel.h>

class CoreServices;
class GelComparison;
class GelViewSet;
class ImportantSpotsTabs;
class RasterSource;
class WarpedPairMatch;
class wxButton;
class wxChoice;

// The last section of the gel match report: up to ten superspots the user
// selected, each in a slot as two bars (its normalized intensity on gel A
// and on gel B, on one scale for all slots), in two columns left and right
// of a picture of the pair. In overview mode (the start) the picture is a
// book of live gel views where the user selects spots; in selection mode,
// and whenever the view is printed or copied, it is the two-colour overlay
// zoomed onto the selected spots with an arrow from each slot to its spot.
// The choice in the top band sets 3, 4 or 5 slots a side.
//
// A superspot fills a slot when all its spots on the two gels are selected
// (or when its spot was just clicked), in comparison order: the left
// column first; what does not fit is left out.
class ImportantSpotsView : public wxPanel, public DrawableView, public SpotChangeListener {
public:
    static constexpr int kCopyToClipboard = 16851;
    static constexpr int kTopBand = 32;

    ImportantSpotsView(wxWindow* parent, const wxSize& size, CoreServices* core, GelViewSet& windowViewSet,
                       WarpedPairMatch& match, GelComparison& comparison, RasterSource& overlay);

    // Fills the slots from the comparison's selection (and `clicked`).
    void CollectSelection(SuperSpot* clicked);
    // The view with its top-left corner at (x, y); on screen the picture is
    // the gel book unless selection mode is on.
    void Draw(wxDC& dc, int x, int y, bool onScreen);

    void SetTitle(const wxString& title) { title_ = title; }
    const wxString& Title() const { return title_; }
    bool SelectionMode() const { return selectionMode_; }
    int SlotsPerSide() const { return slots_; }
    const std::vector<SuperSpot*>& LeftColumn() const { return left_; }
    const std::vector<SuperSpot*>& RightColumn() const { return right_; }
    ImportantSpotsTabs& Tabs() { return *tabs_; }
    wxChoice& SlotsChoice() { return *choice_; }
    wxButton& ModeButton() { return *modeButton_; }
    // The image part and scale of the last zoomed drawing.
    const FittedPicture& LastPicture() const { return picture_; }

    // DrawableView
    void MoveView(const wxPoint& position) override;
    wxPoint ViewPosition() const override { return GetPosition(); }
    wxString ViewTitle() const override { return "Important Spots - View"; }
    wxSize ViewSize() const override { return GetSize(); }
    void HideView(bool hide) override;
    bool DrawView(wxDC& dc, const wxPoint& origin) override;

    // SpotChangeListener
    void OnCurrentGelChanged(Gel*) override {}
    void OnSpotEvent(SuperSpot* superSpot, Spot* spot, Gel* gel, int reason) override;
    void RefreshCharts() override {}
    void SetTableFlag(bool) override {}

private:
    void DrawPicture(wxDC& dc, int x, int y);
    void DrawSlot(wxDC& dc, const SpotsRect& slot, SuperSpot* superSpot, double scale);
    double CommonScale() const;

    void OnPaint(wxPaintEvent& event);
    void OnSlotsChoice(wxCommandEvent& event);
    void OnModeButton(wxCommandEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnCopy(wxCommandEvent& event);

    GelComparison& comparison_;
    RasterSource& overlay_;
    wxString title_;
    bool selectionMode_ = false;
    int slots_ = 3;
    std::vector<SuperSpot*> left_;
    std::vector<SuperSpot*> right_;
    ImportantSpotsTabs* tabs_ = nullptr;
    wxChoice* choice_ = nullptr;
    wxButton* modeButton_ = nullptr;
    FittedPicture picture_;
    wxBitmap buffer_;
};
