/*
 * Joins a canvas, an optional zoom toolbar and an optional overview window in one panel and
 * connects them to a view set. Commands from menus, keys and tools arrive in OnCommand, which
 * passes them to the canvas, the view set, the parent or the export and print functions. In the
 * other direction, calls such as ApplyView and MoveCrossHair are handed on to the canvas. Toolbar
 * and overview come and go while the view lives, so their pointers are tested before use.
 * RenderSnapshot supplies the picture for saving and copying, and several hooks have empty or
 * neutral bodies here.
 */
#include "viewer/ImageView.h"

#include "gui/WindowHelpers.h"
#include "viewer/GelViewHost.h"
#include "viewer/ImageExport.h"
#include "viewer/ImageCanvas.h"
#include "viewer/OffscreenBitmap.h"
#include "viewer/OverviewWindow.h"
#include "viewer/PosterPrintJob.h"
#include "viewer/ScratchBitmaps.h"
#include "viewer/ViewCommands.h"
#include "viewer/ZoomToolbar.h"

#include "core/image/RasterSource.h"

#include <algorithm>
#include <cmath>

#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

namespace {

// Holds the one function that shows the menus of all image views, made on first use. It is
// returned by reference so that SetMenuPresenter can replace it.
ImageView::MenuPresenter& Presenter()
{
    static ImageView::MenuPresenter presenter = [](wxWindow& window, wxMenu& menu, const wxPoint& at) {
        PopupMenuAt(window, menu, at);
    };
    return presenter;
}

// Labels of the navigation commands in the context menu.
struct NavigationItem {
    int id;
    const char* label;
};
// wxWidgets reads the text after the tab as the item's shortcut. It has to name the same keys as
// NavigationAccelerators, so change both together.
constexpr NavigationItem kNavigationItems[] = {
    {view_commands::kPreviousView, "Previous view\tBack"},
    {view_commands::kNextView, "Next view\tSpace"},
    {view_commands::kZoomIn, "Zoom in\tNum +"},
    {view_commands::kZoomOut, "Zoom out\tNum -"},
    {view_commands::kOriginalSize, "Original size\tHome"},
    {view_commands::kFitToWindow, "Fit to window\tF"},
};

}  // namespace

// viewSet_ is never null, because a view made without a set falls back on its own embeddedSet_;
// the methods below use it untested. A set passed in must outlive the view, whose destructor still
// calls RemoveView on it.
ImageView::ImageView(wxWindow* parent, wxWindowID id, ViewSet* viewSet, GelViewHost* host, RasterSource* source,
                     const wxPoint& position, const wxSize& size, long style)
    : ViewPanel(parent, id, position, size, style), viewSet_(viewSet != nullptr ? viewSet : &embeddedSet_),
      host_(host)
{
    SetMinSize(size);
    canvas_ = new ImageCanvas(*this, *viewSet_);
    sizer_ = new wxBoxSizer(wxVERTICAL);
    sizer_->Add(canvas_, 1, wxEXPAND);
    SetSizer(sizer_);

    // One accelerator table for all image views, made by the first.
    static const wxAcceleratorTable table = [] {
        const auto& entries = NavigationAccelerators();
        return wxAcceleratorTable(static_cast<int>(entries.size()), entries.data());
    }();
    SetAcceleratorTable(table);

    Bind(wxEVT_MENU, &ImageView::OnCommand, this);
    Bind(wxEVT_TOOL, &ImageView::OnCommand, this);

    // Canvas and sizer exist by now, so whatever the set asks of the view in these calls meets a
    // built one. The source comes after the view has joined.
    viewSet_->AddView(*this);
    viewSet_->Update(false);
    if (source != nullptr)
        canvas_->SetSource(source);
}

ImageView::~ImageView()
{
    // The set must let go of the view before its parts are destroyed.
    viewSet_->RemoveView(*this);
    // The children go first, while the view they call back is whole.
    DestroyChildren();
    // Cleared so that a late call finds no window instead of a deleted one.
    canvas_ = nullptr;
    toolbar_ = nullptr;
    overview_ = nullptr;
}

