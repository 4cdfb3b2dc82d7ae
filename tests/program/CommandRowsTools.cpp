// The Tools, Options and Help menus.
#include "tests/program/CommandRowHelpers.h"

#include "app/OperationHistoryDialog.h"
#include "compare/ColourSchemeDialog.h"
#include "compare/RegulationFactorsFrame.h"
#include "gui/CommandIds.h"
#include "gui/settings/SpotDetectionWizardDialog.h"
#include "results/AnalysisSetFrame.h"
#include "viewer/HistogramDialog.h"

// The macro registers this function during static initialisation, and the rows are built later,
// when the test gathers them. Effects checked in the same state run in list order in one running
// program, so what a row changes is still there for the rows after it.
TQ_COMMAND_ROWS(ToolsMenu)
{
    using namespace programtest;
    using namespace programtest::rows;
    // The analysis step on the Experiment page with gels in the analysis:
    // a read-only experiment shows its sets and factors too.
    const States analysis = S::Step111 | S::ReadOnly | S::HistoryView;
    // A command may have several rows. CheckEnabled skips Key rows, so a command's menu row proves
    // where it is enabled and its key row proves that the key press has the effect. Replicate
    // Quality Test carries NeedsGel although it is kNone, because the marks are compared with the
    // enable rules in both directions.
    return {
        Menu(cmd::kOperationHistory, "Operation History / Undo...", kAll).Does(ShowsWindow<OperationHistoryDialog>()),
        Menu(cmd::kHistogram, "Histogram...", kWritableOneView).NeedsGel().Does(ShowsWindow<HistogramDialog>()),
        Key(cmd::kHistogram, "H", "Histogram... by its key", kWritableOneView)
            .EffectIn(S::Step103)
            .Does(ShowsWindow<HistogramDialog>()),
        Menu(cmd::kColorScheme, "Color Scheme...", kWritableOneView).NeedsGel().Does(ShowsWindow<ColourSchemeDialog>()),
        Menu(cmd::kParameterWizard, "Parameter Wizard...", S::Step102).NeedsGel()
            .Does(ShowsWindow<SpotDetectionWizardDialog>()),
        Menu(cmd::kSpotExpressions, "Spot Expressions...", analysis).Does(ShowsWindow<RegulationFactorsFrame>()),
        Key(cmd::kSpotExpressions, "Y", "Spot Expressions... by its key", analysis)
            .Does(ShowsWindow<RegulationFactorsFrame>()),
        Menu(cmd::kAnalysisSets, "Analysis Sets...", analysis).Does(ShowsWindow<AnalysisSetFrame>()),
        // A read-only experiment's sets show, and its window edits nothing.
        Menu(cmd::kAnalysisSets, "Analysis Sets... of a read-only experiment", analysis)
            .EffectIn(S::HistoryView)
            .Does(ShowsWindow<AnalysisSetFrame>()),
        Menu(cmd::kReplicateQualityTest, "Replicate Quality Test...", kNone).NeedsGel()
            .Note("needs exactly two selected gels; no state selects two"),
    };
}

// Each dialog here gets the default answer of Opens, wxID_CANCEL, so a row proves that the command
// reaches its dialog and does not confirm it.
TQ_COMMAND_ROWS(OptionsMenu)
{
    using namespace programtest;
    using namespace programtest::rows;
    // The states are checked both ways: a row with S::NoExperiment alone must be disabled once an
    // experiment is open, and one with S::NoExperiment | kWritable must be disabled in ReadOnly
    // and HistoryView, which kWritable leaves out.
    return {
        Menu(cmd::kDatabaseSettings, "Database Settings...", S::NoExperiment).Opens("Database Settings"),
        Menu(cmd::kCreateDatabase, "Create Database...", S::NoExperiment).Opens("Create Database"),
        Menu(cmd::kConnectToDatabase, "Connect to Database...", S::NoExperiment).Opens("Connect to database"),
        Menu(cmd::kImportDatabase, "Import Database...", kNone).Note("for SQL Server databases only"),
        Menu(cmd::kSetDefaultImagesFolder, "Set Default Images Folder...", S::NoExperiment | kWritable).Opens("folder"),
        Menu(cmd::kDeleteOperationHistory, "Delete Operation History...", S::NoExperiment)
            .Opens("Delete Operation History"),
        Menu(cmd::kIdentificationServerSetup, "Setup Sarnoquel Connection...", S::NoExperiment | kWritable)
            .Opens("Sarnoquel Connection Setup"),
        Menu(cmd::kProteinScapeLogin, "Set Bruker ProteinScape Login...", kNone).Note("no ProteinScape client here"),
        Menu(cmd::kHtmlReportSettings, "HTML Report Settings...", S::NoExperiment | kWritable)
            .Opens("HTML Report Settings"),
    };
}

TQ_COMMAND_ROWS(HelpMenu)
{
    using namespace programtest;
    using namespace programtest::rows;
    // With kAll the items must be enabled in every state, but each dialog is opened in one state,
    // the first that AllStates() gives.
    return {
        Menu(cmd::kDumpSystemConfiguration, "Dump System Configuration...", kAll).Opens("Save system configuration"),
        Menu(cmd::kAbout, "About...", kAll).Opens("Tessarune"),
    };
}
