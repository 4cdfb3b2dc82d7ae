// The Tools, Options and Help menus.
#include "tests/program/CommandRowHelpers.h"

#include "app/OperationHistoryDialog.h"
#include "compare/ColourSchemeDialog.h"
#include "compare/RegulationFactorsFrame.h"
#include "results/AnalysisSetFrame.h"
#include "viewer/HistogramDialog.h"

TQ_COMMAND_ROWS(ToolsMenu)
{
    using namespace programtest;
    using namespace programtest::rows;
    const States writableViews = S::Step101 | S::Step103 | S::Step103Selection | S::Step111;
    return {
        Menu(1907, "Operation History / Undo...", kAll).Does(ShowsWindow<OperationHistoryDialog>()),
        Menu(12440, "Histogram...", writableViews).Does(ShowsWindow<HistogramDialog>()),
        Key(12440, "H", "Histogram... by its key", writableViews).EffectIn(S::Step103).Does(ShowsWindow<HistogramDialog>()),
        Menu(12441, "Color Scheme...", kWritable).Does(ShowsWindow<ColourSchemeDialog>()),
        Menu(12371, "Parameter Wizard...", kNone).Note("allowed at step 102 only, which no state shows"),
        Menu(1924, "Spot Expressions...", S::Step111).Does(ShowsWindow<RegulationFactorsFrame>()),
        Key(1924, "Y", "Spot Expressions... by its key", S::Step111).Does(ShowsWindow<RegulationFactorsFrame>()),
        Menu(1923, "Analysis Sets...", S::Step111).Does(ShowsWindow<AnalysisSetFrame>()),
        Menu(1986, "Replicate Quality Test...", kNone).Note("needs exactly two selected gels; no state selects two"),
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
