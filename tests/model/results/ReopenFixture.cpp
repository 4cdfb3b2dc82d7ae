/*
 * Prepares, drives and describes experiments so that a test can compare a live session with the
 * same experiment opened again. The fixture writes replicate gels and installs the batch routines,
 * batch texts are then run on a core, and a restart closes the first core before a second one
 * opens the same database. Around that, free functions change an experiment through its operations
 * and turn its statistics and set members into plain text. Those texts are compared as strings, so
 * the order of rows, groups and columns in them must stay the same from run to run.
 */
#include "tests/model/results/ReopenFixture.h"

#include "analysis/GelImageAnalysisServices.h"
#include "core/analysisset/AnalysisSet.h"
#include "core/analysisset/AnalysisSets.h"
#include "core/exchange/BatchProcessor.h"
#include "core/gel/Gel.h"
#include "core/journal/OperationScope.h"
#include "core/multimatch/SuperSpot.h"
#include "core/operation/OperationManager.h"
#include "model/results/ColumnCatalogue.h"
#include "model/results/ResultsBatchRoutines.h"
#include "scanfile/ScanFileImport.h"
#include "tests/model/results/ReplicateGels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace reopen {

namespace fs = std::filesystem;

// Binary mode keeps line ends as they are on disk, so a byte comparison sees them. A file that
// can't be opened gives an empty string.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& path, const std::string& text)
{
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before any reader opens it.
    std::ofstream(path, std::ios::binary) << text;
}

// The first line where two texts part, for a failure message that names it.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    std::istringstream first(a);
    std::istringstream second(b);
    std::string x;
    std::string y;
    for (int line = 1;; ++line) {
        // Both streams are read before either result is tested, so they stay on the same line
        // number. Since getline drops the line end, "a" and "a\n" part nowhere here and reach the
        // message about line ends.
        const bool moreA = static_cast<bool>(std::getline(first, x));
        const bool moreB = static_cast<bool>(std::getline(second, y));
        if (!moreA && !moreB)
            return "no line differs (the line ends do)";
        if (moreA != moreB || x != y)
            return "line " + std::to_string(line) + ":\n  in the session: " + (moreA ? x : "(none)") +
                   "\n  opened again:   " + (moreB ? y : "(none)");
    }
}

