// The popup menu of a gel view (a right click on the view): the superspot's
// metadata, the crop polygon, calibration and manual matching items.
#include "tests/program/CommandRowHelpers.h"

#include "gui/CommandIds.h"
#include "viewer/CalibrationEditorDialog.h"
#include "core/gel/Gel.h"
#include "metadata/MetadataPanelDialog.h"
#include "viewer/GelView.h"
#include "viewer/ImageCanvas.h"

namespace {

using namespace programtest;

// A left click on the first spot of the shown gel view that the pointer
// finds (searched on a grid of the view's canvas).
bool ClickASpot(EffectContext& context)
{
    GelView* view = context.program.ShownGelView();
    if (view == nullptr || view->GetGel() == nullptr)
        return false;
    ImageCanvas& canvas = view->GetCanvas();
    const wxSize size = canvas.GetClientSize();
    for (int y = size.y / 4; y < size.y * 3 / 4; y += 3) {
        for (int x = size.x / 4; x < size.x * 3 / 4; x += 3) {
            const wxPoint image = canvas.ClientToImage(x, y);
            if (view->GetGel()->Spots().FindSpotAt(image.x, image.y, true) == nullptr)
                continue;
            testgui::SendMouse(canvas, wxEVT_MOTION, x, y);
            testgui::SendMouse(canvas, wxEVT_LEFT_DOWN, x, y);
            testgui::SendMouse(canvas, wxEVT_LEFT_UP, x, y);
            context.program.RunIdle();
            return true;
        }
    }
    return false;
}

}  // namespace


TQ_COMMAND_ROWS(GelViewPopup)
{
    using namespace programtest;
    using namespace programtest::rows;
    // The crop polygon's submenu: before the spot editing step.
    const States beforeEditing = S::Step101 | S::Step102 | S::Mfa;
    const States popupShown = kGelViewPopup;
    // A spot selection from the analysis step on (the history view starts
    // without one).
    const States spotSelection = S::Step111 | S::ReadOnly;
    return {
        // Enabled with a spot selection from the analysis step on; it shows
        // the metadata of the one selected superspot.
        Popup(cmd::kSuperSpotMetadata, "Gel view > Metadata...", spotSelection, RightClickShownGelView)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                ASSERT_TRUE(context.program.ChooseMenuItem(cmd::kDeselectAllSpots)) << "Edit > Deselect All Spots";
                ASSERT_TRUE(ClickASpot(context)) << "no spot found to click";
                send();
                context.program.RunIdle();
                MetadataPanelDialog* panel = ShownWindow<MetadataPanelDialog>();
                EXPECT_NE(panel, nullptr) << "no superspot metadata showed";
                if (panel != nullptr)
                    panel->Close(true);
                context.program.RunIdle();
            }),
        Popup(cmd::kCreateCropPolygon, "Gel view > Crop Polygon > Create", beforeEditing, RightClickShownGelView)
            .Does(CreatesCropPolygon)
            .Destructive(),
        Popup(cmd::kDeleteCropPolygon, "Gel view > Crop Polygon > Delete", beforeEditing, RightClickShownGelView)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                ASSERT_TRUE(context.program.ChooseMenuItem(cmd::kCreateCropPolygon));
                context.program.DrawPolygon(*context.program.ShownGelView());
                // While the polygon shows, a right click opens its point
                // menu: the crop lines are hidden first.
                ASSERT_TRUE(context.program.MenuItem(cmd::kShowCropLines).checked);
                ASSERT_TRUE(context.program.ChooseMenuItem(cmd::kShowCropLines));
                const int before = context.program.Operations("DELETE_CROP_POLYGON");
                send();
                EXPECT_EQ(context.program.Operations("DELETE_CROP_POLYGON"), before + 1);
            })
            .Destructive(),
        Popup(cmd::kCopyCropPolygon, "Gel view > Crop Polygon > Copy", beforeEditing, RightClickShownGelView)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // With the polygon shown, its point menu has Copy as well.
                ASSERT_TRUE(context.program.ChooseMenuItem(cmd::kCreateCropPolygon));
                context.program.DrawPolygon(*context.program.ShownGelView());
                EXPECT_FALSE(context.program.MenuItem(cmd::kPasteCropPolygon).enabled)
                    << "the clipboard is filled already";
                send();
                EXPECT_TRUE(context.program.MenuItem(cmd::kPasteCropPolygon).enabled)
                    << "Edit > Crop Polygon > Paste has nothing";
            })
            .Destructive(),
        Popup(cmd::kPasteCropPolygon, "Gel view > Crop Polygon > Paste", beforeEditing, RightClickShownGelView)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                ASSERT_TRUE(context.program.ChooseMenuItem(cmd::kCreateCropPolygon));
                context.program.DrawPolygon(*context.program.ShownGelView());
                ASSERT_TRUE(context.program.ChooseMenuItem(cmd::kCopyCropPolygon)) << "Edit > Crop Polygon > Copy";
                ASSERT_TRUE(context.program.ChooseMenuItem(cmd::kDeleteCropPolygon)) << "Edit > Crop Polygon > Delete";
                const int before = context.program.Operations("PASTE_CROP_POLYGON");
                send();
                EXPECT_EQ(context.program.Operations("PASTE_CROP_POLYGON"), before + 1);
            })
            .Destructive(),
        Popup(cmd::kEditCalibrationPoints, "Gel view > Calibration > Edit Point(s)", popupShown, RightClickShownGelView)
            .Does(OpensCalibrationEditor),
        Popup(cmd::kAddCalibrationPoint, "Gel view > Calibration > Add Point", popupShown, RightClickShownGelView)
            .EffectIn(S::Step111)
            .Does(OpensCalibrationEditor),
        Popup(gel_view_commands::kMatchWithSelected, "Gel view > Manual Matching > Match With Selected", kNone,
              RightClickShownGelView)
            .Note("enabled only while a spot is highlighted under the pointer, which no state has"),
        Popup(gel_view_commands::kUnmatchFromSelected, "Gel view > Manual Matching > Unmatch From Selected", kNone,
              RightClickShownGelView)
            .Note("enabled only while a spot is highlighted under the pointer, which no state has"),
        Popup(gel_view_commands::kConfirmMatches, "Gel view > Manual Matching > Confirm Matches of Selected", kNone,
              RightClickShownGelView)
            .Note("manual matching runs in the matching steps only, where no state stands"),
    };
}
