// The View menu. Its check items have no action of their own: the views
// read them when they redraw, so the effect checked is the item's new state
// as the zoom view's view set reads it.
#include "tests/program/CommandRowHelpers.h"

#include "app/MainFrame.h"
#include "core/gel/Gel.h"
#include "viewer/GelView.h"
#include "viewer/GelViewSet.h"
#include "viewer/LabelPropertiesDialog.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ZoomViewPanel.h"

#include <wx/confbase.h>
#include <wx/panel.h>

namespace {

using namespace programtest;

GelViewSet& ZoomViews(EffectContext& context) { return context.program.Window()->GetZoomView()->GetViewSet(); }

// The check flips, and the views see the new state.
std::function<void(EffectContext&, const std::function<void()>&)> Checks(int id)
{
    return [id](EffectContext& context, const std::function<void()>& send) {
        const bool before = context.program.MenuItem(id).checked;
        send();
        const bool after = context.program.MenuItem(id).checked;
        EXPECT_NE(after, before) << "the check did not change";
        EXPECT_EQ(ZoomViews(context).IsChecked(id), after) << "the views read the old state";
    };
}

// A setting of the program follows the command.
std::function<void(EffectContext&, const std::function<void()>&)> Writes(const char* key, long value)
{
    return [key, value](EffectContext&, const std::function<void()>& send) {
        send();
        long stored = -1;
        ASSERT_NE(wxConfigBase::Get(false), nullptr);
        wxConfigBase::Get(false)->Read(key, &stored);
        EXPECT_EQ(stored, value) << key;
    };
}

}  // namespace

