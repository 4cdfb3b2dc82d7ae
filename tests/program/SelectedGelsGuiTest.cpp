// Commands act on the gels the person selected, through the program's own
// input: with one gel panel clicked a command that works on gels changes
// that gel and no other (its operation's rows name that gel alone, the
// others' flags stay); Clear Spots at the detection step and the operation
// history's Undo; the spot cutter wizard's road from the picker image to the
// pick list; an MFA experiment's matches and normalization; and the batch
// commands that clear spots and matches.
#include "app/MainFrame.h"
#include "app/OperationHistoryDialog.h"
#include "core/database/DatabaseManager.h"
#include "core/database/QueryRows.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentStore.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "export/PickerImagePanel.h"
#include "export/SpotCutterWizard.h"
#include "gui/CommandIds.h"
#include "viewer/GelView.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ZoomViewPanel.h"

#include "tests/program/BatchExperiment.h"
#include "tests/program/CommandRowHelpers.h"
#include "tests/program/ProgramHarness.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include <wx/button.h>
#include <wx/wizard.h>

namespace programtest {
namespace {

namespace fs = std::filesystem;

// The gel every row selects: trt2, not the gel the states show in the zoom
// view (ctl1).
constexpr int kGroup = 1;
constexpr int kGel = 1;

class SelectedGelsGui : public ProgramGui {
public:
    // Public: the rows' checks use them.
    Experiment& Experiment_() { return Window()->GetExperiment(); }

    Gel* GelAt(int group, int gel) { return Experiment_().Item(group)->Item(gel); }

    // The experiment panel with only the gel panel (group, gel) selected.
    void SelectOnly(int group, int gel)
    {
        ShowPanelsWithNoGelSelected();
        ClickGelPanel(group, gel);
        RunIdle();
        ASSERT_EQ(Window()->SelectedGels(), std::vector<Gel*>{GelAt(group, gel)});
    }

    // The latest operation of the type; 0 without one.
    int LatestOperation(const std::string& type)
    {
        int id = 0;
        EXPECT_TRUE(Database().QueryValue("SELECT MAX(id) FROM tqt_operations WHERE oper_type = ?",
                                          {SqlParam::Text(type)}, id));
        return id;
    }

    // The rows that the operation wrote or ended, which belong to the gel
    // (`own`) or to other gels: spots and their superspot links, gel rows,
    // the gels' object info, and the vectors of matches that pair (or do not
    // pair) the gel. Tables without a gel (the operation's own counts, the
    // experiment's attributes) are not counted.
    struct GelRows {
        int own = 0;
        std::map<std::string, int> others;  // table -> rows of other gels
    };
    GelRows RowsOfOperation(int operation, int id)
    {
        const int experiment = Experiment_().DatabaseId();
        GelRows rows;
        struct Query {
            const char* table;
            std::string own;
            std::string other;
            bool ends;  // the table's rows end (valid_to)
        };
        const std::string changed = "(valid_from = ? OR valid_to = ?)";
        const std::string vectorsChanged = "(v.valid_from = ? OR v.valid_to = ?)";
        const Query queries[] = {
            {"tqt_spots", "SELECT COUNT(*) FROM tqt_spots WHERE exper_id = ? AND " + changed + " AND gel_id = ?",
             "SELECT COUNT(*) FROM tqt_spots WHERE exper_id = ? AND " + changed + " AND gel_id <> ?", true},
            {"tqt_spot_superspots",
             "SELECT COUNT(*) FROM tqt_spot_superspots WHERE exper_id = ? AND " + changed + " AND gel_id = ?",
             "SELECT COUNT(*) FROM tqt_spot_superspots WHERE exper_id = ? AND " + changed + " AND gel_id <> ?",
             true},
            {"tqt_gels", "SELECT COUNT(*) FROM tqt_gels WHERE exper_id = ? AND valid_from = ? AND id = ?",
             "SELECT COUNT(*) FROM tqt_gels WHERE exper_id = ? AND valid_from = ? AND id <> ?", false},
            {"tqt_object_info",
             "SELECT COUNT(*) FROM tqt_object_info WHERE exper_id = ? AND " + changed +
                 " AND object_type = 'GEL' AND object_id = ?",
             "SELECT COUNT(*) FROM tqt_object_info WHERE exper_id = ? AND " + changed +
                 " AND object_type = 'GEL' AND object_id <> ?",
             true},
        };
        for (const Query& query : queries) {
            SqlParams params = {SqlParam::Int(experiment), SqlParam::Int(operation)};
            if (query.ends)
                params.push_back(SqlParam::Int(operation));
            params.push_back(SqlParam::Int(id));
            int own = 0;
            int other = 0;
            EXPECT_TRUE(Database().QueryValue(query.own, params, own)) << query.own;
            EXPECT_TRUE(Database().QueryValue(query.other, params, other)) << query.other;
            rows.own += own;
            if (other > 0)
                rows.others[query.table] = other;
        }
        const std::string vectors =
            "SELECT COUNT(*) FROM tqt_vectors v, tqt_matches m WHERE m.id = v.match_id AND m.exper0_id = ? AND " +
            vectorsChanged;
        const SqlParams params = {SqlParam::Int(experiment), SqlParam::Int(operation), SqlParam::Int(operation),
                                  SqlParam::Int(id), SqlParam::Int(id)};
        int own = 0;
        int other = 0;
        EXPECT_TRUE(Database().QueryValue(vectors + " AND (m.gel0_id = ? OR m.gel1_id = ?)", params, own));
        EXPECT_TRUE(Database().QueryValue(vectors + " AND m.gel0_id <> ? AND m.gel1_id <> ?", params, other));
        rows.own += own;
        if (other > 0)
            rows.others["tqt_vectors"] = other;
        return rows;
    }

