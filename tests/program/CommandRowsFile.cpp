// The File menu.
#include "tests/program/CommandRowHelpers.h"

#include "app/MainFrame.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/match/MatchMatrix.h"
#include "core/match/PairMatch.h"
#include "core/spot/SpotList.h"
#include "export/PickList.h"
#include "export/PickerImagePanel.h"
#include "export/SpotCutterWizard.h"
#include "gui/CommandIds.h"
#include "metadata/MetadataKeysFrame.h"
#include "workspace/ExperimentFrame.h"

#include <wx/defs.h>

namespace {

using namespace programtest;

// Gives the state by value, and a default one when there is no window or its picker page is not a
// PickerImagePanel. Callers therefore ask HasPickerImage before they use the gels in it.
PickerState PickerOf(EffectContext& context)
{
    ExperimentFrame* window = context.program.Window();
    // dynamic_cast gives null for a null page as well as for a page of another type, so one test
    // of `panel` covers both.
    auto* panel = window != nullptr ? dynamic_cast<PickerImagePanel*>(window->GetSpotPickerPage()) : nullptr;
    return panel != nullptr ? panel->GetPickerState() : PickerState{};
}

// Finds the match between the scanner gel and the picker gel in the experiment's match matrix.
// Null means either that no picker image is loaded or that the matrix has no match for the pair.
PairMatch* PickerMatch(EffectContext& context)
{
    const PickerState picker = PickerOf(context);
    if (!picker.HasPickerImage())
        return nullptr;
    // The pair is looked up with the scanner gel first and the picker gel second, the two gels
    // that the picker state names.
    return context.program.Window()->GetExperiment().GetMatchMatrix().FindMatch(picker.scannerGel, picker.pickerGel);
}

}  // namespace

