/*
 * Keeps the display state that a group of gel views has in common and applies changes to those
 * views together. Flags are read from the main window's menu bar, with a local map standing in
 * where the menu lacks the item. The collective operations start from GetGelViews, which filters
 * the base set's members, and then either redraw single views or pass a new zoom and centre to the
 * base through Update and SetView. The highlight is stored by SetHighlighted and checked again at
 * each read, so callers should fetch it anew and not keep the pointer.
 */
#include "viewer/GelViewSet.h"

#include "gui/MessageBox.h"
#include "viewer/GelView.h"
#include "viewer/ImageCanvas.h"
#include "viewer/SpotLabelLayout.h"

#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/gel/GelLists.h"
#include "core/multimatch/GelComparison.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"

#include <algorithm>
#include <cmath>

#include <wx/mdi.h>
#include <wx/menu.h>

namespace {

// Null both without a main window and with one that has no menu bar, so callers test a single
// pointer.
wxMenuBar* MainMenuBar()
{
    wxMDIParentFrame* main = GetMainWindow();
    return main != nullptr ? main->GetMenuBar() : nullptr;
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int Round(double value) { return static_cast<int>(std::floor(value + 0.5)); }

}  // namespace

bool gel_view_checks::DefaultState(int id)
{
    return id == kAnimate3D || id == kShowCropLines || id == kShowSpots || id == kShowOnlyActiveSpots;
}

// The set's check reader is handed to the base before the members exist; it
// runs only later, when they do.
GelViewSet::GelViewSet() : ViewSet([this](int id) { return IsChecked(id); }) {}

GelViewSet::~GelViewSet() = default;

// An existing menu item decides alone; the local map is read only without one, and an id never
// stored there falls back to DefaultState.
bool GelViewSet::IsChecked(int id) const
{
    wxMenuBar* bar = MainMenuBar();
    if (bar != nullptr && bar->FindItem(id) != nullptr)
        return bar->IsChecked(id);
    const auto it = localChecks_.find(id);
    return it != localChecks_.end() ? it->second : gel_view_checks::DefaultState(id);
}

void GelViewSet::SetChecked(int id, bool on)
{
    wxMenuBar* bar = MainMenuBar();
    if (bar != nullptr && bar->FindItem(id) != nullptr && bar->FindItem(id)->IsCheckable())
        bar->Check(id, on);
    else
        localChecks_[id] = on;
}

void GelViewSet::CycleSpotIdMode()
{
    spotIdMode_ = (spotIdMode_ + 1) % 3;
    ResetAllLabelLayouts();
    // A click on a checkable menu item flips its mark before the command arrives. Going from mode
    // 1 to 2 that would leave it off, so the mark is set again from the mode.
    SetChecked(gel_view_checks::kShowSpotIds, spotIdMode_ != 0);
}

void GelViewSet::SetExaggeration(float value)
{
    exaggeration_ = value;
    Update(true);
}

void GelViewSet::ScaleExaggeration(float factor)
{
    // A value that SetExaggeration put outside the range is pulled back here too: 20 scaled by 0.9
    // is 18 and ends at 10.
    exaggeration_ = std::clamp(exaggeration_ * factor, kMinimumExaggeration, kMaximumExaggeration);
    Update(true);
}

void GelViewSet::SetHighlighted(Gel* gel, Spot* spot, int superSpotIndex)
{
    // The superspot index is kept even when no spot comes with it, so a superspot can be
    // highlighted on its own.
    highlightedSuperSpot_ = superSpotIndex;
    highlightedGel_ = gel;
    hasHighlightedSpot_ = false;
    if (gel == nullptr || spot == nullptr)
        return;
    const std::span<Spot> spots = gel->Spots().LoadedSpots();
    // Only a spot inside the gel's loaded array has an index to remember; for any other pointer
    // the highlight stays off.
    if (spots.empty() || spot < spots.data() || spot >= spots.data() + spots.size())
        return;
    hasHighlightedSpot_ = true;
    highlightedIndex_ = static_cast<std::size_t>(spot - spots.data());
    highlightedId_ = spot->id;
    highlightedBase_ = spots.data();
}

Spot* GelViewSet::GetHighlightedSpot() const
{
    if (!hasHighlightedSpot_ || highlightedGel_ == nullptr)
        return nullptr;
    const std::span<Spot> spots = highlightedGel_->Spots().LoadedSpots();
    // Address and index are tested before the element is read, which keeps the access in range.
    // The id test after it catches an array refilled at the same address.
    if (spots.data() != highlightedBase_ || highlightedIndex_ >= spots.size())
        return nullptr;
    Spot& spot = spots[highlightedIndex_];
    return spot.id == highlightedId_ ? &spot : nullptr;
}

// Goes through the spot check, so gel and spot are reported together or not at all.
Gel* GelViewSet::GetHighlightedGel() const { return GetHighlightedSpot() != nullptr ? highlightedGel_ : nullptr; }

// Must run before the gel is destroyed, because GetHighlightedSpot dereferences the stored
// pointer. It compares the raw member, since GetHighlightedGel already reads as null for a stale
// spot while the pointer is still held.
void GelViewSet::ForgetGel(const Gel* gel)
{
    if (gel != nullptr && highlightedGel_ == gel)
        SetHighlighted(nullptr, nullptr, -1);
}

int32_t GelViewSet::GetHighlightedSuperSpotId() const
{
    const Spot* spot = GetHighlightedSpot();
    return spot != nullptr ? spot->GetSuperSpotId() : 0;
}

SuperSpot* GelViewSet::GetHighlightedSuperSpot(const GelComparison* comparison) const
{
    // The index was stored without knowing the comparison, so it is checked against the one passed
    // in; an index equal to the count is rejected.
    if (comparison == nullptr || highlightedSuperSpot_ < 0 ||
        highlightedSuperSpot_ >= comparison->GetSuperSpotCount())
        return nullptr;
    return comparison->GetSuperSpot(highlightedSuperSpot_);
}

std::vector<GelView*> GelViewSet::GetGelViews() const
{
    std::vector<GelView*> views;
    for (ViewSetMember* member : GetViews()) {
        if (auto* view = dynamic_cast<GelView*>(member))
            views.push_back(view);
    }
    return views;
}

// Reaches only the views in the set at the time of the call.
void GelViewSet::SetChangeListener(SpotChangeListener* listener)
{
    for (GelView* view : GetGelViews())
        view->SetChangeListener(listener);
}

void GelViewSet::RedrawGel(const Gel* gel)
{
    const std::vector<GelView*> views = GetGelViews();
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        if (gel == nullptr || (*it)->GetGel() == gel) {
            (*it)->Redraw();
            (*it)->RefreshHistogram();
        }
    }
}

