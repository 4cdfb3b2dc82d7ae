// The Edit menu.
#include "tests/program/CommandRowHelpers.h"

#include "app/CommandIds.h"
#include "core/multimatch/GelComparison.h"
#include "core/multimatch/MultiMatch.h"
#include "metadata/MetadataPanelDialog.h"
#include "results/FindSpotDialog.h"
#include "viewer/GelView.h"
#include "workspace/ExperimentFrame.h"

#include <wx/menu.h>

namespace {

using namespace programtest;

GelComparison* Selection(EffectContext& context)
{
    ExperimentFrame* window = context.program.Window();
    MultiMatch* match = window != nullptr ? window->GetActiveMatch() : nullptr;
    return match != nullptr ? &match->Comparison() : nullptr;
}

// The check item toggles, and the views of the zoom view see the new state.
std::function<void(EffectContext&, const std::function<void()>&)> TogglesCheck(int id)
{
    return [id](EffectContext& context, const std::function<void()>& send) {
        const bool before = context.program.MenuItem(id).checked;
        send();
        EXPECT_NE(context.program.MenuItem(id).checked, before) << "the check did not change";
    };
}

}  // namespace

TQ_COMMAND_ROWS(EditMenu)
{
    using namespace programtest;
    using namespace programtest::rows;
    const States writableViews = S::Step101 | S::Step103 | S::Step103Selection | S::Step111;
    return {
        Submenu(12414, "Image", kWritable),
        Menu(12415, "Image > Invert", kWritable).EffectIn(S::Step101).Writes("INVERT_IMAGES").Destructive(),
        Menu(12416, "Image > Rotate...", kWritable).Opens("Rotate"),
        // The gels have spots from the batch, which a flip would leave behind.
        Menu(12417, "Image > Flip Horizontally", kWritable)
            .EffectIn(S::Step101)
            .Opens("Please delete spots before transforming the image", wxID_OK),
        Menu(12418, "Image > Flip Vertically", kWritable)
            .EffectIn(S::Step101)
            .Opens("Please delete spots before transforming the image", wxID_OK),
        Menu(12454, "Image Loading Wizard...", kWindow).Opens("Image Loading"),
        Menu(12355, "Delete Gel Images", S::Step101)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                const int before = context.program.Operations("REMOVE_GELS");
                std::string asked;
                testgui::AnswerNextModal(wxID_YES, &asked);
                send();
                EXPECT_NE(asked.find("Are you sure you want to delete selected gels?"), std::string::npos) << asked;
                EXPECT_EQ(context.program.Operations("REMOVE_GELS"), before + 1);
            })
            .Destructive(),
        Submenu(12428, "MFA", kNone).Note("MFA experiments only; the batch experiment is a standard one"),
        Menu(12357, "MFA > New MFA Group Set", kNone).Note("in the MFA submenu"),
        Menu(12359, "MFA > Link MFA Gels", kNone).Note("in the MFA submenu"),
        Menu(12361, "MFA > Unlink Images", kNone).Note("in the MFA submenu"),
        Menu(12360, "MFA > Mark as Pooled Standard", kNone).Note("in the MFA submenu"),
        Submenu(12419, "Crop Polygon", kWritable),
        Menu(12365, "Crop Polygon > Create", S::Step101 | S::Step103 | S::Step103Selection)
            .Does(CreatesCropPolygon)
            .Destructive(),
        Menu(12368, "Crop Polygon > Delete", S::Step101 | S::Step103 | S::Step103Selection)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                ASSERT_TRUE(context.program.ChooseMenuItem(12365));
                GelView* view = context.program.ShownGelView();
                ASSERT_NE(view, nullptr);
                context.program.DrawPolygon(*view);
                const int before = context.program.Operations("DELETE_CROP_POLYGON");
                send();
                EXPECT_EQ(context.program.Operations("DELETE_CROP_POLYGON"), before + 1);
            })
            .Destructive(),
        Menu(12420, "Crop Polygon > Copy", kNone).Note("no gel of the batch experiment has a crop polygon"),
        Menu(12366, "Crop Polygon > Paste", kNone).Note("nothing was copied"),
        Menu(12436, "Edit Puzzle Info...", kWritable).Opens("Puzzle info"),
        Submenu(12421, "Calibration", kWritable),
        Menu(12422, "Calibration > Edit Points", writableViews).Does(OpensCalibrationEditor),
        Menu(12424, "Calibration > Remove All Points", writableViews)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                const int before = context.program.Count("SELECT COUNT(*) FROM tqt_object_info");
                send();
                EXPECT_NE(context.program.Count("SELECT COUNT(*) FROM tqt_object_info"), before)
                    << "no calibration was stored";
            }),
        Menu(12425, "Calibration > Show Points", kWritable).Does(TogglesCheck(12425)),
        Menu(12426, "Calibration > Copy Points", kNone).Note("no gel of the batch experiment is calibrated"),
        Menu(12427, "Calibration > Paste Points", kNone).Note("nothing was copied"),
        Menu(1985, "Edit Reference Marker", kWindow).Does(TogglesCheck(1985)),
        Menu(1980, "Find Spot...", kOneView | S::PairMatch).Does(ShowsWindow<FindSpotDialog>()),
        Key(1980, "Ctrl+F", "Find Spot... by its key", kOneView | S::PairMatch).Does(ShowsWindow<FindSpotDialog>()),
        Menu(1981, "Select All Spots", kWindow)
            .EffectIn(S::Step103)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                send();
                GelComparison* selection = Selection(context);
                ASSERT_NE(selection, nullptr);
                EXPECT_TRUE(selection->HasSelection());
            }),
        Menu(1982, "Deselect All Spots", kWindow)
            .EffectIn(S::Step103Selection)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                send();
                GelComparison* selection = Selection(context);
                ASSERT_NE(selection, nullptr);
                EXPECT_FALSE(selection->HasSelection());
            }),
        Menu(1983, "Invert Spot Selection", kWindow)
            .EffectIn(S::Step103)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                send();
                GelComparison* selection = Selection(context);
                ASSERT_NE(selection, nullptr);
                EXPECT_TRUE(selection->HasSelection());
            }),
        Menu(12430, "Deactivate Selected Spots", S::Step103Selection)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                const int before = context.program.Operations("DEACTIVATE_SPOTS");
                testgui::AnswerNextModal(wxID_YES);
                send();
                EXPECT_EQ(context.program.Operations("DEACTIVATE_SPOTS"), before + 1);
            })
            .Destructive(),
        Menu(12429, "Reactivate Selected Spots", S::Step103Selection)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // Deactivated first, so that there is something to bring
                // back; inactive spots can be selected once they show.
                testgui::AnswerNextModal(wxID_YES);
                ASSERT_TRUE(context.program.ChooseMenuItem(12430));
                if (context.program.MenuItem(1961).checked) {
                    ASSERT_TRUE(context.program.ChooseMenuItem(1961));
                }
                ASSERT_TRUE(context.program.ChooseMenuItem(1981));
                const int before = context.program.Operations("ACTIVATE_SPOTS");
                testgui::AnswerNextModal(wxID_YES);
                send();
                EXPECT_EQ(context.program.Operations("ACTIVATE_SPOTS"), before + 1);
            })
            .Destructive(),
        Menu(12443, "Metadata...", kWritable).Does(ShowsWindow<MetadataPanelDialog>()),
    };
}
