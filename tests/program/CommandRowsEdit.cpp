// The Edit menu.
#include "tests/program/CommandRowHelpers.h"

#include "gui/CommandIds.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/multimatch/GelComparison.h"
#include "core/multimatch/MultiMatch.h"
#include "metadata/MetadataPanelDialog.h"
#include "results/FindSpotDialog.h"
#include "viewer/GelView.h"
#include "workspace/ExperimentFrame.h"

#include <wx/menu.h>

namespace {

using namespace programtest;

// Walks from the experiment window to its active match and returns the address of that match's
// comparison, or null when there is no window or no active match. The result belongs to the match,
// so the rows look it up afresh and assert it before use.
GelComparison* Selection(EffectContext& context)
{
    ExperimentFrame* window = context.program.Window();
    MultiMatch* match = window != nullptr ? window->GetActiveMatch() : nullptr;
    return match != nullptr ? &match->Comparison() : nullptr;
}

// Every active superspot of the selection is selected, `unselected` (when
// given) excepted, which is not selected at all.
void ExpectSelected(GelComparison& selection, const SuperSpot* unselected)
{
    // Counts only superspots that passed through the selected check below; the excepted one and
    // those without an active spot add nothing.
    int selected = 0;
    for (int i = 0; i < selection.GetSuperSpotCount(); ++i) {
        // The excepted superspot is recognised by its address, not by its index. With a null
        // `unselected` no address can match, so each superspot goes on to the check for active
        // spots.
        const ComparedSuperSpot compared(*selection.GetSuperSpot(i), selection);
        if (&compared.Get() == unselected) {
            // The two checks are strict in opposite directions: one spot still selected fails the
            // excepted superspot, while one spot left out fails any other active superspot.
            EXPECT_FALSE(compared.IsAnySpotSelected()) << "superspot " << i << " is still selected";
        } else if (compared.HasActiveSpot()) {
            EXPECT_TRUE(compared.AreAllSpotsSelected()) << "superspot " << i << " is not selected";
            ++selected;
        }
    }
    // At least two must be selected. With three active superspots and one excepted the count is 2
    // and passes; with two active and one excepted it is 1 and fails, because such an experiment
    // could not show that the command reached beyond a single superspot.
    EXPECT_GT(selected, 1) << "too few superspots to tell the commands apart";
}

// The check item toggles, and the views of the zoom view see the new state.
std::function<void(EffectContext&, const std::function<void()>&)> TogglesCheck(int id)
{
    // The id is captured by value because the returned function runs after this call has ended.
    return [id](EffectContext& context, const std::function<void()>& send) {
        // Read before the send, so the row holds from either starting state: checked must become
        // unchecked, and the reverse.
        const bool before = context.program.MenuItem(id).checked;
        send();
        EXPECT_NE(context.program.MenuItem(id).checked, before) << "the check did not change";
    };
}

}  // namespace

namespace programtest::rows {

// Works in two stages: one superspot is selected and the command sent, with the clicked superspot
// as the exception; then Select All is chosen and the same check runs without an exception. What
// `send` does is left to the row, so the menu row here and the "*" key row of the gel view share
// this effect.
void InvertsTheSelection(EffectContext& context, const std::function<void()>& send)
{
    // The state's selection as a person makes it again: rows before this
    // one may have changed it.
    SuperSpot* clicked = context.program.SelectOneSuperSpot();
    // A failed ASSERT returns from the function at once, so nothing is sent without a known
    // starting selection.
    ASSERT_NE(clicked, nullptr);
    GelComparison* selection = Selection(context);
    ASSERT_NE(selection, nullptr);
    send();
    // The clicked superspot is compared by address, so the pointer taken before the send must
    // still name the same superspot here.
    ExpectSelected(*selection, clicked);
    // Select All after it: every one.
    ASSERT_TRUE(context.program.ChooseMenuItem(cmd::kSelectAllSpots)) << "Edit > Select All Spots is disabled";
    // Null means no exception: with five active superspots, four were selected after the inversion
    // and all five must be now.
    ExpectSelected(*selection, nullptr);
}

}  // namespace programtest::rows