void GelViewSet::SetDisplayRange(int colourMode, int low, int high, Gel* gel)
{
    // When synchronized, the `gel` argument plays no part, and the redraw waits until all gels
    // have the new range.
    if (IsChecked(gel_view_checks::kSynchronizeColours)) {
        for (GelView* view : GetGelViews()) {
            if (view->GetGel() != nullptr)
                view->GetGel()->SetDisplayRange(colourMode, low, high);
        }
        RedrawGel(nullptr);
        return;
    }
    if (gel == nullptr)
        return;
    gel->SetDisplayRange(colourMode, low, high);
    RedrawGel(gel);
}

void GelViewSet::Toggle3DViews()
{
    for (GelView* view : GetGelViews()) {
        if (view->GetGel() != nullptr)
            view->Toggle3DView();
    }
}

void GelViewSet::CenterOnSuperSpot(SuperSpot* superSpot, Gel* gel)
{
    if (superSpot == nullptr)
        return;
    // Has to come before GetZoom, because the position below is computed with the zoom it returns.
    UseInitialSpotZoom();
    Gel* found = nullptr;
    Spot* spot = nullptr;
    // The given gel is preferred; if the superspot has no spot there, the first entry with one is
    // taken.
    if (gel != nullptr && (spot = superSpot->GetSpotOnGel(gel)) != nullptr)
        found = gel;
    for (int i = 0; found == nullptr && i < superSpot->Count(); ++i) {
        Gel* candidate = superSpot->Entry(i).gel;
        if ((spot = superSpot->GetSpotOnGel(candidate)) != nullptr)
            found = candidate;
    }
    if (found == nullptr)
        return;
    const double zoom = GetZoom();
    // The centre is in zoomed pixels: at zoom 1.5 a spot at (200, 100) gives (300, 150).
    AlignViewsOnSuperSpot(zoom, static_cast<int>(zoom * spot->x), static_cast<int>(zoom * spot->y), found, superSpot,
                          nullptr);
}

