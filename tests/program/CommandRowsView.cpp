// The View menu. Its check items have no action of their own: the views
// read them when they redraw, so the effect checked is the item's new state
// as the zoom view's view set reads it.
#include "tests/program/CommandRowHelpers.h"

#include "app/MainFrame.h"
#include "core/gel/Gel.h"
#include "gui/CommandIds.h"
#include "viewer/GelView.h"
#include "viewer/GelViewSet.h"
#include "viewer/LabelPropertiesDialog.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ZoomViewPanel.h"

#include <wx/confbase.h>
#include <wx/panel.h>

namespace {

using namespace programtest;

// Needs an experiment window. The rows that read the view set are mostly enabled in kAll, which
// includes NoExperiment, so they name S::Step103 with EffectIn instead of relying on the default
// state.
GelViewSet& ZoomViews(EffectContext& context) { return context.program.Window()->GetZoomView()->GetViewSet(); }

// The check flips, and the views see the new state.
std::function<void(EffectContext&, const std::function<void()>&)> Checks(int id)
{
    // The id is captured by value because the row keeps this function long after Checks has
    // returned. The test is relative, so it works from either starting state: an unchecked item
    // must end checked, and a checked one unchecked. Nothing flips it back, so later rows of the
    // same state meet the new setting.
    return [id](EffectContext& context, const std::function<void()>& send) {
        const bool before = context.program.MenuItem(id).checked;
        send();
        const bool after = context.program.MenuItem(id).checked;
        EXPECT_NE(after, before) << "the check did not change";
        // A check item can change its own mark when it is clicked, so the flip alone would not
        // prove that the command reached the views. The view set must agree with the menu.
        EXPECT_EQ(ZoomViews(context).IsChecked(id), after) << "the views read the old state";
    };
}

// A setting of the program follows the command.
std::function<void(EffectContext&, const std::function<void()>&)> Writes(const char* key, long value)
{
    // The key is held as a pointer, not as a copy, so it must outlive the row. The string literals
    // passed below do.
    return [key, value](EffectContext&, const std::function<void()>& send) {
        send();
        // Read leaves the variable alone when the key is missing, so a setting that was never
        // written shows up as -1 and matches none of the values expected below.
        long stored = -1;
        // Passing false keeps wxConfigBase from creating a configuration object on demand, so a
        // program without one fails here, before the pointer is used.
        ASSERT_NE(wxConfigBase::Get(false), nullptr);
        wxConfigBase::Get(false)->Read(key, &stored);
        EXPECT_EQ(stored, value) << key;
    };
}

}  // namespace

