/*
 * Builds an experiment through a batch run and opens it for window tests. SetUp registers the
 * readers and services the batch works with before MakeExperiment writes and runs a script. The id
 * found under the script's experiment name then goes to OpenCompared, which fills the comparison
 * group by group and builds list_ on it. Because list_ rests on the open experiment's comparison,
 * TearDown and CloseExperiment both drop it before the experiment goes.
 */
#include "tests/results/BatchExperimentGui.h"

#include "analysis/GelImageAnalysisServices.h"
#include "core/exchange/BatchProcessor.h"
#include "core/experiment/ExperimentStore.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/MetadataServices.h"
#include "scanfile/ScanFileImport.h"
#include "tests/model/results/TwoGroupGels.h"

#include <fstream>

namespace fs = std::filesystem;

void BatchExperimentGui::SetUp()
{
    ExperimentGuiFixture::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // asked for here before scratch_ or core_ is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    previous_ = GetBatchRoutines();
    restore_ = true;
    RegisterScanFileReaders();
    RegisterGelImageAnalysis();
    InstallMetadataServices();
    ClearMetadataCaches();
    gels_ = scratch_->Dir() / "gels";
    fs::create_directories(gels_ / "control");
    fs::create_directories(gels_ / "treated");
    WriteTwoGroupGels(gels_);
    experimentId_ = MakeExperiment("table");
    ASSERT_GT(experimentId_, 0);
    experiment_ = OpenCompared(experimentId_);
    ASSERT_NE(experiment_, nullptr);
}

void BatchExperimentGui::TearDown()
{
    list_.reset();
    ExperimentGuiFixture::TearDown();
    ClearMetadataCaches();
    UninstallMetadataServices();
    // restore_ is set only after previous_ was saved; without it, a SetUp that ended early would
    // make this install default-constructed routines.
    if (restore_)
        SetBatchRoutines(previous_);
}

int BatchExperimentGui::MakeExperiment(const std::string& name)
{
    const fs::path batch = scratch_->Dir() / ("make-" + name + ".txt");
    std::ofstream(batch) << "NEW " << name << "\n"
                         << "GROUP Control\n"
                         << "GEL " << (gels_ / "control").string() << "/\n"
                         << "GROUP Treated\n"
                         << "GEL " << (gels_ / "treated").string() << "/*.tif\n"
                         << "PROCESS\n"
                         << "QUIT\n";
    BatchProcessor processor(core_);
    EXPECT_EQ(processor.RunFile(batch.string()), -1);
    // Each recorded message fails the test, then the list is emptied so that later checks see only
    // messages of their own.
    for (const RecordingCore::AskCall& call : core_.askCalls)
        ADD_FAILURE() << "the batch said: " << call.text;
    core_.askCalls.clear();
    return ExperimentStore(Db()).FindExperimentByName(&name, 0);
}

Experiment* BatchExperimentGui::OpenCompared(int experimentId)
{
    Experiment* experiment = core_.OpenExperiment(experimentId);
    if (experiment == nullptr)
        return nullptr;
    EXPECT_TRUE(experiment->EnsureGroupsLoaded());
    GelComparison& comparison = experiment->GetMultiMatch().Comparison();
    for (int g = 0; g < experiment->GetCount(); ++g) {
        GelGroup* group = experiment->Item(g);
        for (int i = 0; i < group->GetCount(); ++i)
            comparison.AddGel(group->Item(i));
    }
    list_ = std::make_unique<AnalysisSetList>(comparison);
    return experiment;
}

void BatchExperimentGui::CloseExperiment(Experiment* experiment)
{
    list_.reset();
    core_.Experiments().Remove(experiment, true);
    ClearMetadataCaches();
}