void GelViewSet::AlignViewsOnSuperSpot(double zoom, int x, int y, Gel* gel, SuperSpot* superSpot, GelView* keepView)
{
    const std::vector<GelView*> views = GetGelViews();
    if (gel != nullptr && superSpot == nullptr) {
        for (GelView* view : views) {
            if (view->GetGel() == gel) {
                // Without a superspot, the position is freed of the shift of the first view on
                // this gel. Shifts are in unzoomed image units: 10 at zoom 1.5 takes 15 from x.
                x -= Round(view->GetShiftX() * zoom);
                y -= Round(view->GetShiftY() * zoom);
                break;
            }
        }
    } else if (gel != nullptr) {
        // The mean of the spots and estimated positions of the superspot.
        double sumX = 0;
        double sumY = 0;
        int count = 0;
        for (const SuperSpotEntry& entry : superSpot->Entries()) {
            float px = 0;
            float py = 0;
            if (const Spot* spot = superSpot->GetSpotOnGel(entry.gel)) {
                px = spot->x;
                py = spot->y;
            } else if (!superSpot->GetEstimatedPosition(entry.gel, px, py)) {
                // An entry with neither a spot nor an estimate must not count, or it would drag
                // the mean towards the origin.
                continue;
            }
            sumX += px;
            sumY += py;
            ++count;
        }
        // With no known position there is no mean to divide out; the shifts and x, y then stay as
        // they are.
        if (count > 0) {
            const double mx = sumX / count;
            const double my = sumY / count;
            if (const Spot* spot = superSpot->GetSpotOnGel(gel)) {
                // Moves the centre from this gel's spot to the mean. With spots at x 100 and 140
                // the mean is 120; at zoom 2, an x of 280 on the second gel becomes 240, which is
                // 120 * 2.
                x -= Round((spot->x - mx) * zoom);
                y -= Round((spot->y - my) * zoom);
            }
            for (auto it = views.rbegin(); it != views.rend(); ++it) {
                GelView* view = *it;
                Gel* viewGel = view->GetGel();
                if (viewGel == nullptr)
                    continue;
                float px = 0;
                float py = 0;
                if (const Spot* spot = superSpot->GetSpotOnGel(viewGel)) {
                    px = spot->x;
                    py = spot->y;
                } else if (!superSpot->GetEstimatedPosition(viewGel, px, py)) {
                    continue;
                }
                // Each view is offset by its own distance from the mean, -20 and +20 in that
                // example, so one common centre shows both spots. Views without a position keep
                // their former shift.
                view->GetCanvas().SetShift(static_cast<float>(px - mx), static_cast<float>(py - my));
            }
            // The kept view's centre replaces the x, y worked out above.
            if (keepView != nullptr) {
                const wxPoint centre = keepView->GetCanvas().GetCentre();
                x = centre.x;
                y = centre.y;
            }
        }
    }
    SetView(zoom, x, y, true);
}

// Either pointer may be null. Results are appended, not cleared first, and the return value counts
// the shown views, not the marked ones.
int GelViewSet::CollectMarkedViews(std::vector<GelView*>* marked, std::vector<GelView*>* shown) const
{
    const std::vector<GelView*> views = GetGelViews();
    int shownCount = 0;
    GelView* lastShown = nullptr;
    bool anyMarked = false;
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        GelView* view = *it;
        if (!IsShownWithParents(view))
            continue;
        ++shownCount;
        lastShown = view;
        if (shown != nullptr)
            shown->push_back(view);
        if (view->GetGel() != nullptr && view->IsActive()) {
            anyMarked = true;
            if (marked != nullptr)
                marked->push_back(view);
        }
    }
    // This lone view is added without a gel test, so callers must expect a null gel in the marked
    // list.
    if (shownCount == 1 && !anyMarked && marked != nullptr)
        marked->push_back(lastShown);
    return shownCount;
}

void GelViewSet::CollectShownGels(std::vector<Gel*>* gels, Experiment* experiment, std::vector<GelView*>* marked,
                                  std::vector<GelView*>* shown) const
{
    std::vector<GelView*> local;
    // The gels are gathered from this list, so views already in the caller's `marked` vector are
    // considered as well.
    std::vector<GelView*>& list = marked != nullptr ? *marked : local;
    CollectMarkedViews(&list, shown);
    // `marked` and `shown` are filled by now, so a caller may pass null for `gels` to get only the
    // views.
    if (gels == nullptr)
        return;
    std::vector<Gel*> experimentGels;
    if (experiment != nullptr)
        experimentGels = CollectExperimentGels(*experiment);
    // The marked list runs from the last view to the first.
    for (GelView* view : list) {
        Gel* gel = view->GetGel();
        if (gel == nullptr || gel->GetExperiment() == nullptr)
            continue;
        // Two views may show the same gel; gels the caller had already put in the vector count as
        // repeats too.
        if (std::find(gels->begin(), gels->end(), gel) != gels->end())
            continue;
        // Without an experiment the list is empty, and only gels with a picker image path pass.
        const bool inExperiment =
            std::find(experimentGels.begin(), experimentGels.end(), gel) != experimentGels.end();
        if (inExperiment || gel->PickerImagePath().has_value())
            gels->push_back(gel);
    }
}