// Built once, on the first call, and used by the accelerator table, FindNavigationCommand and
// BuildPopupMenu, so a key added here reaches all three. Plain arrow keys scroll by 100 pixels,
// with Shift by 10.
const std::vector<wxAcceleratorEntry>& ImageView::NavigationAccelerators()
{
    static const std::vector<wxAcceleratorEntry> entries = [] {
        std::vector<wxAcceleratorEntry> list;
        // The base hook's list, without a view.
        list.emplace_back(wxACCEL_NORMAL, WXK_BACK, view_commands::kPreviousView);
        list.emplace_back(wxACCEL_NORMAL, WXK_SPACE, view_commands::kNextView);
        list.emplace_back(wxACCEL_NORMAL, WXK_NUMPAD_ADD, view_commands::kZoomIn);
        list.emplace_back(wxACCEL_NORMAL, WXK_NUMPAD_SUBTRACT, view_commands::kZoomOut);
        list.emplace_back(wxACCEL_NORMAL, WXK_HOME, view_commands::kOriginalSize);
        list.emplace_back(wxACCEL_NORMAL, 'F', view_commands::kFitToWindow);
        list.emplace_back(wxACCEL_NORMAL, WXK_UP, view_commands::kScrollUp100);
        list.emplace_back(wxACCEL_NORMAL, WXK_DOWN, view_commands::kScrollDown100);
        list.emplace_back(wxACCEL_NORMAL, WXK_LEFT, view_commands::kScrollLeft100);
        list.emplace_back(wxACCEL_NORMAL, WXK_RIGHT, view_commands::kScrollRight100);
        list.emplace_back(wxACCEL_SHIFT, WXK_UP, view_commands::kScrollUp10);
        list.emplace_back(wxACCEL_SHIFT, WXK_DOWN, view_commands::kScrollDown10);
        list.emplace_back(wxACCEL_SHIFT, WXK_LEFT, view_commands::kScrollLeft10);
        list.emplace_back(wxACCEL_SHIFT, WXK_RIGHT, view_commands::kScrollRight10);
        return list;
    }();
    return entries;
}

// Looks a key event up in the accelerator list and returns its command, or 0 when nothing fits.
// Key and flags must both match: Left gives kScrollLeft100, Shift+Left gives kScrollLeft10, and
// Shift+Home gives 0.
int ImageView::FindNavigationCommand(const wxKeyEvent& event) const
{
    int key = event.GetKeyCode();
    if (key == 'f')
        key = 'F';
    const int flags = event.ShiftDown() ? wxACCEL_SHIFT : wxACCEL_NORMAL;
    // The flags above carry only Shift. Without this test Ctrl+F would pass for a plain F and fit
    // the picture to the window.
    if (event.ControlDown() || event.AltDown())
        return 0;
    for (const wxAcceleratorEntry& entry : NavigationAccelerators()) {
        if (entry.GetKeyCode() == key && entry.GetFlags() == flags)
            return entry.GetCommand();
    }
    return 0;
}

// The change applies to all image views at once. The former presenter is returned so that the
// caller can put it back.
ImageView::MenuPresenter ImageView::SetMenuPresenter(MenuPresenter presenter)
{
    MenuPresenter previous = Presenter();
    Presenter() = std::move(presenter);
    return previous;
}

// Brings the bars to the wanted state; a toolbar already in that state is left alone. When
// kMaximumToolbars exist, the request for another is passed over and toolbar_ stays null.
void ImageView::ShowToolbar(bool toolbar, bool scrollbars)
{
    if (!toolbar && toolbar_ != nullptr) {
        // Hidden now, destroyed once this change is handled: the canvas's
        // scroll bars change below and in the view set's new view, and GTK
        // must not meet the bar's freed widgets while it lays them out.
        sizer_->Detach(toolbar_);
        toolbar_->Hide();
        // The weak reference turns null if the bar is gone before the deferred call runs, so it is
        // not destroyed twice.
        CallAfter([bar = wxWeakRef<ZoomToolbar>(toolbar_)] {
            if (bar)
                bar->Destroy();
        });
        toolbar_ = nullptr;
    } else if (toolbar && toolbar_ == nullptr && ZoomToolbar::Count() < kMaximumToolbars) {
        toolbar_ = new ZoomToolbar(*this, *viewSet_);
        // Colour and title are kept in the view, so a bar made later takes up values set while
        // there was none.
        toolbar_->SetBackgroundColour(barColour_);
        toolbar_->SetTitle(title_);
        AddToolbarTools();
        // Index 0 puts the bar above the canvas, and proportion 0 leaves all spare height to the
        // window below it.
        sizer_->Insert(0, toolbar_, 0, wxEXPAND);
    }
    if (canvas_ != nullptr)
        canvas_->ShowScrollbars(scrollbars);
    Layout();
}

