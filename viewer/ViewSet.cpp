/*
 * Keeps a group of views at one zoom and centre. SetView stores a new state and passes it to the
 * members; Update, the history steps, the bookmark jump and the bar switches call it without
 * recording. RecordView and Step move entries between the back and forward stacks. Bookmarks live
 * in fixed slots, and the members' toolbar buttons are changed together with them.
 */
#include "viewer/ViewSet.h"

#include "gui/MessageBox.h"
#include "viewer/ViewCommands.h"
#include "viewer/ViewSetMember.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <wx/mdi.h>
#include <wx/menu.h>

namespace {

bool MainMenuChecked(int id)
{
    wxMDIParentFrame* main = GetMainWindow();
    wxMenuBar* bar = main != nullptr ? main->GetMenuBar() : nullptr;
    // FindItem comes first because IsChecked expects an item that exists; an id the menu lacks
    // reads as unchecked.
    return bar != nullptr && bar->FindItem(id) != nullptr && bar->IsChecked(id);
}

}  // namespace

// Calling an empty std::function throws, so an empty reader is replaced here and checkState_ can
// be called without a test.
ViewSet::ViewSet(CheckStateReader checkState)
    : checkState_(checkState ? std::move(checkState) : CheckStateReader(MainMenuChecked))
{
}

ViewSet::~ViewSet()
{
    // Destroying a view removes it from views_ (its destructor calls
    // RemoveView), so take them from a copy, last to first.
    const std::vector<ViewSetMember*> views = views_;
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        // Destroying one view may take another out of the set as well. The copied pointer is
        // compared, not followed, so a view already gone is skipped.
        if (std::find(views_.begin(), views_.end(), *it) != views_.end()) {
            RemoveView(**it);
            (*it)->DestroyView();
        }
    }
}

double ViewSet::ClampZoom(double zoom)
{
    return std::clamp(zoom, kMinimumZoom, kMaximumZoom);
}

// A view that is already a member is not added twice. The new member is not told the shared state
// here; Update passes on the zoom, centre and bars.
void ViewSet::AddView(ViewSetMember& view)
{
    if (std::find(views_.begin(), views_.end(), &view) == views_.end())
        views_.push_back(&view);
}

void ViewSet::RemoveView(ViewSetMember& view)
{
    views_.erase(std::remove(views_.begin(), views_.end(), &view), views_.end());
}

void ViewSet::SetView(double zoom, int x, int y, bool record)
{
    // Tested before the clamp: ClampZoom would turn 0 or -1 into 1/1024, a real zoom, and the
    // request to keep the zoom would be lost.
    if (zoom > 0) {
        zoom = ClampZoom(zoom);
        // With a positive zoom, previous_ holds the view just left after a recorded change and is
        // empty after an unrecorded one. It is taken before the lines below overwrite what Current
        // reads.
        previous_ = {0, 0, -1.0};
        if (record) {
            RecordView();
            previous_ = Current();
        }
        zoom_ = zoom;
    }
    centreX_ = x;
    centreY_ = y;
    // Views applied without recording are centred on the point passed; a
    // recorded view adds each view's shift when its canvas scrolls.
    const std::vector<ViewSetMember*> views = views_;
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        ViewSetMember& view = **it;
        // Centre 400, zoom 2 and a shift of 10 give an unrecorded x of 400 - 2 * 10 = 380; a
        // recorded call passes 400.
        const double sx = record ? 0.0 : view.GetShiftX();
        const double sy = record ? 0.0 : view.GetShiftY();
        view.ApplyView(zoom, static_cast<int>(x - zoom * sx), static_cast<int>(y - zoom * sy));
        view.Sync3DRegion();
    }
}

void ViewSet::Update(bool skipBars)
{
    if (!skipBars) {
        for (auto it = views_.rbegin(); it != views_.rend(); ++it)
            (*it)->ShowBars(toolbarsShown_, scrollbarsShown_);
    }
    SetView(zoom_, centreX_, centreY_, false);
}

void ViewSet::RedrawAll()
{
    for (auto it = views_.rbegin(); it != views_.rend(); ++it)
        (*it)->Redraw();
}

void ViewSet::RecordView()
{
    const ViewEntry current = Current();
    // At equal zoom, an offset of up to 5 on both axes is the same view: with (100, 100) on top,
    // (105, 96) is not pushed and (106, 100) is.
    const bool sameAsLatest = !back_.empty() && back_.back().zoom == current.zoom &&
                              std::abs(back_.back().x - current.x) <= kHistoryTolerance &&
                              std::abs(back_.back().y - current.y) <= kHistoryTolerance;
    if (!sameAsLatest)
        back_.push_back(current);
    // Runs even when nothing was pushed: a recorded view starts a new branch, so the views ahead
    // no longer apply.
    forward_.clear();
}