// Effects that count stored operations take the count just before the send and compare afterwards,
// so what the batch or earlier steps stored does not matter. The rows with kNone carry a note
// giving the reason in place of an effect.
TQ_COMMAND_ROWS(EditMenu)
{
    using namespace programtest;
    using namespace programtest::rows;
    // Crop polygons are made before the spot editing step is left.
    const States cropSteps = S::Step101 | S::Step102 | S::Step103 | S::Step103Selection | S::Mfa;
    // The state sets differ with what a command changes: image commands use kWritableOneView,
    // which lacks ReadOnly and HistoryView, while Find Spot and Edit Reference Marker change no
    // such data and use the wider kOneView.
    return {
        Submenu(cmd::kImageSubmenu, "Image", kWritableOneView).NeedsGel(),
        Menu(cmd::kInvertImages, "Image > Invert", kWritableOneView).EffectIn(S::Step101).Writes("INVERT_IMAGES")
            .Destructive(),
        Menu(cmd::kRotateImages, "Image > Rotate...", kWritableOneView).Opens("Rotate"),
        // The gels have spots from the batch, which a flip would leave behind.
        Menu(cmd::kFlipHorizontally, "Image > Flip Horizontally", kWritableOneView)
            .EffectIn(S::Step101)
            .Opens("Please delete spots before transforming the image", wxID_OK),
        Menu(cmd::kFlipVertically, "Image > Flip Vertically", kWritableOneView)
            .EffectIn(S::Step101)
            .Opens("Please delete spots before transforming the image", wxID_OK),
        Menu(cmd::kImageLoadingWizard, "Image Loading Wizard...", kWindow).Opens("Image Loading"),
        Menu(cmd::kDeleteGelImages, "Delete Gel Images", S::Step101 | S::Mfa).NeedsGel()
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // Exactly one more operation is expected however many gels are selected: 0 before
                // must give 1 after.
                const int before = context.program.Operations("REMOVE_GELS");
                std::string asked;
                // The answer has to be set up before the send, because the modal question opens
                // inside it and would otherwise wait for a person.
                testgui::AnswerNextModal(wxID_YES, &asked);
                send();
                // `asked` stays empty when no question appears, so this one search fails both for
                // a missing question and for a different text.
                EXPECT_NE(asked.find("Are you sure you want to delete selected gels?"), std::string::npos) << asked;
                EXPECT_EQ(context.program.Operations("REMOVE_GELS"), before + 1);
            })
            .Destructive(),
        Submenu(cmd::kMfaSubmenu, "MFA", S::Mfa),
        // A further set of three groups, the experiment's second.
        Menu(cmd::kNewMfaGroupSet, "MFA > New MFA Group Set", S::Mfa)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // Taken as a reference, so the count read after the send is that of the same
                // experiment and not of a copy.
                Experiment& experiment = context.program.Window()->GetExperiment();
                const int groups = experiment.GetCount();
                const int before = context.program.Operations("CREATE_MFA_GROUP");
                send();
                EXPECT_EQ(context.program.Operations("CREATE_MFA_GROUP"), before + 1);
                // One stored operation adds three groups: an experiment with 3 groups must have 6
                // afterwards.
                EXPECT_EQ(experiment.GetCount(), groups + 3);
            })
            .Destructive(),
        Menu(cmd::kLinkMfaGels, "MFA > Link MFA Gels", kNone).NeedsGel()
            .Note("needs two selected gels; the MFA state shows one gel view (SelectedGelsGui links two)"),
        // The gel of the one view leaves its MFA set.
        Menu(cmd::kUnlinkImages, "MFA > Unlink Images", S::Mfa).NeedsGel()
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // The gel is kept across the send so that its own index is read again, whatever
                // the view shows by then.
                Gel* gel = context.program.ShownGelView()->GetGel();
                // Index 0 means no set. Without this check a gel that was in no set would pass the
                // last expectation although the command did nothing.
                ASSERT_GT(gel->GetMfaIndex(), 0) << "the gel is in no MFA set";
                const int before = context.program.Operations("RESET_MFA_INFO");
                send();
                EXPECT_EQ(context.program.Operations("RESET_MFA_INFO"), before + 1);
                EXPECT_EQ(gel->GetMfaIndex(), 0);
            })
            .Destructive(),
        Menu(cmd::kMarkAsPooledStandard, "MFA > Mark as Pooled Standard", S::Mfa).NeedsGel()
            .Writes("SET_MFA_IPS_IMAGES")
            .Destructive(),
        Submenu(cmd::kCropPolygonSubmenu, "Crop Polygon", kWritableOneView).NeedsGel(),
        Menu(cmd::kCreateCropPolygon, "Crop Polygon > Create", cropSteps).NeedsGel()
            .Does(CreatesCropPolygon)
            .Destructive(),
        Menu(cmd::kDeleteCropPolygon, "Crop Polygon > Delete", cropSteps)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // The row makes the polygon it deletes, since the gels of the batch have none.
                // Create has to be chosen before the polygon is drawn, so that the clicks in the
                // view are taken as its corners.
                ASSERT_TRUE(context.program.ChooseMenuItem(cmd::kCreateCropPolygon));
                GelView* view = context.program.ShownGelView();
                ASSERT_NE(view, nullptr);
                context.program.DrawPolygon(*view);
                // Counted after the drawing, so that only the delete command lies between the two
                // counts.
                const int before = context.program.Operations("DELETE_CROP_POLYGON");
                send();
                EXPECT_EQ(context.program.Operations("DELETE_CROP_POLYGON"), before + 1);
            })
            .Destructive(),
        Menu(cmd::kCopyCropPolygon, "Crop Polygon > Copy", kNone).NeedsGel()
            .Note("no gel of the batch experiment has a crop polygon"),
        Menu(cmd::kPasteCropPolygon, "Crop Polygon > Paste", kNone).Note("nothing was copied"),
        Menu(cmd::kEditPuzzleInfo, "Edit Puzzle Info...", kWritableOneView).NeedsGel().Opens("Puzzle info"),
        Submenu(cmd::kCalibrationSubmenu, "Calibration", kWritableOneView).NeedsGel(),
        Menu(cmd::kEditCalibrationPoints, "Calibration > Edit Points", kWritableOneView).NeedsGel()
            .Does(OpensCalibrationEditor),
        Menu(cmd::kRemoveAllCalibrationPoints, "Calibration > Remove All Points", kWritableOneView).NeedsGel()
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // Counts the rows of the whole table, not only those of the selected gel. A change
                // in either direction passes: from 4 rows, both 3 and 5 do.
                const int before = context.program.Count("SELECT COUNT(*) FROM tqt_object_info");
                send();
                EXPECT_NE(context.program.Count("SELECT COUNT(*) FROM tqt_object_info"), before)
                    << "no calibration was stored";
            }),
        Menu(cmd::kShowCalibrationPoints, "Calibration > Show Points", kWritableOneView)
            .Does(TogglesCheck(cmd::kShowCalibrationPoints)),
        Menu(cmd::kCopyCalibrationPoints, "Calibration > Copy Points", kNone).NeedsGel()
            .Note("no gel of the batch experiment is calibrated"),
        Menu(cmd::kPasteCalibrationPoints, "Calibration > Paste Points", kNone).Note("nothing was copied"),
        Menu(cmd::kEditReferenceMarker, "Edit Reference Marker", kOneView).NeedsGel()
            .Does(TogglesCheck(cmd::kEditReferenceMarker)),
        Menu(cmd::kFindSpot, "Find Spot...", kOneView | kPairMatchWindow).Does(ShowsWindow<FindSpotDialog>()),
        Key(cmd::kFindSpot, "Ctrl+F", "Find Spot... by its key", kOneView | kPairMatchWindow)
            .Does(ShowsWindow<FindSpotDialog>()),
        // From one selected superspot: every active one selected.
        Menu(cmd::kSelectAllSpots, "Select All Spots", kWindow)
            .EffectIn(S::Step103Selection)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // Starting from a single superspot makes sure the selection is not complete
                // already, so a command without effect fails the check below.
                ASSERT_NE(context.program.SelectOneSuperSpot(), nullptr);
                GelComparison* selection = Selection(context);
                ASSERT_NE(selection, nullptr);
                send();
                ExpectSelected(*selection, nullptr);
            }),
        Menu(cmd::kDeselectAllSpots, "Deselect All Spots", kWindow)
            .EffectIn(S::Step103Selection)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // No selection is made here: the row relies on the one that the Step103Selection
                // state brings.
                send();
                GelComparison* selection = Selection(context);
                ASSERT_NE(selection, nullptr);
                EXPECT_FALSE(selection->HasSelection());
            }),
        // From one selected superspot: that one unselected, every other
        // active one selected.
        Menu(cmd::kInvertSpotSelection, "Invert Spot Selection", kWindow)
            .EffectIn(S::Step103Selection)
            .Does(InvertsTheSelection),
        // One selected superspot: no question.
        Menu(cmd::kDeactivateSelectedSpots, "Deactivate Selected Spots", S::Step103Selection)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // No answer is set up before the send, because a single superspot raises no
                // question.
                const int before = context.program.Operations("DEACTIVATE_SPOTS");
                send();
                EXPECT_EQ(context.program.Operations("DEACTIVATE_SPOTS"), before + 1);
            })
            .Destructive(),
        Menu(cmd::kReactivateSelectedSpots, "Reactivate Selected Spots", S::Step103Selection)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // Deactivated first (the one superspot: no question), so
                // that there is something to bring back; inactive spots can
                // be selected once they show.
                ASSERT_TRUE(context.program.ChooseMenuItem(cmd::kDeactivateSelectedSpots));
                // The item is a toggle, so it is chosen only while checked; choosing it unchecked
                // would hide the inactive spots again and Select All would miss them.
                if (context.program.MenuItem(cmd::kShowOnlyActiveSpots).checked) {
                    ASSERT_TRUE(context.program.ChooseMenuItem(cmd::kShowOnlyActiveSpots));
                }
                ASSERT_TRUE(context.program.ChooseMenuItem(cmd::kSelectAllSpots));
                // The preparation stored a deactivation under another operation name; this count
                // is of activations alone.
                const int before = context.program.Operations("ACTIVATE_SPOTS");
                // Many superspots selected: the question first.
                testgui::AnswerNextModal(wxID_YES);
                send();
                // The whole selection is brought back as one operation, not one for each
                // superspot.
                EXPECT_EQ(context.program.Operations("ACTIVATE_SPOTS"), before + 1);
            })
            .Destructive(),
        Menu(cmd::kMetadataPanel, "Metadata...", kWritable).Does(ShowsWindow<MetadataPanelDialog>()),
    };
}