std::string Exact(double value)
{
    char text[40];
    // Seventeen significant digits tell any two different finite doubles apart: 0.1 becomes
    // 0.10000000000000001.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The comparison belongs to the experiment and is only referred to here, so the experiment must
// outlive this object.
AllGelsCompared::AllGelsCompared(Experiment& experiment) : comparison_(experiment.GetMultiMatch().Comparison())
{
    comparison_.ClearGels();
    for (int g = 0; g < experiment.GetCount(); ++g) {
        GelGroup* group = experiment.Item(g);
        for (int i = 0; i < group->GetCount(); ++i)
            comparison_.AddGel(group->Item(i));
    }
}

AllGelsCompared::~AllGelsCompared()
{
    // The list is left empty; gels that were compared before the constructor ran are not put back.
    comparison_.ClearGels();
}

// What the statistics columns give for every row and group, each group
// against the other one (the table's reference groups), and each spot's
// normalized intensity, all with every digit.
std::string StatisticsText(AnalysisSetList& list)
{
    SuperSpotGridTable& table = list.GetTable();
    const int groups = table.GetGroupCount();
    // With two groups the references are 0 to 1 and 1 to 0; with three they are 1, 2 and 0. A
    // single group gets itself, index 0.
    for (int g = 0; g < groups; ++g)
        table.SetReferenceGroup(g, groups > 1 ? (g + 1) % groups : 0);
    namespace id = column_id;
    const int statistics[] = {id::kRegulationFactor, id::kAverage,  id::kCoefficientOfVariation,
                              id::kGroupFrequency,   id::kTTest,    id::kFTest,
                              id::kMannWhitney,      id::kKolmogorovSmirnov};
    const TableColumn* intensity = table.FindColumn(id::kIntensity);
    std::string out;
    for (int row = 0; row < table.GetRowCount(); ++row) {
        const std::optional<ComparedSuperSpot> superSpot = table.GetRowSuperSpot(row);
        if (!superSpot)
            continue;
        out += std::to_string(superSpot->Get().DatabaseId());
        for (int g = 0; g < groups; ++g) {
            out += " |";
            for (const int column : statistics) {
                const TableColumn* found = table.FindColumn(column);
                if (found == nullptr)
                    continue;
                // Statistics are asked for by group with -1 as the gel; the intensities below are
                // asked for by gel with -1 as the group.
                const CellValue value = table.GetCellValue(row, *found, g, -1, nullptr);
                // A cell holds its number in a member chosen by the column's type, so the type has
                // to be looked at before reading it.
                out += " " + (found->valueType == ColumnValueType::Integer ? std::to_string(value.integer) : Exact(value.real));
            }
        }
        out += " | I";
        for (int k = 0; k < superSpot->GetGelCount(); ++k) {
            Spot* spot = superSpot->SpotOnGel(k);
            // A dash holds the place of a gel without a spot, so later values keep their position
            // and a missing spot differs from a zero intensity.
            out += " " + (spot != nullptr && intensity != nullptr
                              ? Exact(table.GetCellValue(row, *intensity, -1, k, spot).real)
                              : std::string("-"));
        }
        out += "\n";
    }
    return out;
}

// Each analysis set by name with the superspots it holds, per group.
std::string MembersText(AnalysisSetList& list)
{
    const SuperSpotGridTable& table = list.Table();
    const int groups = table.GetGroupCount();
    std::string out;
    for (int s = 0; s < list.SetCount(); ++s) {
        AnalysisSet* set = list.SetAt(s);
        out += set->Name() + ":";
        for (int row = 0; row < table.GetRowCount(); ++row) {
            const std::optional<ComparedSuperSpot> superSpot = table.GetRowSuperSpot(row);
            if (!superSpot)
                continue;
            // Made anew with all ones for each row, so that no group marks carry over from the row
            // before.
            std::vector<uint8_t> perGroup(static_cast<std::size_t>(groups), 1);
            if (!list.IsMember(set, *superSpot, perGroup))
                continue;
            out += " " + std::to_string(superSpot->Get().DatabaseId());
            // For a disjunct set the marks follow the id: 1, 0 for superspot 12 prints "12(+-)".
            if (set->HasFlag(AnalysisSet::kDisjunct)) {
                out += "(";
                for (const uint8_t in : perGroup)
                    out += in != 0 ? '+' : '-';
                out += ")";
            }
        }
        out += "\n";
    }
    return out;
}

// Analysis sets as a user makes them in the Analysis step: a filter on the
// regulation factor, one on the t-test, hand-picked members, a union of two
// sets, and the bands of a factor threshold. Each is stored through its
// operation.
void MakeAnalysisSets(AnalysisSetList& list)
{
    namespace id = column_id;
    AnalysisSets& sets = list.Sets();
    const auto make = [&](const std::string& name, int32_t flags) -> AnalysisSet& {
        // The list of sets takes ownership; the reference handed back points to the set held
        // there.
        AnalysisSet* set = sets.AppendSet(std::make_unique<AnalysisSet>(list.NextSetId(), &sets));
        set->SetProperties(name, "", RgbColour{200, 40, 40}, false, AnalysisSet::kNameBit | AnalysisSet::kColourBit);
        set->SetFlags(flags);
        return *set;
    };
    AnalysisSet& up = make("up", AnalysisSet::kFiltersDecide);
    up.AddFilter(id::kRegulationFactor, 1.5f, 100.0f, false, true, {1}, 1.0f);
    EXPECT_TRUE(OperationManager::UpdateAnalysisSet(sets, up, false));
    AnalysisSet& significant = make("significant", AnalysisSet::kFiltersDecide | AnalysisSet::kDisjunct);
    significant.AddFilter(id::kTTest, 0.0f, 0.05f, false, true, {}, 1.0f);
    EXPECT_TRUE(OperationManager::UpdateAnalysisSet(sets, significant, false));

    AnalysisSet& picked = make("picked", AnalysisSetList::kEmptySet);
    // The empty set goes through its own update before members are added to it.
    EXPECT_TRUE(OperationManager::UpdateAnalysisSet(sets, picked, false));
    SuperSpotGridTable& table = list.GetTable();
    // A table with fewer than three rows just gives fewer picks.
    for (int row = 0; row < table.GetRowCount() && row < 3; ++row)
        table.SetSuperSpotSelected(*table.GetRowSuperSpotPointer(row), true);
    EXPECT_TRUE(OperationManager::AddRemoveAnalysisSetSpots(sets, picked, true, true));

    AnalysisSet& either = make("either", AnalysisSet::kOperationDecides);
    // The union names its operands by id, so both sets must exist by now.
    either.SetOperation(AnalysisSet::kUnion, up.Id(), picked.Id());
    EXPECT_TRUE(OperationManager::UpdateAnalysisSet(sets, either, false));

    EXPECT_TRUE(OperationManager::AddFactorLimit(sets, 1.5));
}

void MakeAverageGels(Experiment& experiment)
{
    experiment.Settings().Live().CreateAverageGelImages = true;
    Workflow& workflow = experiment.GetWorkflow();
    // ASSERT leaves only this function, so a caller that must not go on has to check for a fatal
    // failure itself.
    ASSERT_LT(workflow.SetStepById(110), workflow.StepCount());
    ASSERT_TRUE(OperationManager::CreateAverageGels(experiment));
    // The reached step is moved first, because the next call stores it under the operation that
    // averaging left as current.
    workflow.SetReachedIndex(workflow.IndexOfStep(111), true);
    SaveStepCompleted(experiment, experiment.CurrentOperationId());
    int averages = 0;
    // Looks only at position 0 of each group, where the average gel is expected; the scanned gels
    // therefore sit one position further on afterwards.
    for (int g = 0; g < experiment.GetCount(); ++g)
        averages += experiment.Item(g)->Item(0)->IsAverageGel() ? 1 : 0;
    EXPECT_EQ(averages, experiment.GetCount());
}


// ---- ReopenFixture ----------------------------------------------------------

void ReopenFixture::SetUp()
{
    ExperimentFixture::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    previous_ = GetBatchRoutines();
    // Set only once the earlier routines are saved, so a skipped or failed setup doesn't make
    // TearDown install an empty set.
    restore_ = true;
    RegisterScanFileReaders();
    RegisterGelImageAnalysis();
    InstallResultsBatchRoutines();
    // A copy of the installed routines, which tests can wrap and install again without losing the
    // originals.
    programRoutines_ = GetBatchRoutines();
    gels_ = scratch_->Dir() / "gels";
    out_ = scratch_->Dir() / "out";
    fs::create_directories(out_);
    replicategels::Write(gels_);
}

void ReopenFixture::TearDown()
{
    if (restore_)
        SetBatchRoutines(previous_);
}

std::string ReopenFixture::MakeAndProcess(const std::string& name, const std::string& more) const
{
    // The extra lines run after PROCESS and must bring their own line ends, or QUIT would join the
    // last of them.
    return "NEW " + name + "\n"
           "GROUP Control\n"
           "GEL " + (gels_ / "control").string() + "/*.tif\n"
           "GROUP Treated\n"
           "GEL " + (gels_ / "treated").string() + "/*.tif\n"
           "PROCESS\n" + more + "QUIT\n";
}

void ReopenFixture::MakeMfaExperiment(const std::string& name)
{
    Experiment& experiment = Create(name);
    ASSERT_TRUE(OperationManager::CreateMfaGroups(experiment, 3));
    experiment.SyncSettingsWithMfaMode(true);
    ASSERT_EQ(experiment.GetCount(), 3);
    // Indexed by gel, while the loop below goes by channel: the first triplet ends up as ips1, a1,
    // b1, in group order.
    std::vector<std::vector<Gel*>> triplets(2);
    for (int c = 0; c < 3; ++c) {
        const char* names[] = {"ips", "a", "b"};
        for (int k = 0; k < 2; ++k) {
            const fs::path file = gels_ / "mfa" / (std::string(names[c]) + std::to_string(k + 1) + ".tif");
            Gel* gel = experiment.Item(c)->AddGelForFile(file.string());
            ASSERT_NE(gel, nullptr);
            triplets[static_cast<std::size_t>(k)].push_back(gel);
        }
    }
    for (const std::vector<Gel*>& triplet : triplets)
        ASSERT_TRUE(OperationManager::SetMfaTriplet(experiment, triplet));
    // Taken out of the core so that a following batch has to OPEN it by name.
    core_.Experiments().Remove(&experiment, true);
}

int ReopenFixture::Run(RecordingCore& core, const std::string& name, const std::string& text)
{
    const fs::path batch = out_ / name;
    WriteText(batch, text);
    BatchProcessor processor(core);
    const int result = processor.RunFile(batch.string());
    for (const RecordingCore::AskCall& call : core.askCalls)
        ADD_FAILURE() << name << " said: " << call.text;
    // Cleared so that a second run on the same core doesn't report these messages again.
    core.askCalls.clear();
    return result;
}

RecordingCore& ReopenFixture::Restart()
{
    // The experiments go before the connection, and both before the second core opens the
    // database. Pointers to experiments of the first core are dead from here on, so anything
    // needed from them must be read beforehand.
    core_.Experiments().DeleteAll();
    core_.SetDatabase(nullptr);
    reopened_ = std::make_unique<RecordingCore>();
    EXPECT_TRUE(reopened_->OpenDatabase(true));
    EXPECT_TRUE(reopened_->Database() != nullptr && reopened_->Database()->IsOpen());
    // Messages from opening are dropped, so the next run reports only its own.
    reopened_->askCalls.clear();
    return *reopened_;
}

}  // namespace reopen