    // Every gel's in-analysis flag, by name.
    std::map<std::string, bool> InAnalysis()
    {
        std::map<std::string, bool> flags;
        for (Gel* gel : Window()->AllGels())
            flags[gel->GetName()] = gel->InAnalysis();
        return flags;
    }

    std::set<std::string> ZoomViewGels()
    {
        std::vector<Gel*> gels;
        Window()->GetZoomViewGels(gels);
        std::set<std::string> names;
        for (Gel* gel : gels)
            names.insert(gel->GetName());
        return names;
    }
};

// A command that works on the selected gels, sent from the menu with one gel
// panel (trt2) selected, in a state where it is allowed: what it changes
// belongs to that gel alone.
struct OneGelRow {
    const char* name;
    State state;
    int id;
    // The journal type of the operation it writes; empty for commands
    // without one (their check says what they change).
    const char* operation;
    // Answers or set-up before the command (none when null).
    std::function<void(SelectedGelsGui&)> before;
    // The check of a command without an operation.
    std::function<void(SelectedGelsGui&, const std::function<void()>& send)> check;
};

TEST_P(SelectedGelsGui, ACommandWithOneSelectedGelChangesThatGelAlone)
{
    const auto yes = [](SelectedGelsGui&) { testgui::AnswerNextModal(wxID_YES); };
    const OneGelRow rows[] = {
        {"Clear Spots", State::Step102, cmd::kClearSpots, "DELETE_SPOTS", yes, {}},
        {"Detect Spots", State::Step102, cmd::kDetectSpots, "DETECT_SPOTS",
         [](SelectedGelsGui& test) {
             testgui::AnswerNextModal(wxID_YES);
             ASSERT_TRUE(test.ChooseMenuItem(cmd::kClearSpots)) << "Process > Clear Spots";
         },
         {}},
        {"Recalculate Pre-Match Normalization", State::Step102, cmd::kRecalculatePreMatchNormalization,
         "APPLY_SD_PARAM_WIZ", {}, {}},
        {"Invert", State::Step101, cmd::kInvertImages, "INVERT_IMAGES", {}, {}},
        {"Delete Gel Images", State::Step101, cmd::kDeleteGelImages, "REMOVE_GELS", yes, {}},
        {"Include in Analysis", State::Step103, cmd::kIncludeInAnalysis, "", {},
         [](SelectedGelsGui& test, const std::function<void()>& send) {
             std::map<std::string, bool> expected = test.InAnalysis();
             expected["trt2"] = true;
             send();
             EXPECT_EQ(test.InAnalysis(), expected);
         }},
        {"Remove from Analysis", State::Step111, cmd::kRemoveFromAnalysis, "", {},
         [](SelectedGelsGui& test, const std::function<void()>& send) {
             std::map<std::string, bool> expected = test.InAnalysis();
             expected["trt2"] = false;
             send();
             EXPECT_EQ(test.InAnalysis(), expected);
         }},
        {"Take to Zoom View", State::Step103, cmd::kTakeToZoomView, "", {},
         [](SelectedGelsGui& test, const std::function<void()>& send) {
             std::set<std::string> expected = test.ZoomViewGels();
             expected.insert("trt2");
             send();
             EXPECT_EQ(test.ZoomViewGels(), expected);
         }},
        {"Take to Zoom View and Table", State::Step103, cmd::kTakeToZoomViewAndTable, "", {},
         [](SelectedGelsGui& test, const std::function<void()>& send) {
             std::map<std::string, bool> analysis = test.InAnalysis();
             analysis["trt2"] = true;
             std::set<std::string> zoom = test.ZoomViewGels();
             zoom.insert("trt2");
             send();
             EXPECT_EQ(test.InAnalysis(), analysis);
             EXPECT_EQ(test.ZoomViewGels(), zoom);
         }},
    };
    bool first = true;
    for (const OneGelRow& row : rows) {
        SCOPED_TRACE(row.name);
        if (!first)
            RestartProgram();
        first = false;
        EnterState(row.state);
        ASSERT_FALSE(HasFatalFailure());
        SelectOnly(kGroup, kGel);
        ASSERT_FALSE(HasFatalFailure());
        // The id, not the gel: Delete Gel Images deletes it.
        ASSERT_EQ(GelAt(kGroup, kGel)->GetName(), "trt2");
        const int gel = GelAt(kGroup, kGel)->DatabaseId();
        if (row.before)
            row.before(*this);
        const auto send = [&] { ASSERT_TRUE(ChooseMenuItem(row.id)) << row.id << " is disabled"; };
        if (row.check) {
            row.check(*this, send);
            continue;
        }
        const int latest = LatestOperation(row.operation);
        send();
        const int operation = LatestOperation(row.operation);
        ASSERT_GT(operation, latest) << "no " << row.operation << " operation";
        const GelRows changed = RowsOfOperation(operation, gel);
        EXPECT_GT(changed.own, 0) << "the operation wrote nothing of the selected gel";
        for (const auto& [table, count] : changed.others)
            ADD_FAILURE() << table << ": " << count << " rows of other gels";
    }
}

// At the spot detection step Process > Clear Spots waits for a selection;
// with one gel clicked it ends that gel's spots (and the vectors of its
// matches) and no other's, and the operation history's Undo brings them
// back.
TEST_P(SelectedGelsGui, ClearSpotsAtTheDetectionStepEndsTheSelectedGelsSpotsUntilUndo)
{
    EnterState(State::Step102);
    ASSERT_FALSE(HasFatalFailure());
    ShowPanelsWithNoGelSelected();
    EXPECT_FALSE(MenuItem(cmd::kClearSpots).reachable) << "Process > Clear Spots is enabled with no gel selected";
    EXPECT_FALSE(ChooseMenuItem(cmd::kClearSpots));

    const std::string spots = "SELECT COUNT(*) FROM tqt_spots WHERE valid_to IS NULL AND gel_id = ";
    const std::string vectors = "SELECT COUNT(*) FROM tqt_vectors WHERE valid_to IS NULL";
    std::map<int, int> before;
    for (Gel* gel : Window()->AllGels())
        before[gel->DatabaseId()] = Count(spots + std::to_string(gel->DatabaseId()));
    const int vectorsBefore = Count(vectors);
    SelectOnly(kGroup, kGel);
    const int selected = GelAt(kGroup, kGel)->DatabaseId();
    std::string asked;
    testgui::AnswerNextModal(wxID_YES, &asked);
    ASSERT_TRUE(ChooseMenuItem(cmd::kClearSpots)) << "Process > Clear Spots is disabled with a gel selected";
    EXPECT_NE(asked.find("Are you sure you want to clear spots in selected gels?"), std::string::npos) << asked;
    for (const auto& [gel, count] : before) {
        EXPECT_EQ(Count(spots + std::to_string(gel)), gel == selected ? 0 : count) << "gel " << gel;
    }
    EXPECT_LT(Count(vectors), vectorsBefore) << "the vectors of the gel's matches stay";
    EXPECT_GT(Count(vectors), 0) << "the matches of the other gels went too";

    ViewStateBefore("DELETE_SPOTS");
    ASSERT_FALSE(HasFatalFailure());
    OperationHistoryDialog* history = rows::ShownWindow<OperationHistoryDialog>();
    ASSERT_NE(history, nullptr);
    testgui::AnswerNextModal(wxID_YES, &asked);
    testgui::Click(*history->UndoButton());
    RunIdle();
    EXPECT_EQ(Database().HistoryOperation(), 0) << "the undo ends the history view";
    for (const auto& [gel, count] : before) {
        EXPECT_EQ(Count(spots + std::to_string(gel)), count) << "gel " << gel << " after the undo";
    }
    EXPECT_EQ(Count(vectors), vectorsBefore) << "the vectors after the undo";
}

// The spot cutter wizard, opened from the menu with one gel on the screen:
// "Load" loads the picker image of that gel (the open dialog answered with
// the gel's own scan), the Spot Picker page shows it, Next, and "Export"
// writes the gel's Cortinel pick list.
TEST_P(SelectedGelsGui, TheSpotCutterWizardLoadsAPickerImageAndExportsThePickList)
{
    EnterState(State::Step111);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(ChooseMenuItem(cmd::kSpotCutterWizard)) << "File > Spot Picker > Spot Cutter Wizard... is disabled";
    SpotCutterWizard* wizard = rows::ShownWindow<SpotCutterWizard>();
    ASSERT_NE(wizard, nullptr) << "the wizard did not open";
    const auto next = [&] {
        testgui::Click(*wizard->FindWindow(wxID_FORWARD));
        RunIdle();
    };
    next();
    ASSERT_EQ(wizard->GetCurrentPage(), wizard->GetPage(1));

    const fs::path list = Account().root / "ctl1-picks.csv";
    std::vector<std::string> asked;
    const fs::path picker = BatchGelFile(Engine(), "ctl1.tif");
    PickerImagePanel::PathChooser previous = PickerImagePanel::SetPathChooser(
        [&asked, &picker, &list](const std::string& title, const std::string&, const std::string&) {
            asked.push_back(title);
            return (asked.size() == 1 ? picker : list).string();
        });
    testgui::Click(*wizard->FindWindow(SpotCutterWizard::kLoadButton));
    RunIdle();
    ExperimentFrame* window = Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->GetSpotPickerPage() != nullptr && window->GetSpotPickerPage()->HasPickerImage())
        << "Load loaded no picker image";
    EXPECT_EQ(window->GetNotebook().GetPageText(static_cast<size_t>(window->GetNotebook().GetSelection())),
              "Spot Picker");
    EXPECT_EQ(window->SelectedGels().size(), 1u) << "the Spot Picker page has no selected gel";