void ImageView::ToggleOverview()
{
    // The view is hidden during the change and then gets its former state back, so a hidden view
    // stays hidden.
    const bool shown = IsShown();
    Hide();
    if (overview_ != nullptr) {
        overview_->Destroy();
        overview_ = nullptr;
    } else {
        overview_ = new OverviewWindow(*this);
        overview_->UpdateSize();
        overview_->Raise();
    }
    Show(shown);
    // The tool follows the real state, also when the command did not come from the toolbar.
    if (toolbar_ != nullptr)
        toolbar_->ToggleTool(view_commands::kOverview, overview_ != nullptr);
}

void ImageView::SetBarColour(const wxColour& colour)
{
    barColour_ = colour;
    if (toolbar_ != nullptr) {
        toolbar_->SetBackgroundColour(colour);
        toolbar_->Refresh();
    }
}

void ImageView::SetTitle(const wxString& title)
{
    title_ = title;
    if (toolbar_ != nullptr)
        toolbar_->SetTitle(title);
}

// Swaps the child that fills the view. The outgoing window is hidden and detached from the sizer
// but not destroyed, so it can come back later; the incoming one must not be in the sizer yet.
// Either may be null.
void ImageView::Exchange(wxWindow* show, wxWindow* hide)
{
    const bool shown = IsShown();
    Hide();
    if (hide != nullptr) {
        hide->Hide();
        sizer_->Detach(hide);
    }
    if (show != nullptr) {
        sizer_->Add(show, 1, wxEXPAND);
        show->Show();
    }
    Show(shown);
    Layout();
}

void ImageView::ShowAlternativeWindow(wxWindow* window)
{
    if (window == nullptr || window == alternative_)
        return;
    // A null alternative_ means that the canvas is on show, so the window to hide follows from it.
    wxWindow* previous = alternative_ != nullptr ? alternative_ : canvas_;
    alternative_ = window;
    Exchange(window, previous);
}

void ImageView::ShowCanvas()
{
    if (alternative_ == nullptr)
        return;
    wxWindow* previous = alternative_;
    alternative_ = nullptr;
    Exchange(canvas_, previous);
}

void ImageView::ShowContextMenu(wxMouseEvent& event)
{
    wxMenu menu;
    BuildPopupMenu(&menu, nullptr, -1);
    // A cleared flag suppresses one menu only, as it is set again here. The test follows
    // BuildPopupMenu, so a flag cleared while the menu is built already stops that menu.
    if (!contextMenuAllowed_) {
        contextMenuAllowed_ = true;
        return;
    }
    // The event's position is relative to the window that sent it, so the menu must open on that
    // window.
    auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
    if (window == nullptr)
        window = canvas_;
    if (menu.GetMenuItemCount() > 0)
        Presenter()(*window, menu, event.GetPosition());
}

void ImageView::PresentMenu(wxMenu& menu, const wxPoint& at)
{
    if (canvas_ != nullptr && menu.GetMenuItemCount() > 0)
        Presenter()(*canvas_, menu, at);
}

void ImageView::SetDisplayedImage(RasterSource* image)
{
    if (canvas_ != nullptr)
        canvas_->ReplaceSource(image);
    Redraw();
}

RasterSource* ImageView::GetDisplayedImage() const { return canvas_ != nullptr ? canvas_->GetSource() : nullptr; }

void ImageView::Redraw()
{
    if (canvas_ != nullptr) {
        // This has to precede the repaint, which could otherwise reuse the kept picture and miss
        // changed overlays.
        canvas_->InvalidatePicture();
        canvas_->Refresh(false);
    }
    if (toolbar_ != nullptr)
        toolbar_->Refresh();
    if (overview_ != nullptr) {
        overview_->UpdateSize();
        overview_->Raise();
        overview_->Refresh(false);
    }
}

void ImageView::BeginPrinting(wxMemoryDC&, wxDC&) {}

void ImageView::EndPrinting() {}

void ImageView::ShowStatus(wxMouseEvent& event)
{
    if (host_ != nullptr)
        host_->OnViewClicked(*this, event);
}

