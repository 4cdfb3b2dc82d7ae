#pragma once

#include "viewer/ViewPanel.h"
#include "viewer/ViewSet.h"
#include "viewer/ViewSetMember.h"

#include <functional>
#include <vector>

#include <wx/accel.h>
#include <wx/colour.h>
#include <wx/string.h>

class GelViewHost;
class ImageCanvas;
class OffscreenBitmap;
class OverviewWindow;
class RasterSource;
class SpotChangeListener;
class Gel;
class ZoomToolbar;
class wxBoxSizer;
class wxDC;
class wxKeyEvent;
class wxMemoryDC;
class wxMenu;
class wxMouseEvent;

// ImageView: the zoomable, scrollable picture panel of the program. It shows
// one RasterSource in an ImageCanvas, optionally with a ZoomToolbar above it
// and an OverviewWindow in its top-right corner, and belongs to a ViewSet
// whose members always show the same zoom and centre (its own embedded set
// when none is given). Subclasses (gel views, pair-match panes) customise it
// through the virtual hooks below.
//
// Commands: 200-207, 209-217 and cmd::kRemoveFromView (view_commands),
// received from the toolbar, the accelerators or the context menu;
// cmd::kExportImageToClipboard (copy to the clipboard),
// cmd::kExportImageToFile (save as TIFF) and cmd::kPrint (poster printing)
// that the main window sends to the selected view (ImageExport.h,
// PosterPrintJob.h).
class ImageView : public ViewPanel, public ViewSetMember {
public:
    // Most zoom toolbars that exist at one time; further views show none.
    static constexpr int kMaximumToolbars = 100;

    ImageView(wxWindow* parent, wxWindowID id, ViewSet* viewSet = nullptr, GelViewHost* host = nullptr,
              RasterSource* source = nullptr, const wxPoint& position = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxNO_BORDER);
    ~ImageView() override;

    ImageCanvas& GetCanvas() { return *canvas_; }
    ViewSet& GetViewSet() { return *viewSet_; }
    GelViewHost* GetHost() const { return host_; }
    ZoomToolbar* GetToolbar() const { return toolbar_; }
    OverviewWindow* GetOverview() const { return overview_; }
    wxWindow* GetAlternativeWindow() const { return alternative_; }

    // Creates or removes the toolbar and passes the scrollbar switch on.
    void ShowToolbar(bool toolbar, bool scrollbars);
    void ToggleOverview();
    void SetBarColour(const wxColour& colour);
    const wxColour& GetBarColour() const { return barColour_; }
    void SetTitle(const wxString& title);
    const wxString& GetTitle() const { return title_; }
    // The image the canvas shows: for a gel view the gel's own image or a
    // warped image of a pair match on the gel's geometry. Setting it keeps
    // zoom and place, and the view redraws.
    void SetDisplayedImage(RasterSource* image);
    RasterSource* GetDisplayedImage() const;
    // Puts `window` in the canvas's place (the 3-D view of a gel view);
    // ShowCanvas puts the canvas back.
    void ShowAlternativeWindow(wxWindow* window);
    void ShowCanvas();
    void ShowContextMenu(wxMouseEvent& event);
    // Shows `menu` at the canvas point through the menu presenter.
    void PresentMenu(wxMenu& menu, const wxPoint& at);
    // A subclass clears this to swallow exactly one context menu.
    void SetContextMenuAllowed(bool allowed) { contextMenuAllowed_ = allowed; }
    void SetInputBlocked(bool blocked) { inputBlocked_ = blocked; }
    bool IsInputBlocked() const { return inputBlocked_; }
    int GetPrintTextSize() const { return printTextSize_; }
    void SetPrintTextSize(int size) { printTextSize_ = size; }

    // Hooks, with what the image view itself does.
    void Redraw() override;                                 // canvas, toolbar, overview
    virtual void BeginPrinting(wxMemoryDC& memory, wxDC& printer);  // nothing
    virtual void EndPrinting();                             // nothing
    virtual void ShowStatus(wxMouseEvent& event);           // tells the host
    virtual Gel* GetGel();                                  // null
    virtual void SetActive(bool active);                    // nothing
    void Sync3DRegion() override {}
    // Overlays over the picture: an image point (px, py) belongs at
    // (px * zoom - originX, py * zoom - originY); width and height are the
    // size of the area drawn.
    virtual void PaintOverlays(wxDC& dc, int originX, int originY, double zoom, int width, int height);
    // Called before the canvas's own handling; false ends the event.
    virtual bool OnMouse(wxMouseEvent& event);
    virtual bool OnKey(wxKeyEvent& event);
    // Appends the view's commands to `menu` (when given) and its accelerators
    // to `accelerators` (when given).
    virtual void BuildPopupMenu(wxMenu* menu, std::vector<wxAcceleratorEntry>* accelerators, int flags);
    virtual void AddToolbarTools();
    // The canvas moved its cross hair to the client point (x, y); (-1, -1)
    // when hidden.
    virtual void CrossHairMoved(int x, int y);
    // Temporary marks of the subclass (bands, lines, a dragged label) drawn
    // over the canvas's kept picture after each repaint; nothing here.
    virtual void DrawMarks(wxDC& dc);
    // Full resolution: the visible part 1:1 with overlays (file export);
    // else the last painted picture as shown (clipboard).
    virtual void RenderSnapshot(OffscreenBitmap& bitmap, bool fullResolution);
    virtual void RefreshHistogram();
    virtual void SetChangeListener(SpotChangeListener* listener);

    // ViewSetMember.
    void ApplyView(double zoom, int x, int y) override;
    float GetShiftX() const override;
    float GetShiftY() const override;
    void ShowBars(bool toolbar, bool scrollbars) override { ShowToolbar(toolbar, scrollbars); }
    void AddBookmarkButton(int index) override;
    void DeleteBookmarkButton(int index) override;
    void DrawViewFrame(double zoom, int x, int y) override;
    void MoveCrossHair(int x, int y) override;
    void SetMagnifier(bool on) override;
    void DestroyView() override { Destroy(); }
    ImageView* AsImageView() override { return this; }

    // Sets the check state of the toolbar's magnifier tool (206).
    void SetMagnifierTool(bool on);
    // The navigation command (200-217) of a key, 0 when it has none.
    int FindNavigationCommand(const wxKeyEvent& event) const;
    // The accelerators that every image view installs: Backspace 200,
    // Space 201, keypad + 202, keypad - 203, Home 204, f 205, arrows 214-217
    // (100 pixels), Shift+arrows 210-213 (10 pixels).
    static const std::vector<wxAcceleratorEntry>& NavigationAccelerators();

    // Shows a context menu; tests replace it to see the menu without a
    // modal popup. Returns the previous presenter.
    using MenuPresenter = std::function<void(wxWindow& window, wxMenu& menu, const wxPoint& at)>;
    static MenuPresenter SetMenuPresenter(MenuPresenter presenter);

private:
    void OnCommand(wxCommandEvent& event);
    void Exchange(wxWindow* show, wxWindow* hide);

    ImageCanvas* canvas_ = nullptr;
    OverviewWindow* overview_ = nullptr;
    wxWindow* alternative_ = nullptr;
    ViewSet embeddedSet_;
    ViewSet* viewSet_ = nullptr;
    wxBoxSizer* sizer_ = nullptr;
    wxColour barColour_{220, 220, 220};
    wxString title_;
    GelViewHost* host_ = nullptr;
    ZoomToolbar* toolbar_ = nullptr;
    bool contextMenuAllowed_ = true;
    int printTextSize_ = 0;
    bool inputBlocked_ = false;
};
