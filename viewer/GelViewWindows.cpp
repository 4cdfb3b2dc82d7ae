#include "viewer/GelViewWindows.h"

#include "viewer/CalibrationEditorDialog.h"
#include "viewer/CalibrationEditorHost.h"
#include "viewer/DisplayRangeTarget.h"
#include "viewer/GelView.h"
#include "viewer/GelViewHost.h"
#include "viewer/GelViewSet.h"
#include "viewer/HistogramDialog.h"
#include "viewer/HistogramPanel.h"
#include "viewer/ImageCanvas.h"
#include "viewer/View3DHost.h"
#include "viewer/View3DWindow.h"

#include "core/gel/Gel.h"

#include <algorithm>

#include <wx/weakref.h>

namespace {

// A gel view and its set as its 3-D window sees them.
class GelView3DHost : public View3DHost {
public:
    explicit GelView3DHost(GelView& view) : view_(view) {}

    float GetExaggeration() override { return view_.GetGelViewSet().GetExaggeration(); }
    // The set gives every member its view again, and with it every 3-D
    // window its region at the new height.
    void ScaleExaggeration(float factor) override { view_.GetGelViewSet().ScaleExaggeration(factor); }
    ViewSet& GetViewSet() override { return view_.GetGelViewSet(); }
    void Set3DRotation(double x, double y, double z, double w) override;
    int GetSpotIdMode() override { return view_.GetGelViewSet().GetSpotIdMode(); }
    bool MayAnimate3D() override { return view_.GetGelViewSet().GetLast3DClickPlain(); }
    bool IsChecked(int id) override { return view_.GetGelViewSet().IsChecked(id); }
    bool IsPointerTracking() override { return view_.GetGelViewSet().IsPointerTracking(); }
    wxPoint ClientToImage(const wxPoint& client) override
    {
        return view_.GetCanvas().ClientToImage(client.x, client.y);
    }
    void ShowStatus(wxMouseEvent& event) override { view_.ShowStatus(event); }
    GelViewHost* GetGelViewHost() override { return view_.GetHost(); }

private:
    GelView& view_;
};

// Holds the host so that it is built before the window that refers to it
// and outlives it.
struct GelView3DHostHolder {
    explicit GelView3DHostHolder(GelView& view) : host(view) {}
    GelView3DHost host;
};

// The 3-D window of one gel view: a child of the view, shown in its
// canvas's place while open; it lives from one raise to the flattening.
class GelView3DWindow : private GelView3DHostHolder, public View3DWindow {
public:
    explicit GelView3DWindow(GelView& view) : GelView3DHostHolder(view), View3DWindow(&view, host) {}
};

// The view's 3-D window while it is shown in the canvas's place.
GelView3DWindow* Shown3DWindow(GelView& view) { return dynamic_cast<GelView3DWindow*>(view.GetAlternativeWindow()); }

// Gives the window the image region that the view's (hidden) canvas covers.
void Sync3DRegion(GelView& view, View3DWindow& window)
{
    Gel* gel = view.GetGel();
    if (gel == nullptr) {
        window.SetRegion(nullptr, 0, 0, 0, 0);
        return;
    }
    const ImageCanvas& canvas = view.GetCanvas();
    const wxSize size = canvas.GetClientSize();
    const wxPoint first = canvas.ClientToImage(0, 0);
    const wxPoint last = canvas.ClientToImage(size.x, size.y);
    const int x = std::max(first.x, 0);
    const int y = std::max(first.y, 0);
    window.SetRegion(gel, x, y, std::max(last.x - x, 0), std::max(last.y - y, 0));
}

void GelView3DHost::Set3DRotation(double x, double y, double z, double w)
{
    for (GelView* view : view_.GetGelViewSet().GetGelViews()) {
        if (GelView3DWindow* window = Shown3DWindow(*view))
            window->SetRotation(x, y, z, w);
    }
}

bool Toggle3DView(GelView& view)
{
    if (GelView3DWindow* shown = Shown3DWindow(view)) {
        if (!shown->IsLowering()) {
            shown->StartClosing();
            return false;
        }
        // Opened again while it flattens: a new window raises in its place.
        view.ShowCanvas();
        shown->Destroy();
    }
    wxString reason;
    if (!View3DWindow::IsOpenGlAvailable(&reason)) {
        if (view.GetHost() != nullptr)
            view.GetHost()->SetStatusText("No 3D view: " + reason);
        return false;
    }
    auto* window = new GelView3DWindow(view);
    view.ShowAlternativeWindow(window);
    window->CreateCanvas();
    Sync3DRegion(view, *window);
    if (GelViewHost* host = view.GetHost())
        host->ShowExaggeration();
    return true;
}

// The gel view set as the histogram dialog changes it.
class GelViewRangeTarget : public DisplayRangeTarget {
public:
    explicit GelViewRangeTarget(GelViewSet& set) : set_(set) {}