Gel* ImageView::GetGel() { return nullptr; }

void ImageView::SetActive(bool) {}

// RenderSnapshot calls this after the source has been drawn, so whatever it paints lies on top of
// the picture.
void ImageView::PaintOverlays(wxDC&, int, int, double, int, int) {}

bool ImageView::OnMouse(wxMouseEvent&) { return true; }

bool ImageView::OnKey(wxKeyEvent&) { return true; }

// Either pointer may be null when only the menu or only the shortcuts are wanted. Both are
// appended to, so what the caller put in stays in front.
void ImageView::BuildPopupMenu(wxMenu* menu, std::vector<wxAcceleratorEntry>* accelerators, int)
{
    // The navigation commands also stand in the menu, so that a plain image
    // view's right click offers something.
    if (menu != nullptr) {
        for (const NavigationItem& item : kNavigationItems)
            menu->Append(item.id, item.label);
    }
    if (accelerators != nullptr) {
        const auto& entries = NavigationAccelerators();
        accelerators->insert(accelerators->end(), entries.begin(), entries.end());
    }
}

void ImageView::AddToolbarTools()
{
    if (toolbar_ == nullptr)
        return;
    // A new bar does not know the canvas's magnifier state, so it is copied here. Realize comes
    // after the tools are set up.
    toolbar_->ToggleTool(view_commands::kMagnifier, canvas_ != nullptr && canvas_->IsMagnifierOn());
    toolbar_->Realize();
}

void ImageView::SetMagnifierTool(bool on)
{
    if (toolbar_ != nullptr)
        toolbar_->ToggleTool(view_commands::kMagnifier, on);
}

void ImageView::CrossHairMoved(int, int) {}

void ImageView::DrawMarks(wxDC&) {}

// Fills the bitmap in one of two ways. At full resolution the visible part is rendered anew from
// the source, one bitmap pixel for each image pixel; otherwise the canvas's own picture is copied
// at screen zoom without its margins. With no source or no positive zoom the bitmap stays as it
// was passed in, so callers should hand over an empty one.
void ImageView::RenderSnapshot(OffscreenBitmap& bitmap, bool fullResolution)
{
    RasterSource* source = canvas_ != nullptr ? canvas_->GetSource() : nullptr;
    const double zoom = viewSet_->GetZoom();
    if (source == nullptr || zoom <= 0)
        return;
    const wxSize client = canvas_->GetClientSize();
    if (fullResolution) {
        const wxPoint start = canvas_->GetViewStart();
        // Dividing by the zoom turns zoomed pixels into image pixels, rounded to the nearest. At
        // zoom 2, a view start of 301 gives 150.5 and so x0 = 151, and a client width of 800 gives
        // w = 400 unless the source is narrower.
        const auto nearest = [](double v) { return static_cast<int>(v + 0.5); };
        const int x0 = nearest(start.x / zoom);
        const int y0 = nearest(start.y / zoom);
        const int w = std::min(nearest(client.x / zoom), source->GetWidth());
        const int h = std::min(nearest(client.y / zoom), source->GetHeight());
        bitmap.Create(w, h);
        if (bitmap.IsEmpty())
            return;
        // Pixels that the source does not draw stay 0.
        bitmap.Fill(0);
        // A source without pixels draws nothing; EndAccess balances it either way.
        static_cast<void>(source->BeginAccess());
        source->RenderScaled(x0, y0, w, h, bitmap.GetPixels(), 0, 0, w, h, bitmap.GetRowLength());
        source->EndAccess();
        {
            // Overlays need a device context, so the pixels go to the wx bitmap first and are
            // fetched back afterwards. The block ends the wxMemoryDC before that, while the bitmap
            // would still be selected into it.
            wxMemoryDC memory(bitmap.SyncToBitmap());
            PaintOverlays(memory, x0, y0, 1.0, w, h);
        }
        bitmap.SyncFromBitmap();
        return;
    }
    // The scratch bitmap is shared and may hold another window's picture or outdated overlays, so
    // the canvas paints afresh, at once, before the copy.
    canvas_->InvalidatePicture();
    canvas_->PaintNow();
    // Margins start at -1 and then count as 0. They lie on both sides: a client width of 800 with
    // mx = 50 leaves 700 columns, read from column 50 on. The second bound below keeps the copy
    // inside the scratch bitmap.
    const int mx = std::max(canvas_->GetMarginX(), 0);
    const int my = std::max(canvas_->GetMarginY(), 0);
    OffscreenBitmap& last = GetScratchBitmap(canvas_, 0, 0, 0);
    const int w = std::min(client.x - 2 * mx, last.GetWidth() - mx);
    const int h = std::min(client.y - 2 * my, last.GetHeight() - my);
    bitmap.Create(w, h);
    if (bitmap.IsEmpty() || last.IsEmpty())
        return;
    // What was drawn through a device context must be brought into the pixel array before At reads
    // it.
    last.SyncFromBitmap();
    for (int y = 0; y < h; ++y)
        std::copy_n(&last.At(mx, my + y), w, &bitmap.At(0, y));
}