TQ_COMMAND_ROWS(ViewMenu)
{
    using namespace programtest;
    using namespace programtest::rows;
    return {
        Menu(1950, "Toggle Toolbars", kAll)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                send();
                EXPECT_FALSE(context.program.Frame().TopPanel()->IsShown()) << "the tool row still shows";
                send();
                EXPECT_TRUE(context.program.Frame().TopPanel()->IsShown());
            }),
        Menu(1951, "Toggle Scrollbars", kAll)
            .EffectIn(S::Step103)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                const bool before = ZoomViews(context).AreScrollbarsShown();
                send();
                EXPECT_NE(ZoomViews(context).AreScrollbarsShown(), before);
            }),
        Menu(1952, "Show Cross Hair", kAll).EffectIn(S::Step103).Does(Checks(1952)),
        Menu(1956, "Toggle Color Mode", kOneView).NeedsGel()
            .EffectIn(S::Step103)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                Gel* gel = context.program.ShownGelView()->GetGel();
                const bool before = gel->ColourDisplay();
                send();
                EXPECT_NE(gel->ColourDisplay(), before) << "the gel's display did not change";
            }),
        Key(1956, "K", "Toggle Color Mode by its key", kOneView)
            .EffectIn(S::Step111)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                Gel* gel = context.program.ShownGelView()->GetGel();
                const bool before = gel->ColourDisplay();
                send();
                EXPECT_NE(gel->ColourDisplay(), before) << "the gel's display did not change";
            }),
        Menu(12433, "Use Filtered Image", S::NoExperiment | kWritable)
            .EffectIn(S::Step103)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                Gel* gel = context.program.ShownGelView()->GetGel();
                const bool before = gel->ShowsProcessedImage();
                send();
                EXPECT_NE(gel->ShowsProcessedImage(), before) << "the view shows the same image";
            }),
        Menu(12434, "Label Properties...", S::NoExperiment | kWritable).Opens("Spot Label Properties"),
        Menu(1958, "Show Crop Lines", kAll).EffectIn(S::Step103).Does(Checks(1958)),
        Menu(1959, "Show Spots", kAll).EffectIn(S::Step103).Does(Checks(1959)),
        Menu(1961, "Show Only Active Spots", kAll).EffectIn(S::Step103).Does(Checks(1961)),
        Menu(1960, "Show Spot Ids", kAll)
            .EffectIn(S::Step103)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                const int before = ZoomViews(context).GetSpotIdMode();
                send();
                EXPECT_NE(ZoomViews(context).GetSpotIdMode(), before) << "the spot ids show as before";
                EXPECT_EQ(context.program.MenuItem(1960).checked, ZoomViews(context).GetSpotIdMode() != 0);
            }),
        Menu(1962, "Show Simple Ids", kAll).EffectIn(S::Step103).Does(Checks(1962)),
        Menu(1964, "Show Spot Outlines", kAll)
            .EffectIn(S::Step103)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // The file database warns once that outlines are slow on it.
                std::string warned;
                if (context.program.Engine() == dbtest::Engine::SQLite) {
                    testgui::AnswerNextModal(wxID_OK, &warned);
                }
                send();
                EXPECT_TRUE(context.program.MenuItem(1964).checked);
                EXPECT_TRUE(ZoomViews(context).ShowSpotOutlines());
                if (context.program.Engine() == dbtest::Engine::SQLite) {
                    EXPECT_NE(warned.find("very slow"), std::string::npos) << warned;
                }
            }),
        Menu(1963, "Highlight Picked Spots", kAll).EffectIn(S::Step103).Does(Checks(1963)),
        Menu(1955, "Show Transparent 3D", kAll).EffectIn(S::Step103).Does(Checks(1955)),
        Menu(1974, "Point Selected Spots", kAll).EffectIn(S::Step103).Does(Checks(1974)),
        Submenu(1966, "Vectors", kAll),
        Menu(1967, "Vectors > Show Vectors", kAll).EffectIn(S::Step103).Does(Checks(1967)),
        Menu(1968, "Vectors > Hide Primary Vectors", kAll).EffectIn(S::Step103).Does(Checks(1968)),
        Menu(1969, "Vectors > Hide Secondary Vectors", kAll).EffectIn(S::Step103).Does(Checks(1969)),
        Menu(1970, "Vectors > Hide Hand-Match Vectors", kAll).EffectIn(S::Step103).Does(Checks(1970)),
        Menu(1971, "Show Transformation Grids", kAll).EffectIn(S::Step103).Does(Checks(1971)),
        Menu(1972, "Show Overlays", kAll)
            .EffectIn(S::Step103)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // Without a pair match of the view's gel there is no warped
                // image to show: the item stays unchecked.
                send();
                EXPECT_FALSE(context.program.MenuItem(1972).checked);
            })
            .Note("the overlay itself needs a pair match on the view's gel; checked here without one"),
        Menu(1973, "Spot Colors Filled/Outlined", kAll)
            .EffectIn(S::Step103)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                const bool before = ZoomViews(context).GetFilledSetColours();
                send();
                EXPECT_NE(ZoomViews(context).GetFilledSetColours(), before);
            }),
        Menu(1957, "Synchronize Color Scheme", kAll).EffectIn(S::Step103).Does(Checks(1957)),
        Menu(1954, "Synchronize 3D Views", kAll).EffectIn(S::Step103).Does(Checks(1954)),
        Menu(1953, "Animate 3D Views", kAll).EffectIn(S::Step103).Does(Checks(1953)),
        Submenu(1978, "Background", kAll),
        Menu(1975, "Background > No Background", kAll).Does(Writes("/BackgroundMode", 0)),
        Menu(1976, "Background > Gray Background", kAll).Does(Writes("/BackgroundMode", 1)),
        Menu(1977, "Background > Colored Background", kAll)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                ASSERT_TRUE(context.program.ChooseMenuItem(1975));
                send();
                long stored = -1;
                wxConfigBase::Get(false)->Read("/BackgroundMode", &stored);
                EXPECT_EQ(stored, 2);
            }),
        Menu(1979, "Compact Match Matrix", kAll).Does(Writes("/MatchMatrixMode", 0)),
    };
}
