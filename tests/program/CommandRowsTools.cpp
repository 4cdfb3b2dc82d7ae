// The Tools, Options and Help menus.
#include "tests/program/CommandRowHelpers.h"

#include "app/OperationHistoryDialog.h"
#include "compare/ColourSchemeDialog.h"
#include "compare/RegulationFactorsFrame.h"
#include "gui/settings/SpotDetectionWizardDialog.h"
#include "results/AnalysisSetFrame.h"
#include "viewer/HistogramDialog.h"

TQ_COMMAND_ROWS(ToolsMenu)
{
    using namespace programtest;
    using namespace programtest::rows;
    // The analysis step on the Experiment page with gels in the analysis:
    // a read-only experiment shows its sets and factors too.
    const States analysis = S::Step111 | S::ReadOnly | S::HistoryView;
    return {
        Menu(1907, "Operation History / Undo...", kAll).Does(ShowsWindow<OperationHistoryDialog>()),
        Menu(12440, "Histogram...", kWritableOneView).NeedsGel().Does(ShowsWindow<HistogramDialog>()),
        Key(12440, "H", "Histogram... by its key", kWritableOneView)
            .EffectIn(S::Step103)
            .Does(ShowsWindow<HistogramDialog>()),
        Menu(12441, "Color Scheme...", kWritableOneView).NeedsGel().Does(ShowsWindow<ColourSchemeDialog>()),
        Menu(12371, "Parameter Wizard...", S::Step102).NeedsGel().Does(ShowsWindow<SpotDetectionWizardDialog>()),
        Menu(1924, "Spot Expressions...", analysis).Does(ShowsWindow<RegulationFactorsFrame>()),
        Key(1924, "Y", "Spot Expressions... by its key", analysis).Does(ShowsWindow<RegulationFactorsFrame>()),
        Menu(1923, "Analysis Sets...", analysis).Does(ShowsWindow<AnalysisSetFrame>()),
        // A read-only experiment's sets show, and its window edits nothing.
        Menu(1923, "Analysis Sets... of a read-only experiment", analysis)
            .EffectIn(S::HistoryView)
            .Does(ShowsWindow<AnalysisSetFrame>()),
        Menu(1986, "Replicate Quality Test...", kNone).NeedsGel().Note("needs exactly two selected gels; no state selects two"),
    };
}

TQ_COMMAND_ROWS(OptionsMenu)
{
    using namespace programtest;
    using namespace programtest::rows;
    return {
        Menu(12411, "Database Settings...", S::NoExperiment).Opens("Database Settings"),
        Menu(12437, "Create Database...", S::NoExperiment).Opens("Create Database"),
        Menu(12438, "Connect to Database...", S::NoExperiment).Opens("Connect to database"),
        Menu(12439, "Import Database...", kNone).Note("for SQL Server databases only"),
        Menu(12410, "Set Default Images Folder...", S::NoExperiment | kWritable).Opens("folder"),
        Menu(1908, "Delete Operation History...", S::NoExperiment).Opens("Delete Operation History"),
        Menu(12435, "Setup Sarnoquel Connection...", S::NoExperiment | kWritable).Opens("Sarnoquel Connection Setup"),
        Menu(1906, "Set Bruker ProteinScape Login...", kNone).Note("no ProteinScape client here"),
        Menu(12432, "HTML Report Settings...", S::NoExperiment | kWritable).Opens("HTML Report Settings"),
    };
}

TQ_COMMAND_ROWS(HelpMenu)
{
    using namespace programtest;
    using namespace programtest::rows;
    return {
        Menu(1904, "Dump System Configuration...", kAll).Opens("Save system configuration"),
        Menu(1902, "About...", kAll).Opens("Tessarune"),
    };
}
