#pragma once

// Shorthands of the row files: the sets of states that the enable rules
// give, and effects that several rows share.
#include "tests/program/CommandTable.h"
#include "tests/program/ProgramHarness.h"
#include "tests/support/GuiTestSupport.h"

#include <functional>
#include <string>

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/toplevel.h>

namespace programtest::rows {

using S = State;

// One gel view on screen, so one selected view and one selected gel: the
// zoom view's "Tab" page, and the Spot Picker page, whose view of the gel
// the picker image was loaded for is marked.
inline constexpr States kOneView = S::Step101 | S::Step102 | S::Step103 | S::Step103Selection | S::Step104 |
                                   S::Step110 | S::Step111 | S::ReadOnly | S::HistoryView | S::Mfa | S::Picker;
// ... in an experiment that can be changed.
inline constexpr States kWritableOneView = Without(kOneView, S::ReadOnly | S::HistoryView);
// The Pair-Matches page with a pair-match window: the window is the one
// component, and no gel is selected (its first page shows no gel view).
inline constexpr States kPairMatchWindow = S::PairMatch | S::Step105;
// Gels in the analysis (the Experiment page's statistics have rows).
inline constexpr States kStatistics = S::Step111 | S::ReadOnly | S::HistoryView | S::PairMatch | S::Picker;
// The Spot Editing step or later with one selected gel.
inline constexpr States kPickerGel = S::Step103 | S::Step103Selection | S::Step104 | S::Step110 | S::Step111 |
                                     S::ReadOnly | S::HistoryView | S::Picker;
// Where a right click in the zoom view's gel view opens its popup: one gel
// view on the screen, outside the spot editing step (there the right click
// switches the spot tool).
inline constexpr States kGelViewPopup =
    S::Step101 | S::Step102 | S::Step104 | S::Step110 | S::Step111 | S::ReadOnly | S::HistoryView | S::Mfa;

// The first shown top-level window of the type, or null.
template <typename Window>
Window* ShownWindow()
{
    for (wxWindow* top : wxTopLevelWindows) {
        if (auto* window = dynamic_cast<Window*>(top); window && window->IsShown() && !window->IsBeingDeleted())
            return window;
    }
    return nullptr;
}

// The command shows a top-level window of the type (modeless); it is closed
// again afterwards.
template <typename Window>
std::function<void(EffectContext&, const std::function<void()>&)> ShowsWindow()
{
    return [](EffectContext& context, const std::function<void()>& send) {
        send();
        context.program.RunIdle();
        Window* window = ShownWindow<Window>();
        EXPECT_NE(window, nullptr) << "the window did not show";
        if (window != nullptr) {
            window->Close(true);
            context.program.RunIdle();
        }
    };
}

// Process > Clear Spots, answered Yes: the spots of the selected gel (the
// gel of the one view) go in one operation; the other gels keep theirs.
void ClearsTheSelectedGelsSpots(EffectContext& context, const std::function<void()>& send);
// Process > Detect Spots on the selected gel, whose spots were cleared
// first: it has spots again, detected in one operation; the others keep
// theirs.
void DetectsTheSelectedGelsSpots(EffectContext& context, const std::function<void()>& send);
// Invert Spot Selection from one superspot selected by a click: that one
// unselected, every other active superspot selected; Select All after
// it selects every one.
void InvertsTheSelection(EffectContext& context, const std::function<void()>& send);
// Crop Polygon > Create: the polygon that three clicks give is stored as
// one operation.
void CreatesCropPolygon(EffectContext& context, const std::function<void()>& send);
// Answers the next file or folder chooser as a person does: it shows, the
// path is typed in (by `fill`) and its accept button pressed, so that GTK
// gives the path back.
void AcceptChooser(std::function<void(wxDialog&)> fill);
// The clipboard, emptied first, holds a picture afterwards.
void PutsAPictureOnTheClipboard(EffectContext& context, const std::function<void()>& send);
// The calibration editor opens, and is closed again.
void OpensCalibrationEditor(EffectContext& context, const std::function<void()>& send);
// Clicks an item of a tool window's own menu bar as GTK delivers the click;
// false when the item is missing or disabled (nothing is sent then).
bool ChooseWindowMenuItem(wxFrame& window, int id);

}  // namespace programtest::rows
