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
#include "metadata/MetadataKeysFrame.h"
#include "workspace/ExperimentFrame.h"

#include <wx/defs.h>

namespace {

using namespace programtest;

PickerState PickerOf(EffectContext& context)
{
    ExperimentFrame* window = context.program.Window();
    auto* panel = window != nullptr ? dynamic_cast<PickerImagePanel*>(window->GetSpotPickerPage()) : nullptr;
    return panel != nullptr ? panel->GetPickerState() : PickerState{};
}

PairMatch* PickerMatch(EffectContext& context)
{
    const PickerState picker = PickerOf(context);
    if (!picker.HasPickerImage())
        return nullptr;
    return context.program.Window()->GetExperiment().GetMatchMatrix().FindMatch(picker.scannerGel, picker.pickerGel);
}

}  // namespace

TQ_COMMAND_ROWS(FileMenu)
{
    using namespace programtest;
    using namespace programtest::rows;
    return {
        Menu(1911, "New Experiment...", kAll).Opens("Database Experiment Manager"),
        Menu(1910, "Open Experiment...", kAll).Opens("Database Experiment Manager"),
        Key(1910, "Ctrl+O", "Open Experiment... by its key", kAll).Opens("Database Experiment Manager"),
        Menu(1912, "Close Experiment", kWindow)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                send();
                context.program.RunIdle();
                EXPECT_EQ(context.program.Window(), nullptr) << "the experiment window is still open";
            })
            .Destructive(),
        Menu(1913, "Import Experiment...", kAll).Opens("Select an experiment file to import"),
        Menu(1914, "Export Experiment...", kWindow).Opens("Export the experiment as..."),
        Submenu(1920, "Table", kStatistics),
        Menu(12409, "Table > Import Superspot Metadata Values...", S::Step111 | S::PairMatch | S::Picker)
            .Opens("Choose Superspot Metadata File..."),
        Menu(1921, "Table > Export Table to File...", kStatistics).Opens("Save results in file..."),
        Menu(1922, "Table > Generate HTML Report...", S::Step111 | S::ReadOnly)
            .Opens("HTML-Report"),
        Submenu(1925, "Spot Picker", kAll),
        // GTK's open chooser takes no typed path before its file list has
        // loaded, which nothing here can wait for: the chooser showing is
        // the effect checked.
        Menu(1926, "Spot Picker > Load Picker Image...", kPickerGel).NeedsGel().Opens("Select picker image file"),
        Menu(1927, "Spot Picker > Acquire Bruker Picker Image...", kNone).NeedsGel()
            .Note("the Bruker image tool does not exist here, so the item stays disabled"),
        // The picker image's matching runs again: vectors taken from its
        // match come back.
        Menu(1928, "Spot Picker > Redo Picker Image Matching", S::Picker)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                PairMatch* match = PickerMatch(context);
                ASSERT_NE(match, nullptr) << "no match of the picker image";
                match->Vectors().SetSize(0);
                send();
                match = PickerMatch(context);
                ASSERT_NE(match, nullptr) << "the picker image's match went";
                EXPECT_GT(match->Vectors().Count(), 0) << "no vectors after matching again";
            }),
        // The scanner gel's spots, moved through the match, become the
        // picker image's spots.
        Menu(1929, "Spot Picker > Transform Spots to Picker Image", S::Picker)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                const PickerState picker = PickerOf(context);
                ASSERT_TRUE(picker.HasPickerImage());
                send();
                EXPECT_EQ(picker.pickerGel->Spots().GetCount(), picker.scannerGel->Spots().GetCount());
            }),
        Submenu(1930, "Spot Picker > Export Pick List To", kPickerGel).NeedsGel(),
        Menu(1932, "Export Pick List To > Marvello Cortinel ...", kPickerGel).EffectIn(S::Step111).Opens("Save"),
        Menu(1933, "Export Pick List To > Genetix GelPix...", kPickerGel).EffectIn(S::Step111).Opens("Export Spot List"),
        Menu(1934, "Export Pick List To > Amersham Ettan...", kPickerGel)
            .EffectIn(S::Step111)
            .Opens("No ETTAN reference marker defined", wxID_OK),
        Menu(1937, "Export Pick List To > Shimadzu Xcise...", kPickerGel).EffectIn(S::Step111).Opens("Save"),
        Menu(1938, "Export Pick List To > Genomic Solutions ProPic...", kPickerGel).EffectIn(S::Step111).Opens("Save"),
        Menu(1935, "Export Pick List To > Bruker ProteinScape...", kNone)
            .Note("no ProteinScape client here: disabled from the start"),
        Menu(1936, "Export Pick List To > Bruker Proteineer SP...", kPickerGel)
            .EffectIn(S::Step111)
            .Opens("Bruker export directory does not exist.", wxID_OK),
        Menu(1931, "Export Pick List To > Excel via OLE...", kPickerGel).EffectIn(S::Step111).Opens("Export Spot List"),
        Menu(1939, "Spot Picker > Spot Cutter Wizard...", kWindow)
            .EffectIn(S::Step103)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                send();
                context.program.RunIdle();
                SpotCutterWizard* wizard = ShownWindow<SpotCutterWizard>();
                EXPECT_NE(wizard, nullptr) << "the spot cutter wizard did not open";
                if (wizard != nullptr)
                    wizard->Destroy();
                context.program.RunIdle();
            }),
        Submenu(1940, "Sarnoquel", kAll),
        Menu(1941, "Sarnoquel > Send Plate to Sarnoquel", kWindow).Opens("Send Plate to Sarnoquel"),
        Menu(1942, "Sarnoquel > Import Identification Data from Sarnoquel", kWindow)
            .Opens("Import Identification Data from Sarnoquel"),
        Submenu(1915, "Export Image", kOneView).NeedsGel(),
        Menu(1916, "Export Image > To Clipboard", kOneView)
            .EffectIn(S::Step103)
            .Does(PutsAPictureOnTheClipboard),
        Menu(1917, "Export Image > To File...", kOneView).EffectIn(S::Step103).Opens("Save"),
        Menu(1919, "Print...", kOneView | kPairMatchWindow).EffectIn(S::Step103).Opens("Poster Preview"),
        Menu(12442, "Metadata Keys...", S::NoExperiment | kWritable).Does(ShowsWindow<MetadataKeysFrame>()),
        Menu(1901, "Exit", kAll)
            .Does([](EffectContext& context, const std::function<void()>& send) {
                send();
                context.program.RunIdle();
                EXPECT_FALSE(context.program.FrameAlive()) << "the main window is still there";
            })
            .Destructive(),
    };
}