    next();
    ASSERT_EQ(wizard->GetCurrentPage(), wizard->GetPage(2));
    // The spots selected at the analysis step are the ones picked.
    testgui::Click(*wizard->FindWindow(SpotCutterWizard::kExportButton));
    RunIdle();
    PickerImagePanel::SetPathChooser(std::move(previous));
    EXPECT_EQ(asked, (std::vector<std::string>{"Select picker image file", "Save pick list..."}));
    ASSERT_TRUE(fs::exists(list)) << "Export wrote no pick list";
    std::ifstream in(list);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header, "ID,X,Y,I,PI,MW\r");
    int lines = 0;
    for (std::string line; std::getline(in, line);)
        lines += line.empty() ? 0 : 1;
    EXPECT_GT(lines, 0) << "the pick list names no spot";
    wizard->Destroy();
    RunIdle();
}

// The gel pairs whose match keeps vectors, as (gel id, gel id) of the
// experiment.
std::set<std::pair<int, int>> MatchedPairs(ProgramGui& program, int experiment)
{
    std::set<std::pair<int, int>> pairs;
    DatabaseManager& db = program.Database();
    const QueryOutcome outcome = ForEachRow(
        db,
        "SELECT m.gel0_id, m.gel1_id FROM tqt_matches m WHERE m.exper0_id = ? AND EXISTS (SELECT 1 FROM "
        "tqt_vectors v WHERE v.match_id = m.id AND v.valid_to IS NULL)",
        {SqlParam::Int(experiment)}, [&] {
            int first = 0;
            int second = 0;
            if (!ReadIntOrZero(db, 1, first) || !ReadIntOrZero(db, 2, second))
                return false;
            pairs.insert({std::min(first, second), std::max(first, second)});
            return true;
        });
    EXPECT_EQ(outcome, QueryOutcome::Done);
    return pairs;
}