void ImageView::RefreshHistogram() {}

void ImageView::SetChangeListener(SpotChangeListener*) {}

void ImageView::ApplyView(double zoom, int x, int y)
{
    if (canvas_ != nullptr)
        canvas_->SetView(zoom, x, y);
}

float ImageView::GetShiftX() const { return canvas_ != nullptr ? canvas_->GetShiftX() : 0.0F; }

float ImageView::GetShiftY() const { return canvas_ != nullptr ? canvas_->GetShiftY() : 0.0F; }

void ImageView::AddBookmarkButton(int index)
{
    if (toolbar_ != nullptr)
        toolbar_->AddBookmarkButton(index);
}

void ImageView::DeleteBookmarkButton(int index)
{
    if (toolbar_ != nullptr)
        toolbar_->DeleteBookmarkButton(index);
}

void ImageView::DrawViewFrame(double zoom, int x, int y)
{
    if (canvas_ != nullptr)
        canvas_->DrawViewFrame(zoom, x, y);
}

void ImageView::MoveCrossHair(int x, int y)
{
    if (canvas_ != nullptr)
        canvas_->MoveCrossHair(x, y);
}

void ImageView::SetMagnifier(bool on)
{
    if (canvas_ != nullptr)
        canvas_->SetMagnifier(on);
}

void ImageView::OnCommand(wxCommandEvent& event)
{
    using namespace view_commands;
    const int id = event.GetId();
    switch (id) {
    case kPreviousView: viewSet_->GoBack(); return;
    case kNextView: viewSet_->GoForward(); return;
    // The factors of zooming in and out are reciprocal, so one step each way leads back: 1.0, 1.5,
    // 1.0.
    case kZoomIn: canvas_->ZoomBy(1.5, -1, -1); return;
    case kZoomOut: canvas_->ZoomBy(2.0 / 3.0, -1, -1); return;
    case kOriginalSize: canvas_->ZoomBy(-1, -1, -1); return;
    case kFitToWindow: canvas_->FitToWindow(); return;
    case kMagnifier: viewSet_->ToggleMagnifier(); return;
    case kOverview: ToggleOverview(); return;
    case kClose:
    case kRemoveFromView: {
        // The parent removes the view; it learns which from the source.
        wxCommandEvent remove(wxEVT_MENU, kRemoveFromView);
        remove.SetEventObject(this);
        // ProcessEvent runs the parent's handler before it returns. The view may have been removed
        // by then, so nothing after this call should touch its members.
        if (GetParent() != nullptr)
            GetParent()->GetEventHandler()->ProcessEvent(remove);
        return;
    }
    case kScrollUp10:
    case kScrollDown10:
    case kScrollLeft10:
    case kScrollRight10: canvas_->ScrollBy(id, 10); return;
    // ScrollBy takes the direction from the kScroll...10 ids, so the larger steps pass the
    // matching one with a distance of 100.
    case kScrollUp100: canvas_->ScrollBy(kScrollUp10, 100); return;
    case kScrollDown100: canvas_->ScrollBy(kScrollDown10, 100); return;
    case kScrollLeft100: canvas_->ScrollBy(kScrollLeft10, 100); return;
    case kScrollRight100: canvas_->ScrollBy(kScrollRight10, 100); return;
    case kCopyToClipboard: CopyViewToClipboard(*this); return;
    case kSaveImage: SaveViewImage(*this); return;
    case kPrint: PrintPoster(*this); return;
    default: break;
    }
    // Commands unknown here travel on to other handlers; the handled ones have returned above.
    event.Skip();
}