// With A and B in the back stack and C shown, GoBack pushes C to the forward stack, shows B and
// leaves A. GoForward does the same with the stacks swapped.
void ViewSet::Step(std::vector<ViewEntry>& from, std::vector<ViewEntry>& to)
{
    if (from.empty())
        return;
    to.push_back(Current());
    const ViewEntry target = from.back();
    SetView(target.zoom, target.x, target.y, false);
    // Set after SetView, which empties previous_ when the zoom is positive.
    previous_ = to.back();
    from.pop_back();
}

void ViewSet::GoBack() { Step(back_, forward_); }

void ViewSet::GoForward() { Step(forward_, back_); }

void ViewSet::ClearHistory()
{
    back_.clear();
    forward_.clear();
}

bool ViewSet::AddBookmark(const ViewSetMember* view)
{
    const auto free = std::find_if(bookmarks_.begin(), bookmarks_.end(), [](const ViewEntry& e) { return e.IsEmpty(); });
    if (free == bookmarks_.end())
        return false;
    const int index = static_cast<int>(free - bookmarks_.begin());
    for (ViewSetMember* member : views_)
        member->AddBookmarkButton(index);
    // Adds what SetView and PreviewBookmark subtract: centre 400, shift 10 and zoom 2 store 420,
    // and the same view shows it again at 420 - 20 = 400.
    const double sx = view != nullptr ? view->GetShiftX() : 0.0;
    const double sy = view != nullptr ? view->GetShiftY() : 0.0;
    *free = {centreX_ + static_cast<int>(sx * zoom_), centreY_ + static_cast<int>(sy * zoom_), zoom_};
    return true;
}

void ViewSet::SetBookmark(int index, const ViewEntry& entry)
{
    if (index < 0 || index >= kBookmarkCount)
        return;
    if (entry.IsEmpty()) {
        if (IsBookmarkInUse(index))
            DeleteBookmark(index);
        return;
    }
    // Written as a negated range test so that a NaN zoom, for which comparisons are false, is
    // refused too.
    if (!(entry.zoom >= kMinimumZoom && entry.zoom <= kMaximumZoom))
        return;
    if (!IsBookmarkInUse(index)) {
        for (ViewSetMember* member : views_)
            member->AddBookmarkButton(index);
    }
    bookmarks_[static_cast<std::size_t>(index)] = entry;
}

void ViewSet::DeleteBookmark(int index)
{
    if (index < 0) {
        for (int i = 0; i < kBookmarkCount; ++i) {
            if (IsBookmarkInUse(i))
                DeleteBookmark(i);
        }
        return;
    }
    if (index >= kBookmarkCount)
        return;
    for (ViewSetMember* member : views_)
        member->DeleteBookmarkButton(index);
    bookmarks_[static_cast<std::size_t>(index)] = {};
}

bool ViewSet::IsBookmarkInUse(int index) const
{
    return index >= 0 && index < kBookmarkCount && !bookmarks_[static_cast<std::size_t>(index)].IsEmpty();
}

void ViewSet::GoToBookmark(int index)
{
    if (!IsBookmarkInUse(index))
        return;
    const ViewEntry& mark = bookmarks_[static_cast<std::size_t>(index)];
    SetView(mark.zoom, mark.x, mark.y, false);
}

void ViewSet::PreviewBookmark(int index)
{
    if (!IsBookmarkInUse(index)) {
        for (ViewSetMember* member : views_)
            member->DrawViewFrame(-1.0, 0, 0);
        return;
    }
    const ViewEntry& mark = bookmarks_[static_cast<std::size_t>(index)];
    const auto z = static_cast<float>(mark.zoom);
    for (ViewSetMember* member : views_) {
        member->DrawViewFrame(mark.zoom, static_cast<int>(static_cast<float>(mark.x) - z * member->GetShiftX()),
                              static_cast<int>(static_cast<float>(mark.y) - z * member->GetShiftY()));
    }
}

void ViewSet::ToggleBars(bool toolbars, bool scrollbars)
{
    if (toolbars)
        toolbarsShown_ = !toolbarsShown_;
    if (scrollbars)
        scrollbarsShown_ = !scrollbarsShown_;
    for (auto it = views_.rbegin(); it != views_.rend(); ++it)
        (*it)->ShowBars(toolbarsShown_, scrollbarsShown_);
    SetView(zoom_, centreX_, centreY_, false);
}

void ViewSet::ToggleMagnifier()
{
    magnifier_ = !magnifier_;
    for (auto it = views_.rbegin(); it != views_.rend(); ++it)
        (*it)->SetMagnifier(magnifier_);
}

bool ViewSet::IsCrossHairWanted() const
{
    return checkState_(view_commands::kShowCrossHair) || checkState_(view_commands::kEditReferenceMarker);
}

void ViewSet::ShowCrossHairAt(int x, int y)
{
    if (!IsCrossHairWanted())
        return;
    for (ViewSetMember* member : views_)
        member->MoveCrossHair(x, y);
}

void ViewSet::UseInitialSpotZoom()
{
    if (!firstSpotCentring_)
        return;
    firstSpotCentring_ = false;
    // Stores the zoom without telling the views; a later call that passes zoom_ on, such as
    // Update, shows it.
    zoom_ = 1.5;
}
