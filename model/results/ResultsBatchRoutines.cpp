/*
 * Exports an experiment's superspot table without any window and offers that export to the batch
 * interpreter as a plain function pointer. The export borrows the experiment's own comparison,
 * fills it with gels if it is empty, shows all columns and hands the list to the table writer.
 */
#include "model/results/ResultsBatchRoutines.h"

#include "core/exchange/BatchRoutines.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "model/results/AnalysisSetList.h"
#include "model/results/TableExport.h"

#include <utility>

namespace {

// Compares every gel of the experiment while it lives, when the comparison
// compared none.
class ExperimentGelsCompared {
public:
    ExperimentGelsCompared(Experiment& experiment, GelComparison& comparison) : comparison_(comparison)
    {
        if (comparison.GelCount() != 0)
            return;
        filled_ = true;
        for (int g = 0; g < experiment.GetCount(); ++g) {
            GelGroup* group = experiment.Item(g);
            for (int i = 0; i < group->GetCount(); ++i)
                comparison.AddGel(group->Item(i));
        }
    }
    ~ExperimentGelsCompared()
    {
        if (filled_)
            comparison_.ClearGels();
    }
    ExperimentGelsCompared(const ExperimentGelsCompared&) = delete;
    ExperimentGelsCompared& operator=(const ExperimentGelsCompared&) = delete;

private:
    GelComparison& comparison_;
    bool filled_ = false;
};

}  // namespace

bool ExportExperimentResultsTable(Experiment& experiment, const std::string& path)
{
    GelComparison& comparison = experiment.GetMultiMatch().Comparison();
    // Declared before the list, so the borrowed gels are cleared only after the list and its table
    // are destroyed.
    const ExperimentGelsCompared gels(experiment, comparison);
    AnalysisSetList list(comparison);
    SuperSpotGridTable& table = list.GetTable();
    for (const int id : table.GetColumnIds())
        table.SetColumnVisible(id, true);
    table.UpdateColumnCount();
    return ExportGridTable(path, list);
}

void InstallResultsBatchRoutines()
{
    // Reads the current set first and changes one entry, so routines installed by others stay in
    // place.
    BatchRoutines routines = GetBatchRoutines();
    routines.exportResultsTable = &ExportExperimentResultsTable;
    SetBatchRoutines(std::move(routines));
}