// The gels' normalization factors the experiment stores: (group id, gel
// id) -> factor.
std::map<std::pair<int, int>, double> StoredNormFactors(ProgramGui& program, int experiment)
{
    struct Entry {
        int group = 0;
        int gel = 0;
        double factor = 0;
    };
    std::map<int, Entry> entries;
    DatabaseManager& db = program.Database();
    const QueryOutcome outcome = ForEachRow(
        db,
        "SELECT c.object_info_id, c.info_type, c.value_int, c.value_real FROM tqt_object_info c, tqt_object_info p "
        "WHERE p.id = c.object_info_id AND p.exper_id = ? AND p.info_type = 'NORM_FACTOR_EXP_GEL' AND "
        "p.valid_to IS NULL AND c.valid_to IS NULL",
        {SqlParam::Int(experiment)}, [&] {
            int entry = 0;
            int number = 0;
            std::string type;
            std::string real;
            if (!ReadIntOrZero(db, 1, entry) || !ReadTextOrEmpty(db, 2, type) || !ReadIntOrZero(db, 3, number) ||
                !ReadTextOrEmpty(db, 4, real))
                return false;
            if (type == "GRP_ID")
                entries[entry].group = number;
            else if (type == "GEL_ID")
                entries[entry].gel = number;
            else if (type == "FACTOR")
                entries[entry].factor = std::strtod(real.c_str(), nullptr);
            return true;
        });
    EXPECT_EQ(outcome, QueryOutcome::Done);
    std::map<std::pair<int, int>, double> factors;
    for (const auto& [id, entry] : entries)
        factors[{entry.group, entry.gel}] = entry.factor;
    return factors;
}