// Most rows need only the title or text of the window that the command opens; the effects written
// out here are for commands whose result is a changed match, changed spots or a window that comes
// or goes. Two rows also pass wxID_OK, and in both the expected text is a message and not a file
// chooser's title.
TQ_COMMAND_ROWS(FileMenu)
{
    using namespace programtest;
    using namespace programtest::rows;
    // The states where an item is enabled and the state where its effect is tried are given apart:
    // the pick list exports are enabled throughout kPickerGel, but their effect is tied to
    // Step111, one member of that set.
    return {
        Menu(cmd::kNewExperiment, "New Experiment...", kAll).Opens("Database Experiment Manager"),
        Menu(cmd::kOpenExperiment, "Open Experiment...", kAll).Opens("Database Experiment Manager"),
        Key(cmd::kOpenExperiment, "Ctrl+O", "Open Experiment... by its key", kAll).Opens("Database Experiment Manager"),
        Menu(cmd::kCloseExperiment, "Close Experiment", kWindow)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // wxWidgets puts off deleting a closed top-level window until idle time, so the
                // idle run has to come between the send and the check that the window is gone.
                send();
                context.program.RunIdle();
                EXPECT_EQ(context.program.Window(), nullptr) << "the experiment window is still open";
            })
            .Destructive(),
        Menu(cmd::kImportExperiment, "Import Experiment...", kAll).Opens("Select an experiment file to import"),
        Menu(cmd::kExportExperiment, "Export Experiment...", kWindow).Opens("Export the experiment as..."),
        Submenu(cmd::kTableSubmenu, "Table", kStatistics),
        Menu(cmd::kImportSuperSpotMetadataValues, "Table > Import Superspot Metadata Values...",
             S::Step111 | S::PairMatch | S::Picker)
            .Opens("Choose Superspot Metadata File..."),
        Menu(cmd::kExportTableToFile, "Table > Export Table to File...", kStatistics).Opens("Save results in file..."),
        Menu(cmd::kGenerateHtmlReport, "Table > Generate HTML Report...", S::Step111 | S::ReadOnly)
            .Opens("HTML-Report"),
        Submenu(cmd::kSpotPickerSubmenu, "Spot Picker", kAll),
        // GTK's open chooser takes no typed path before its file list has
        // loaded, which nothing here can wait for: the chooser showing is
        // the effect checked.
        Menu(cmd::kLoadPickerImage, "Spot Picker > Load Picker Image...", kPickerGel).NeedsGel()
            .Opens("Select picker image file"),
        Menu(cmd::kAcquireBrukerPickerImage, "Spot Picker > Acquire Bruker Picker Image...", kNone).NeedsGel()
            .Note("the Bruker image tool does not exist here, so the item stays disabled"),
        // The picker image's matching runs again: vectors taken from its
        // match come back.
        Menu(cmd::kRedoPickerImageMatching, "Spot Picker > Redo Picker Image Matching", S::Picker)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // Asserted before its vectors are touched, since the match is null without a
                // picker image.
                PairMatch* match = PickerMatch(context);
                ASSERT_NE(match, nullptr) << "no match of the picker image";
                // Emptied first, so that any vector found afterwards comes from the new matching.
                // Without this step the old vectors would satisfy the check even if the command
                // did nothing.
                match->Vectors().SetSize(0);
                send();
                // Looked up again, so the check does not depend on the earlier match object having
                // outlived the new matching.
                match = PickerMatch(context);
                ASSERT_NE(match, nullptr) << "the picker image's match went";
                EXPECT_GT(match->Vectors().Count(), 0) << "no vectors after matching again";
            }),
        // The scanner gel's spots, moved through the match, become the
        // picker image's spots.
        Menu(cmd::kTransformSpotsToPickerImage, "Spot Picker > Transform Spots to Picker Image", S::Picker)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // The state is copied before the send, and its two gel pointers are used again
                // afterwards, so the command has to leave both gels in place.
                const PickerState picker = PickerOf(context);
                ASSERT_TRUE(picker.HasPickerImage());
                send();
                // Compares the number of spots, not their positions: 40 spots on the scanner gel
                // require 40 on the picker gel.
                EXPECT_EQ(picker.pickerGel->Spots().GetCount(), picker.scannerGel->Spots().GetCount());
            }),
        Submenu(cmd::kExportPickListSubmenu, "Spot Picker > Export Pick List To", kPickerGel).NeedsGel(),
        Menu(cmd::kPickListToCortinel, "Export Pick List To > Marvello Cortinel ...", kPickerGel).EffectIn(S::Step111)
            .Opens("Save"),
        Menu(cmd::kPickListToGelPix, "Export Pick List To > Genetix GelPix...", kPickerGel).EffectIn(S::Step111)
            .Opens("Export Spot List"),
        Menu(cmd::kPickListToEttan, "Export Pick List To > Amersham Ettan...", kPickerGel)
            .EffectIn(S::Step111)
            .Opens("No ETTAN reference marker defined", wxID_OK),
        Menu(cmd::kPickListToXcise, "Export Pick List To > Shimadzu Xcise...", kPickerGel).EffectIn(S::Step111)
            .Opens("Save"),
        Menu(cmd::kPickListToProPic, "Export Pick List To > Genomic Solutions ProPic...", kPickerGel)
            .EffectIn(S::Step111).Opens("Save"),
        Menu(cmd::kPickListToProteinScape, "Export Pick List To > Bruker ProteinScape...", kNone)
            .Note("no ProteinScape client here: disabled from the start"),
        Menu(cmd::kPickListToProteineer, "Export Pick List To > Bruker Proteineer SP...", kPickerGel)
            .EffectIn(S::Step111)
            .Opens("Bruker export directory does not exist.", wxID_OK),
        Menu(cmd::kPickListToExcel, "Export Pick List To > Excel via OLE...", kPickerGel).EffectIn(S::Step111)
            .Opens("Export Spot List"),
        Menu(cmd::kSpotCutterWizard, "Spot Picker > Spot Cutter Wizard...", kWindow)
            .EffectIn(S::Step103)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // The idle run lets pending window events finish before the wizard is searched for
                // among the top-level windows.
                send();
                context.program.RunIdle();
                // The search passes over windows that are hidden or already being deleted, so only
                // a wizard that is really on screen counts.
                SpotCutterWizard* wizard = ShownWindow<SpotCutterWizard>();
                // An EXPECT lets the function go on after a failure, which is why the pointer is
                // tested again before it is used.
                EXPECT_NE(wizard, nullptr) << "the spot cutter wizard did not open";
                // Destroy removes the wizard without sending it a close event, unlike the Close
                // call in ShowsWindow. The deletion itself waits for the idle run that follows.
                if (wizard != nullptr)
                    wizard->Destroy();
                context.program.RunIdle();
            }),
        Submenu(cmd::kSarnoquelSubmenu, "Sarnoquel", kAll),
        Menu(cmd::kSendPlateToSarnoquel, "Sarnoquel > Send Plate to Sarnoquel", kWindow)
            .Opens("Send Plate to Sarnoquel"),
        Menu(cmd::kImportIdentificationData, "Sarnoquel > Import Identification Data from Sarnoquel", kWindow)
            .Opens("Import Identification Data from Sarnoquel"),
        Submenu(cmd::kExportImageSubmenu, "Export Image", kOneView).NeedsGel(),
        Menu(cmd::kExportImageToClipboard, "Export Image > To Clipboard", kOneView)
            .EffectIn(S::Step103)
            .Does(PutsAPictureOnTheClipboard),
        Menu(cmd::kExportImageToFile, "Export Image > To File...", kOneView).EffectIn(S::Step103).Opens("Save"),
        Menu(cmd::kPrint, "Print...", kOneView | kPairMatchWindow).EffectIn(S::Step103).Opens("Poster Preview"),
        Menu(cmd::kMetadataKeys, "Metadata Keys...", S::NoExperiment | kWritable)
            .Does(ShowsWindow<MetadataKeysFrame>()),
        Menu(cmd::kExit, "Exit", kAll)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                // Exit takes the main window with it, so the effect asks the harness whether the
                // frame is alive and does not touch a window pointer. As with Close Experiment,
                // the idle run must come first.
                send();
                context.program.RunIdle();
                EXPECT_FALSE(context.program.FrameAlive()) << "the main window is still there";
            })
            .Destructive(),
    };
}