    void SetDisplayRange(int colourMode, int minimum, int maximum, Gel* gel) override
    {
        set_.SetDisplayRange(colourMode, minimum, maximum, gel);
    }
    bool IsSynchronizeColours() const override { return set_.IsChecked(gel_view_checks::kSynchronizeColours); }
    void SetSynchronizeColours(bool on) override { set_.SetSynchronizeColours(on); }

private:
    GelViewSet& set_;
};

struct GelViewRangeTargetHolder {
    explicit GelViewRangeTargetHolder(GelViewSet& set) : target(set) {}
    GelViewRangeTarget target;
};

// The histogram dialog of one gel view: a child of the view, so it goes
// with it.
class GelViewHistogramDialog : private GelViewRangeTargetHolder, public HistogramDialog {
public:
    GelViewHistogramDialog(GelView& view, Gel& gel)
        : GelViewRangeTargetHolder(view.GetGelViewSet()),
          HistogramDialog(&view, gel.GetHistogram(), gel, target)
    {
    }
};

GelViewHistogramDialog* FindHistogramDialog(GelView& view)
{
    for (wxWindow* child : view.GetChildren()) {
        if (auto* dialog = dynamic_cast<GelViewHistogramDialog*>(child))
            return dialog;
    }
    return nullptr;
}

void ShowHistogram(GelView& view)
{
    Gel* gel = view.GetGel();
    if (gel == nullptr)
        return;
    GelViewHistogramDialog* dialog = FindHistogramDialog(view);
    if (dialog != nullptr && &dialog->GetGel() != gel) {
        // The view shows another gel now.
        dialog->Destroy();
        dialog = nullptr;
    }
    if (dialog == nullptr)
        dialog = new GelViewHistogramDialog(view, *gel);
    // Hiding disables the dialog; shown again it takes input again.
    dialog->Resync();
    dialog->Enable();
    dialog->Show();
    dialog->Raise();
}

void RefreshHistogram(GelView& view)
{
    GelViewHistogramDialog* dialog = FindHistogramDialog(view);
    if (dialog != nullptr && dialog->IsShown())
        dialog->Resync();
}

// A Shift click while the dialog is shown: the raw grey value under the
// pointer becomes the histogram's user selection.
void MarkHistogram(GelView& view, int x, int y)
{
    GelViewHistogramDialog* dialog = FindHistogramDialog(view);
    if (dialog == nullptr || !dialog->IsShown() || &dialog->GetGel() != view.GetGel())
        return;
    Gel& gel = dialog->GetGel();
    GelImageLock lock(gel);
    const Image16& image = gel.RawImage();
    if (!lock.Ok() || x < 0 || y < 0 || x >= image.width || y >= image.height)
        return;
    dialog->GetHistogram().SetUserSelection(*image.PixelAt(y, x));
    dialog->GetPanel()->Refresh();
}

// The gel view the calibration editor was last opened from; it reads as
// none once that view is gone.
class GelViewCalibrationHost : public CalibrationEditorHost {
public:
    void SetView(GelView* view) { view_ = view; }

    Gel* GetCalibrationGel() override { return view_ ? view_->GetGel() : nullptr; }
    ViewSet* GetCalibrationViewSet() override { return view_ ? &view_->GetViewSet() : nullptr; }
    void RepaintCalibratedView() override
    {
        if (view_)
            view_->GetGelViewSet().RedrawGel(view_->GetGel());
    }
    void CheckShowPoints() override
    {
        if (view_)
            view_->GetGelViewSet().SetChecked(gel_view_checks::kShowCalibrationPoints, true);
    }
    void OnCalibrationEditorClosed() override { view_ = nullptr; }

private:
    wxWeakRef<GelView> view_;
};

void EditCalibration(GelView& view, bool addPoint, float x, float y, float intensity)
{
    static GelViewCalibrationHost host;
    Gel* gel = view.GetGel();
    if (gel == nullptr)
        return;
    // An editor of another gel stores through the view it came from before
    // the host turns to this one.
    CalibrationEditorDialog* open = CalibrationEditorDialog::Current();
    if (open != nullptr && &open->GetCalibration() != &gel->Info().GetCalibration())
        CalibrationEditorDialog::CloseEditor();
    host.SetView(&view);
    CalibrationEditorDialog::Open(host, wxGetTopLevelParent(&view), x, y, intensity, addPoint);
}

}  // namespace

void InstallGelViewWindows()
{
    GelViewWindowHooks& hooks = GetGelViewWindowHooks();
    hooks.toggle3DView = Toggle3DView;
    hooks.sync3DRegion = [](GelView& view) {
        if (GelView3DWindow* window = Shown3DWindow(view))
            Sync3DRegion(view, *window);
    };
    hooks.invalidate3D = [](GelView& view) {
        if (GelView3DWindow* window = Shown3DWindow(view))
            window->Invalidate();
    };
    hooks.showHistogram = ShowHistogram;
    hooks.refreshHistogram = RefreshHistogram;
    hooks.markHistogram = MarkHistogram;
    hooks.editCalibration = EditCalibration;
}