int ExperimentNamed(ProgramGui& program, const std::string& name)
{
    return ExperimentStore(program.Database()).FindExperimentByName(&name, 0);
}

// An MFA experiment made in the program, pair-matched by the step bar:
// Process > Clear Match Matrix at the pair matching step takes the matches
// between the sets and keeps those within each set.
TEST_P(SelectedGelsGui, ClearMatchMatrixOfAnMfaExperimentKeepsTheMatchesWithinItsSets)
{
    CreateMfaExperiment();
    ASSERT_FALSE(HasFatalFailure());
    GoToStep(105);  // detection and pair matching, run by the step bar
    ASSERT_FALSE(HasFatalFailure());
    std::map<int, int> sets;  // gel id -> MFA set
    for (Gel* gel : Window()->AllGels())
        sets[gel->DatabaseId()] = gel->GetMfaIndex();
    const int experiment = Experiment_().DatabaseId();
    const std::set<std::pair<int, int>> before = MatchedPairs(*this, experiment);
    std::set<std::pair<int, int>> within;
    for (const auto& pair : before) {
        if (sets.at(pair.first) == sets.at(pair.second))
            within.insert(pair);
    }
    ASSERT_FALSE(within.empty()) << "no match within a set";
    ASSERT_LT(within.size(), before.size()) << "no match between the sets";

    GoToStep(104);
    ASSERT_FALSE(HasFatalFailure());
    std::string asked;
    testgui::AnswerNextModal(wxID_YES, &asked);
    ASSERT_TRUE(ChooseMenuItem(cmd::kClearMatchMatrix)) << "Process > Clear Match Matrix is disabled";
    EXPECT_NE(asked.find("Are you sure you want to delete all matches in the experiment?"), std::string::npos)
        << asked;
    EXPECT_EQ(MatchedPairs(*this, experiment), within);
}