// No row here is Destructive, so all effects of one state share one run of the program and meet
// the settings that earlier rows left. This is why most of them compare the state before and after
// the command instead of expecting a fixed value.
TQ_COMMAND_ROWS(ViewMenu)
{
    using namespace programtest;
    using namespace programtest::rows;
    return {
        Menu(cmd::kToggleToolbars, "Toggle Toolbars", kAll)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // Sent twice: the first command must hide the tool row and the second must bring
                // it back. The row expects the tools to be visible at the start and leaves them so
                // for the rows that follow.
                send();
                EXPECT_FALSE(context.program.Frame().TopPanel()->IsShown()) << "the tool row still shows";
                send();
                EXPECT_TRUE(context.program.Frame().TopPanel()->IsShown());
            }),
        Menu(cmd::kToggleScrollbars, "Toggle Scrollbars", kAll)
            .EffectIn(S::Step103)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // The view set is read directly here instead of through Checks, so the row says
                // nothing about a check mark on the menu item.
                const bool before = ZoomViews(context).AreScrollbarsShown();
                send();
                EXPECT_NE(ZoomViews(context).AreScrollbarsShown(), before);
            }),
        Menu(cmd::kShowCrossHair, "Show Cross Hair", kAll).EffectIn(S::Step103).Does(Checks(cmd::kShowCrossHair)),
        Menu(cmd::kToggleColorMode, "Toggle Color Mode", kOneView).NeedsGel()
            .EffectIn(S::Step103)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // The colour display is a property of the gel, so the same gel is read before and
                // after the command, and the row needs a gel view to be showing.
                Gel* gel = context.program.ShownGelView()->GetGel();
                const bool before = gel->ColourDisplay();
                send();
                EXPECT_NE(gel->ColourDisplay(), before) << "the gel's display did not change";
            }),
        Key(cmd::kToggleColorMode, "K", "Toggle Color Mode by its key", kOneView)
            .EffectIn(S::Step111)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // The key is tried in S::Step111, while the menu row uses S::Step103, so the
                // command is exercised in two states. CheckEnabled passes over this row because it
                // is a Key row.
                Gel* gel = context.program.ShownGelView()->GetGel();
                const bool before = gel->ColourDisplay();
                send();
                EXPECT_NE(gel->ColourDisplay(), before) << "the gel's display did not change";
            }),
        Menu(cmd::kUseFilteredImageData, "Use Filtered Image", S::NoExperiment | kWritable)
            .EffectIn(S::Step103)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // The item is enabled without an experiment too, but there would be no gel to read
                // there. EffectIn(S::Step103) is what gives this check its gel.
                Gel* gel = context.program.ShownGelView()->GetGel();
                const bool before = gel->ShowsProcessedImage();
                send();
                EXPECT_NE(gel->ShowsProcessedImage(), before) << "the view shows the same image";
            }),
        Menu(cmd::kLabelProperties, "Label Properties...", S::NoExperiment | kWritable).Opens("Spot Label Properties"),
        Menu(cmd::kShowCropLines, "Show Crop Lines", kAll).EffectIn(S::Step103).Does(Checks(cmd::kShowCropLines)),
        Menu(cmd::kShowSpots, "Show Spots", kAll).EffectIn(S::Step103).Does(Checks(cmd::kShowSpots)),
        Menu(cmd::kShowOnlyActiveSpots, "Show Only Active Spots", kAll).EffectIn(S::Step103)
            .Does(Checks(cmd::kShowOnlyActiveSpots)),
        Menu(cmd::kShowSpotIds, "Show Spot Ids", kAll)
            .EffectIn(S::Step103)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // The mode is a number, not a flag. A change from 0 to 2 must leave the item
                // checked, and so must a change from 1 to 2, because any mode other than 0 counts
                // as showing ids.
                const int before = ZoomViews(context).GetSpotIdMode();
                send();
                EXPECT_NE(ZoomViews(context).GetSpotIdMode(), before) << "the spot ids show as before";
                EXPECT_EQ(context.program.MenuItem(cmd::kShowSpotIds).checked, ZoomViews(context).GetSpotIdMode() != 0);
            }),
        Menu(cmd::kShowSimpleIds, "Show Simple Ids", kAll).EffectIn(S::Step103).Does(Checks(cmd::kShowSimpleIds)),
        Menu(cmd::kShowSpotOutlines, "Show Spot Outlines", kAll)
            .EffectIn(S::Step103)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // The file database warns once that outlines are slow on it.
                std::string warned;
                // The answer has to be queued before the command is sent, since the modal dialog
                // runs inside `send`. The string is declared outside this block because it is
                // filled during `send` and read afterwards.
                if (context.program.Engine() == dbtest::Engine::SQLite) {
                    testgui::AnswerNextModal(wxID_OK, &warned);
                }
                send();
                // Unlike Checks, this expects a fixed result, so the outlines must be off when the
                // row starts.
                EXPECT_TRUE(context.program.MenuItem(cmd::kShowSpotOutlines).checked);
                EXPECT_TRUE(ZoomViews(context).ShowSpotOutlines());
                if (context.program.Engine() == dbtest::Engine::SQLite) {
                    // If no warning came up, the string is still empty, the search finds nothing
                    // and the row fails. The warning is therefore required on SQLite, not merely
                    // tolerated.
                    EXPECT_NE(warned.find("very slow"), std::string::npos) << warned;
                }
            }),
        Menu(cmd::kHighlightPickedSpots, "Highlight Picked Spots", kAll).EffectIn(S::Step103)
            .Does(Checks(cmd::kHighlightPickedSpots)),
        Menu(cmd::kShowTransparent3D, "Show Transparent 3D", kAll).EffectIn(S::Step103)
            .Does(Checks(cmd::kShowTransparent3D)),
        Menu(cmd::kPointSelectedSpots, "Point Selected Spots", kAll).EffectIn(S::Step103)
            .Does(Checks(cmd::kPointSelectedSpots)),
        Submenu(cmd::kVectorsSubmenu, "Vectors", kAll),
        Menu(cmd::kShowVectors, "Vectors > Show Vectors", kAll).EffectIn(S::Step103).Does(Checks(cmd::kShowVectors)),
        Menu(cmd::kHidePrimaryVectors, "Vectors > Hide Primary Vectors", kAll).EffectIn(S::Step103)
            .Does(Checks(cmd::kHidePrimaryVectors)),
        Menu(cmd::kHideSecondaryVectors, "Vectors > Hide Secondary Vectors", kAll).EffectIn(S::Step103)
            .Does(Checks(cmd::kHideSecondaryVectors)),
        Menu(cmd::kHideHandMatchVectors, "Vectors > Hide Hand-Match Vectors", kAll).EffectIn(S::Step103)
            .Does(Checks(cmd::kHideHandMatchVectors)),
        Menu(cmd::kShowTransformationGrids, "Show Transformation Grids", kAll).EffectIn(S::Step103)
            .Does(Checks(cmd::kShowTransformationGrids)),
        Menu(cmd::kShowOverlays, "Show Overlays", kAll)
            .EffectIn(S::Step103)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // Without a pair match of the view's gel there is no warped
                // image to show: the item stays unchecked.
                send();
                // Checks would not fit here, because it demands that the mark changes.
                EXPECT_FALSE(context.program.MenuItem(cmd::kShowOverlays).checked);
            })
            .Note("the overlay itself needs a pair match on the view's gel; checked here without one"),
        Menu(cmd::kSpotColorsFilledOutlined, "Spot Colors Filled/Outlined", kAll)
            .EffectIn(S::Step103)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                const bool before = ZoomViews(context).GetFilledSetColours();
                send();
                EXPECT_NE(ZoomViews(context).GetFilledSetColours(), before);
            }),
        Menu(cmd::kSynchronizeColorScheme, "Synchronize Color Scheme", kAll).EffectIn(S::Step103)
            .Does(Checks(cmd::kSynchronizeColorScheme)),
        Menu(cmd::kSynchronize3DViews, "Synchronize 3D Views", kAll).EffectIn(S::Step103)
            .Does(Checks(cmd::kSynchronize3DViews)),
        Menu(cmd::kAnimate3DViews, "Animate 3D Views", kAll).EffectIn(S::Step103).Does(Checks(cmd::kAnimate3DViews)),
        Submenu(cmd::kBackgroundSubmenu, "Background", kAll),
        Menu(cmd::kNoBackground, "Background > No Background", kAll).Does(Writes("/BackgroundMode", 0)),
        Menu(cmd::kGrayBackground, "Background > Gray Background", kAll).Does(Writes("/BackgroundMode", 1)),
        Menu(cmd::kColoredBackground, "Background > Colored Background", kAll)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // Stores mode 0 first, so that a 2 left from an earlier choice cannot pass for the
                // work of this command. The value has to go from 0 to 2 within the row.
                ASSERT_TRUE(context.program.ChooseMenuItem(cmd::kNoBackground));
                send();
                long stored = -1;
                wxConfigBase::Get(false)->Read("/BackgroundMode", &stored);
                EXPECT_EQ(stored, 2);
            }),
        Menu(cmd::kCompactMatchMatrix, "Compact Match Matrix", kAll).Does(Writes("/MatchMatrixMode", 0)),
    };
}