// Two MFA experiments made alike in the program: one normalized by the step
// bar (through the normalization step), the other by a batch's PROCESS. The
// normalization factors they store are the same, gel by gel.
TEST_P(SelectedGelsGui, TheStepBarNormalizesAnMfaExperimentAsABatchsProcessDoes)
{
    CreateMfaExperiment("mfa steps");
    ASSERT_FALSE(HasFatalFailure());
    GoToStep(110);  // the passes run up to and with the normalization step
    ASSERT_FALSE(HasFatalFailure());
    const std::map<std::pair<int, int>, double> bySteps =
        StoredNormFactors(*this, ExperimentNamed(*this, "mfa steps"));
    ASSERT_FALSE(bySteps.empty()) << "the normalization step stored no factors";
    ASSERT_TRUE(ChooseMenuItem(cmd::kCloseExperiment)) << "File > Close Experiment";
    CreateMfaExperiment("mfa batch");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(ChooseMenuItem(cmd::kCloseExperiment)) << "File > Close Experiment";

    StopProgram();
    std::string protocol;
    EXPECT_EQ(RunBatch("OPEN mfa batch\nPROCESS\nQUIT\n", &protocol), 0) << protocol;
    StartProgram();
    ASSERT_FALSE(HasFatalFailure());
    const std::map<std::pair<int, int>, double> byBatch =
        StoredNormFactors(*this, ExperimentNamed(*this, "mfa batch"));
    ASSERT_EQ(byBatch.size(), bySteps.size());
    for (const auto& [gel, factor] : bySteps) {
        SCOPED_TRACE("group " + std::to_string(gel.first) + ", gel " + std::to_string(gel.second));
        ASSERT_EQ(byBatch.count(gel), 1u);
        EXPECT_NEAR(byBatch.at(gel), factor, 1e-6 * std::abs(factor));
    }
}

// A batch opens the processed experiment and clears its match matrix and
// its spots: it ends with exit status 0, and nothing of either is left.
TEST_P(SelectedGelsGui, ABatchClearsTheMatchesAndTheSpotsOfAProcessedExperiment)
{
    const int experiment = ExperimentNamed(*this, kBatchExperiment);
    ASSERT_NE(experiment, 0);
    const std::string id = std::to_string(experiment);
    const std::string spots = "SELECT COUNT(*) FROM tqt_spots WHERE valid_to IS NULL AND exper_id = " + id;
    const std::string vectors =
        "SELECT COUNT(*) FROM tqt_vectors v, tqt_matches m WHERE m.id = v.match_id AND v.valid_to IS NULL AND "
        "m.exper0_id = " + id;
    ASSERT_GT(Count(spots), 0);
    ASSERT_GT(Count(vectors), 0);

    StopProgram();
    std::string protocol;
    EXPECT_EQ(RunBatch(std::string("OPEN ") + kBatchExperiment + "\nCLEARMATCHMATRIX\nCLEARSPOTS\nQUIT\n", &protocol), 0)
        << protocol;
    EXPECT_EQ(protocol.find("ERROR"), std::string::npos) << protocol;
    EXPECT_EQ(protocol.find("This operation is available"), std::string::npos) << protocol;
    StartProgram();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Count(spots), 0) << "spots are left";
    EXPECT_EQ(Count(vectors), 0) << "matches are left";
}

TQ_PROGRAM_ENGINES(SelectedGelsGui);

}  // namespace
}  // namespace programtest
