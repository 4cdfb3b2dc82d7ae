// The operation history dialog on a stored SQLite database: the list, the
// history view (View and Return), Undo with its refusals, the export and the
// question about open data windows.
#include "gui/CommandIds.h"
#include "app/OperationHistoryDialog.h"
#include "gui/DataToolWindowRegistry.h"
#include "metadata/MetadataPanelDialog.h"
#include "model/metadata/MetadataRegistry.h"
#include "core/database/DatabaseManagerSQLite.h"
#include "core/experiment/Folders.h"
#include "tests/support/ExperimentGuiFixture.h"
#include "tests/support/FullDisk.h"

#include <algorithm>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

namespace {

// The file engine with a lock that another program holds on one experiment,
// which the real file engine cannot have (one program per file).
class LockedElsewhereSqlite : public DatabaseManagerSQLite {
public:
    using DatabaseManagerSQLite::DatabaseManagerSQLite;
    // Answers for one id alone, whatever the real engine would say. While lockedId is still -1 the
    // double begins with nothing locked, so a test can create and rename first and switch the lock
    // on later by assigning the id.
    bool IsExperimentLocked(int experimentId) override { return experimentId == lockedId; }
    int lockedId = -1;
};

// Destroyed, or its deletion is scheduled (a top-level window's Destroy).
bool IsClosed(wxWindow* window)
{
    // The null test must come first, since the other two use the window. Null is what a wxWeakRef
    // gives once its window is gone, so a caller may pass either a live pointer or the content of
    // a weak reference.
    return window == nullptr || window->IsBeingDeleted() || wxTheApp->IsScheduledForDestruction(window);
}

// Opened in binary, so a carriage return stays visible in the line. A newline at the end of the
// file adds no empty last line, and a file that cannot be opened gives an empty vector, which the
// size comparisons in the tests then catch.
std::vector<std::string> Lines(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class OperationHistoryGui : public ExperimentGuiFixture {
protected:
    void SetUp() override
    {
        ExperimentGuiFixture::SetUp();
        // An ASSERT or a skip inside the base SetUp leaves only that function. Without this check
        // the code would go on to use a frame that may not exist.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The handler does not call Skip, so the reload command ends here and is only counted. The
        // tests can then tell how often the dialog asked for a reload.
        frame_->Bind(wxEVT_MENU, [this](wxCommandEvent&) { ++reloads_; }, cmd::kReloadExperiment);
    }

    void TearDown() override
    {
        ExperimentGuiFixture::TearDown();
        // Several tests end with a history view still on; 0 is the value for the current state.
        // The null check covers a run that has no database at this point, for instance after a
        // skipped SetUp.
        if (core_.Database() != nullptr)
            Db().SetHistoryOperation(0);
    }

    // The dialog is made with new and never deleted here: as a child of frame_ it belongs to
    // wxWidgets. The reference is good only until the dialog is destroyed, so a test that closes
    // it and looks again keeps a wxWeakRef instead. An experimentId of 0 opens it without an
    // experiment.
    OperationHistoryDialog& Open(int experimentId)
    {
        return *new OperationHistoryDialog(frame_, core_, experimentId);
    }

    // Selects the row of the operation as a click would.
    static void Select(OperationHistoryDialog& dialog, int operation)
    {
        OperationHistoryList& list = *dialog.List();
        const long row = list.Rows().RowOf(operation);
        // ASSERT needs a void function and returns from Select only. The calling test records the
        // failure but runs on, with nothing selected.
        ASSERT_GE(row, 0) << "operation " << operation << " is not listed";
        list.SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        // The event is also sent by hand, so the dialog has handled the selection before Select
        // returns and the test does not depend on what SetItemState itself sends.
        wxListEvent selected(wxEVT_LIST_ITEM_SELECTED, list.GetId());
        selected.SetEventObject(&list);
        selected.m_itemIndex = row;
        list.GetEventHandler()->ProcessEvent(selected);
    }

    // Checks first that a user could press the button. Tests that call testgui::Click directly
    // leave this check out, because there the state of the button is not what they set up.
    static void ClickEnabled(wxButton& button)
    {
        ASSERT_TRUE(button.IsEnabled()) << button.GetLabel().utf8_string() << " is disabled";
        testgui::Click(button);
    }

    // An experiment renamed from "before" to "after"; the rename's id.
    int RenamedExperiment(int experimentId)
    {
        // EXPECT and not ASSERT, since a function that returns a value cannot use ASSERT. The
        // commit comes before the query, so the journal is read with the rename finished.
        EXPECT_TRUE(FolderStore(Db()).RenameExperiment(0, experimentId, "after"));
        EXPECT_TRUE(Db().Commit());
        const std::vector<std::string> renames = OperationsOfType("RENAME_EXPERIMENT");
        // Takes the last rename in the list as the newest, which matters when an experiment was
        // renamed more than once. With no rename found the result is 0, the same value that means
        // no operation.
        return renames.empty() ? 0 : std::stoi(renames.back());
    }

    // Reads the name through the store on each call, so it follows the history view: the older
    // name while a view is on, the current one after the return.
    std::string NameOf(int experimentId) { return FolderStore(Db()).GetExperimentName(experimentId); }

    // Replaces the database by the same file opened through the engine double.
    LockedElsewhereSqlite& ReopenWithForeignLocks()
    {
        // The old engine is released before the file is opened again, so two connections never
        // hold it at once. References to the old database end here, which is why the tests call
        // this before they create anything.
        core_.SetDatabase(nullptr);
        auto db = std::make_unique<LockedElsewhereSqlite>(DatabaseServices{});
        EXPECT_TRUE(db->Open(core_, true));
        EXPECT_TRUE(db->IsOpen());
        // Taken before the move. Moving the unique_ptr hands over ownership but leaves the object
        // where it is, so the reference stays good for as long as core_ keeps this database.
        LockedElsewhereSqlite& result = *db;
        core_.SetDatabase(std::move(db));
        return result;
    }

    // GoogleTest builds a new fixture object for each test, so the count starts at 0 every time.
    int reloads_ = 0;
};

TEST_P(OperationHistoryGui, ListsEveryOperationOfTheDatabaseWithoutAnExperiment)
{
    const int alpha = Create("alpha").DatabaseId();
    Create("beta");
    OperationHistoryDialog& dialog = Open(0);
    EXPECT_EQ(dialog.GetTitle(), "Operations History");
    EXPECT_FALSE(dialog.CurrentExperimentOnly()->IsEnabled());
    EXPECT_FALSE(dialog.ViewButton()->IsEnabled());
    EXPECT_FALSE(dialog.UndoButton()->IsEnabled());
    EXPECT_FALSE(dialog.ReturnButton()->IsEnabled());
    OperationHistoryList& list = *dialog.List();
    EXPECT_EQ(list.GetName(), "listCtrl");
    const std::vector<std::string> all = Column("SELECT id FROM tqt_operations ORDER BY id");
    ASSERT_EQ(list.GetItemCount(), static_cast<int>(all.size()));
    // If the journal holds no creation for alpha, at(0) throws and the test fails there instead of
    // reading past the end.
    const std::string create = Column("SELECT id FROM tqt_operations WHERE exper_id = ? AND oper_type = "
                                      "'CREATE_EXPERIMENT'",
                                      {SqlParam::Int(alpha)})
                                   .at(0);
    // The row is looked up by operation id, so the test does not depend on how the list is sorted.
    const long row = list.Rows().RowOf(std::stoi(create));
    ASSERT_GE(row, 0);
    EXPECT_EQ(list.OnGetItemText(row, 0), create);
    EXPECT_FALSE(list.OnGetItemText(row, 1).empty()) << "the user";
    EXPECT_FALSE(list.OnGetItemText(row, 2).empty()) << "the date";
    EXPECT_EQ(list.OnGetItemText(row, 3), "CREATE_EXPERIMENT");
    EXPECT_EQ(list.OnGetItemText(row, 4), std::to_string(alpha) + ": alpha");
    EXPECT_EQ(list.OnGetItemText(row, 5), "");
}

TEST_P(OperationHistoryGui, CurrentExperimentOnlyListsTheExperimentsOperationsUntilUnchecked)
{
    const int alpha = Create("alpha").DatabaseId();
    Create("beta");
    OperationHistoryDialog& dialog = Open(alpha);
    ASSERT_TRUE(dialog.CurrentExperimentOnly()->IsChecked());
    const auto own = Column("SELECT id FROM tqt_operations WHERE exper_id = ?", {SqlParam::Int(alpha)});
    EXPECT_EQ(dialog.List()->GetItemCount(), static_cast<int>(own.size()));

    dialog.CurrentExperimentOnly()->SetValue(false);
    // SetValue changes the tick but sends no event in wxWidgets. The checkbox event is therefore
    // built and sent by hand; without it the list would keep showing alpha's operations only.
    wxCommandEvent toggled(wxEVT_CHECKBOX, OperationHistoryDialog::kCurrentExperimentOnlyId);
    toggled.SetEventObject(dialog.CurrentExperimentOnly());
    dialog.CurrentExperimentOnly()->GetEventHandler()->ProcessEvent(toggled);
    EXPECT_EQ(dialog.List()->GetItemCount(), Count("SELECT COUNT(*) FROM tqt_operations"));
}

TEST_P(OperationHistoryGui, ViewShowsTheOlderStateReadOnlyAndReturnTheCurrentOne)
{
    Experiment& experiment = Create("before");
    const int id = experiment.DatabaseId();
    const int rename = RenamedExperiment(id);
    OperationHistoryDialog& dialog = Open(id);
    Select(dialog, rename);
    EXPECT_TRUE(dialog.ViewButton()->IsEnabled());
    EXPECT_FALSE(dialog.UndoButton()->IsEnabled()) << "only the viewed operation can be undone";
    EXPECT_NE(dialog.ChangeText()->GetValue().Find("after"), wxNOT_FOUND) << dialog.ChangeText()->GetValue();

    ClickEnabled(*dialog.ViewButton());
    EXPECT_EQ(Db().HistoryOperation(), rename);
    EXPECT_EQ(reloads_, 1) << "the main frame reloads the active experiment";
    // The view of an operation shows the state from before it: the rename led from "before" to
    // "after", and viewing the rename gives "before".
    EXPECT_EQ(NameOf(id), "before");
    EXPECT_TRUE(experiment.IsReadOnly());
    EXPECT_EQ(Db().BeginOperation("RENAME_EXPERIMENT", id), 0) << "no operation begins in the past";
    EXPECT_TRUE(dialog.UndoButton()->IsEnabled());
    EXPECT_TRUE(dialog.ReturnButton()->IsEnabled());
    const long viewedRow = dialog.List()->Rows().RowOf(rename);
    EXPECT_NE(dialog.List()->OnGetItemAttr(viewedRow), nullptr) << "the viewed row is highlighted";
    // A null attribute means the row is drawn in the default way, so the highlight does not spill
    // onto the neighbouring row.
    EXPECT_EQ(dialog.List()->OnGetItemAttr(viewedRow - 1), nullptr);
    EXPECT_EQ(dialog.List()->GetSelectedOperationId(), 0) << "View clears the selection";

    ClickEnabled(*dialog.ReturnButton());
    EXPECT_EQ(Db().HistoryOperation(), 0);
    // One reload for View and one for Return, since each of them changes what the active
    // experiment shows.
    EXPECT_EQ(reloads_, 2);
    EXPECT_EQ(NameOf(id), "after");
    EXPECT_FALSE(experiment.IsReadOnly());
    EXPECT_FALSE(dialog.ReturnButton()->IsEnabled());
    EXPECT_FALSE(dialog.UndoButton()->IsEnabled());
}

TEST_P(OperationHistoryGui, ViewWithNoRowSelectedShowsTheCurrentState)
{
    const int id = Create("before").DatabaseId();
    const int rename = RenamedExperiment(id);
    // The view is switched on before the dialog exists, so the dialog has to learn of it from the
    // database while it opens, not from its own View button.
    Db().SetHistoryOperation(rename);
    OperationHistoryDialog& dialog = Open(id);
    EXPECT_TRUE(dialog.ReturnButton()->IsEnabled()) << "the history view is on";
    // No row was selected, so there is no operation to view, and the click ends the history view
    // just as Return would.
    testgui::Click(*dialog.ViewButton());
    EXPECT_EQ(Db().HistoryOperation(), 0);
    EXPECT_EQ(NameOf(id), "after");
}

TEST_P(OperationHistoryGui, UndoRestoresTheViewedStateAsANewOperationAndCloses)
{
    const int id = Create("before").DatabaseId();
    const int rename = RenamedExperiment(id);
    // A weak reference, because a successful Undo closes the dialog and a plain reference could
    // then point to a deleted window.
    wxWeakRef<OperationHistoryDialog> dialog(&Open(id));
    Select(*dialog, rename);
    ClickEnabled(*dialog->ViewButton());

    std::string question;
    // The answer has to be queued before the click: the question is modal and opens inside the
    // click handler, which does not return until it is answered.
    testgui::AnswerNextModal(wxID_YES, &question);
    ClickEnabled(*dialog->UndoButton());
    EXPECT_EQ(question, "Tessarune: Are you sure you want to restore the state of the selected experiment?");
    EXPECT_EQ(Db().HistoryOperation(), 0);
    EXPECT_EQ(NameOf(id), "before");
    EXPECT_EQ(OperationsOfType("RESTORE_DATA").size(), 1u);
    // The first reload came from View, the second from Undo.
    EXPECT_EQ(reloads_, 2);
    EXPECT_TRUE(IsClosed(dialog.get())) << "Undo closes the dialog";
}

TEST_P(OperationHistoryGui, UndoAnsweredNoChangesNothing)
{
    const int id = Create("before").DatabaseId();
    const int rename = RenamedExperiment(id);
    OperationHistoryDialog& dialog = Open(id);
    Select(dialog, rename);
    ClickEnabled(*dialog.ViewButton());
    testgui::AnswerNextModal(wxID_NO);
    ClickEnabled(*dialog.UndoButton());
    // Refusing the question leaves the history view on; the database still stands at the viewed
    // operation, not at the current state.
    EXPECT_EQ(Db().HistoryOperation(), rename);
    EXPECT_TRUE(OperationsOfType("RESTORE_DATA").empty());
    EXPECT_FALSE(IsClosed(&dialog));
}

TEST_P(OperationHistoryGui, UndoOfAnOperationThatCannotBeReadChangesNothing)
{
    const int id = Create("before").DatabaseId();
    RenamedExperiment(id);
    OperationHistoryDialog& dialog = Open(id);
    // A view of an operation that is not in the journal: no record, so no
    // question and no restore of anything (the global objects included).
    Db().SetHistoryOperation(999999);
    // A plain Click, because the view was set behind the dialog's back and View was never pressed,
    // so nothing here says that Undo is enabled.
    testgui::Click(*dialog.UndoButton());
    EXPECT_TRUE(OperationsOfType("RESTORE_DATA").empty());
    EXPECT_EQ(NameOf(id), "after");
    EXPECT_FALSE(IsClosed(&dialog));
}

TEST_P(OperationHistoryGui, UndoOfAnExperimentLockedByAnotherConnectionIsRefused)
{
    LockedElsewhereSqlite& db = ReopenWithForeignLocks();
    const int mine = Create("mine").DatabaseId();
    // Not open in this program: another one works on it.
    const int other = InsertExperimentRow();
    // This first rename only gives the inserted row its name. RenamedExperiment then makes a
    // second one from "before" to "after" and returns the last id listed, which is the one to be
    // undone.
    EXPECT_TRUE(FolderStore(Db()).RenameExperiment(0, other, "before"));
    EXPECT_TRUE(Db().Commit());
    const int rename = RenamedExperiment(other);
    // Set only after both renames, so that the lock can affect nothing but the Undo under test.
    db.lockedId = other;

    OperationHistoryDialog& dialog = Open(mine);
    dialog.CurrentExperimentOnly()->SetValue(false);
    // SetValue sends no event, so the list is reloaded directly. The dialog was opened for "mine",
    // and without this the rename of the other experiment would not be listed.
    dialog.List()->LoadOperations(0);
    Select(dialog, rename);
    ClickEnabled(*dialog.ViewButton());
    std::string refusal;
    // The two answers are used in the order they are queued: first Yes to the restore question,
    // then OK to the refusal. The lock is thus reported only after the user has agreed.
    testgui::AnswerNextModal(wxID_YES);
    testgui::AnswerNextModal(wxID_OK, &refusal);
    ClickEnabled(*dialog.UndoButton());
    EXPECT_EQ(refusal, "Tessarune: This experiment is locked by another user!");
    EXPECT_EQ(Db().HistoryOperation(), rename) << "nothing changes";
    EXPECT_TRUE(OperationsOfType("RESTORE_DATA").empty());
    EXPECT_FALSE(IsClosed(&dialog));
}

TEST_P(OperationHistoryGui, AnExperimentThisProgramHoldsOpenIsNotLockedByAnotherUser)
{
    // The engine answers "locked" for this program's own lock too.
    LockedElsewhereSqlite& db = ReopenWithForeignLocks();
    const int mine = Create("before").DatabaseId();
    const int rename = RenamedExperiment(mine);
    db.lockedId = mine;
    // The engine says "locked" for this id, yet the result is false because the experiment is open
    // in this program. The engine's answer alone is not enough to refuse an Undo.
    EXPECT_FALSE(IsLockedByAnotherUser(core_, mine));

    OperationHistoryDialog& dialog = Open(0);
    Select(dialog, rename);
    ClickEnabled(*dialog.ViewButton());
    testgui::AnswerNextModal(wxID_YES);
    ClickEnabled(*dialog.UndoButton());
    EXPECT_EQ(NameOf(mine), "before");
    EXPECT_EQ(OperationsOfType("RESTORE_DATA").size(), 1u);
}

TEST_P(OperationHistoryGui, OpenDataWindowsAreClosedOnlyAfterTheUserAgreed)
{
    const int id = Create("before").DatabaseId();
    const int rename = RenamedExperiment(id);
    wxWeakRef<wxFrame> tool(new wxFrame(nullptr, wxID_ANY, "analysis sets"));
    // Registering the frame is what makes it count as an open data window. It has no parent, so it
    // would not go away along with the dialog or the main frame.
    DataToolWindowRegistry::Add(tool.get());
    OperationHistoryDialog& dialog = Open(id);

    Select(dialog, rename);
    std::string question;
    testgui::AnswerNextModal(wxID_CANCEL, &question);
    ClickEnabled(*dialog.ViewButton());
    // rfind with position 0 can match only at the start, so a result of 0 means that the question
    // begins with this text, whatever follows it.
    EXPECT_EQ(question.rfind("Information: There are dialogs open which could be affected", 0), 0u) << question;
    // After Cancel everything is as before: no history view, no reload, and the tool window is
    // still open.
    EXPECT_EQ(Db().HistoryOperation(), 0);
    EXPECT_EQ(reloads_, 0);
    ASSERT_FALSE(IsClosed(tool.get()));
    EXPECT_TRUE(dialog.IsEnabled());

    // Selected again, so that the second try does not depend on what the cancelled View did with
    // the selection.
    Select(dialog, rename);
    testgui::AnswerNextModal(wxID_OK);
    ClickEnabled(*dialog.ViewButton());
    EXPECT_TRUE(IsClosed(tool.get()));
    EXPECT_FALSE(DataToolWindowRegistry::Any());
    EXPECT_EQ(Db().HistoryOperation(), rename);
}

TEST_P(OperationHistoryGui, TheMetadataPanelClosesBeforeAHistoryViewAndBeforeAnUndo)
{
    // Cleared at the start and again at the end, so that cached metadata neither reaches this test
    // from an earlier one nor passes from it to the next.
    ClearMetadataCaches();
    const int id = Create("before").DatabaseId();
    const int rename = RenamedExperiment(id);
    ShowMetadataPanel(-1, -1, 0, 0, true, frame_, &core_);
    ASSERT_NE(MetadataPanelDialog::Current(), nullptr);
    OperationHistoryDialog& dialog = Open(id);

    Select(dialog, rename);
    std::string question;
    testgui::AnswerNextModal(wxID_OK, &question);
    ClickEnabled(*dialog.ViewButton());
    EXPECT_EQ(question.rfind("Information: There are dialogs open which could be affected", 0), 0u) << question;
    EXPECT_EQ(MetadataPanelDialog::Current(), nullptr) << "it would go on showing the present values";
    EXPECT_FALSE(DataToolWindowRegistry::Any());
    EXPECT_EQ(Db().HistoryOperation(), rename);

    // Opened again over the earlier state, it closes before the undo too.
    ShowMetadataPanel(-1, -1, 0, 0, true, frame_, &core_);
    ASSERT_NE(MetadataPanelDialog::Current(), nullptr);
    // The question about open windows comes first and the restore question second, so the answers
    // are queued in that order. The text kept from View is overwritten here, and the check below
    // is about the Undo.
    testgui::AnswerNextModal(wxID_OK, &question);
    testgui::AnswerNextModal(wxID_YES);
    ClickEnabled(*dialog.UndoButton());
    EXPECT_EQ(question.rfind("Information: There are dialogs open which could be affected", 0), 0u) << question;
    EXPECT_EQ(MetadataPanelDialog::Current(), nullptr);
    EXPECT_EQ(NameOf(id), "before");
    EXPECT_TRUE(ui_.errors.empty());
    ClearMetadataCaches();
}

TEST_P(OperationHistoryGui, ExportWritesOneLinePerRowThatNoNameCanBreak)
{
    // The name holds everything that could break a row: a leading equals sign, the separator,
    // quotes and a line break.
    const int id = Create("=1+2;\"x\"\nnext").DatabaseId();
    OperationHistoryDialog& dialog = Open(0);
    const auto file = scratch_->Dir() / "operations.csv";
    std::string error;
    ASSERT_TRUE(dialog.ExportList(file.string(), error)) << error;
    const std::vector<std::string> lines = Lines(file);
    // Equal counts show two things: there is no heading line, and the line break in the name did
    // not split its row in two.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(dialog.List()->GetItemCount()));
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        // Five separators make six fields, and eight quotes make four quoted ones. A separator or
        // quote let through from a name would raise these counts.
        EXPECT_EQ(std::count(line.begin(), line.end(), ';'), 5);
        EXPECT_EQ(std::count(line.begin(), line.end(), '"'), 8);
    }
    // The name =1+2;"x" followed by a line break and next becomes '=1+2,'x' next. An apostrophe
    // goes in front of the equals sign, so a spreadsheet takes it as text; the semicolon turns
    // into a comma, the double quotes into single ones and the line break into a space. The
    // experiment id stands before it without quotes.
    const std::string tail = ";" + std::to_string(id) + ";\"'=1+2,'x' next\"";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
    }));
}

TEST_P(OperationHistoryGui, SaveListAsksForTheFileAndReportsOneItCannotWrite)
{
    Create("alpha");
    OperationHistoryDialog& dialog = Open(0);
    testgui::ExpectModal([](wxDialog& d) {
        // The cast is to a reference, so it throws if some other dialog opens here instead of the
        // file chooser.
        auto& chooser = dynamic_cast<wxFileDialog&>(d);
        EXPECT_EQ(chooser.GetMessage(), "Save Operation History");
        EXPECT_EQ(chooser.GetFilename(), "operations.csv");
        EXPECT_EQ(chooser.GetWildcard(), "*.csv");
        EXPECT_TRUE(chooser.HasFlag(wxFD_OVERWRITE_PROMPT));
        return wxID_CANCEL;
    });
    testgui::SendMenuCommand(dialog, OperationHistoryDialog::kSaveListId);

    // A folder where the file should be: it cannot be opened for writing.
    const auto folder = scratch_->Dir() / "export";
    std::filesystem::create_directories(folder / "operations.csv");
    std::string refusal;
    testgui::AnswerNextModal(wxID_OK, &refusal);
    // Called directly with a path, which leaves the chooser out; the one modal dialog to answer is
    // the error message.
    dialog.SaveList((folder / "operations.csv").string());
    EXPECT_EQ(refusal, "Tessarune: Couldn't write to specified file.\n(cannot write '" +
                           (folder / "operations.csv").string() + "': not a regular file)");

    // The name is given without an extension, and the list is then read from history.csv: SaveList
    // adds the extension itself.
    dialog.SaveList((folder / "history").string());
    EXPECT_EQ(Lines(folder / "history.csv").size(), static_cast<std::size_t>(dialog.List()->GetItemCount()));
}

// The export was written in place: a full disk left a list cut short under
// the chosen name and said nothing of it, and a link planted under the name
// had its target overwritten.
TEST_P(OperationHistoryGui, AnExportOntoAFullDiskIsReportedAndNoLinkIsWrittenThrough)
{
    Create("alpha");
    OperationHistoryDialog& dialog = Open(0);
    testenv::ForEachFullDisk({{testenv::FullDiskKind::Tmpfs, 0}, {testenv::FullDiskKind::WriteSeam, 10}},
                             [&](const testenv::FullDisk& disk, int) {
        std::string refusal;
        // Queued inside the callback, since each full disk brings its own error message and every
        // answer serves one dialog only.
        testgui::AnswerNextModal(wxID_OK, &refusal);
        dialog.SaveList((disk.Folder() / "operations.csv").string());
        EXPECT_EQ(refusal, "Tessarune: Couldn't write to specified file.\n(cannot write '" +
                               (disk.Folder() / "operations.csv").string() + "': No space left on device)");
        EXPECT_TRUE(std::filesystem::is_empty(disk.Folder())) << "no list cut short, no temporary file";
    });
    const auto folder = scratch_->Dir() / "linked";
    std::filesystem::create_directories(folder);
    {
        // The unnamed stream is destroyed at the end of the statement, so the text is on disk
        // before the link is made and the export runs.
        std::ofstream(folder / "victim") << "victim";
    }
    std::filesystem::create_symlink(folder / "victim", folder / "operations.csv");
    std::string error;
    // A link under the chosen name is no error: the export succeeds. The file it pointed to keeps
    // its text, and the chosen name now leads to the list, so the link was replaced and not
    // followed.
    ASSERT_TRUE(dialog.ExportList((folder / "operations.csv").string(), error)) << error;
    std::ifstream victim(folder / "victim");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "victim");
    EXPECT_EQ(Lines(folder / "operations.csv").size(), static_cast<std::size_t>(dialog.List()->GetItemCount()));
}

TEST_P(OperationHistoryGui, TheDialogReopensWhereItWasClosed)
{
    OperationHistoryDialog& first = Open(0);
    const wxRect place(40, 30, 420, 380);
    first.SetSize(place);
    testgui::ProcessPendingEvents();
    // The real rectangle is read back after the pending events, because the platform may not grant
    // exactly the size and position asked for. The second dialog is compared with this one, not
    // with place.
    const wxRect closed = first.GetRect();
    first.Close(true);
    // Lets the first dialog finish closing before the second one opens and looks for the stored
    // place.
    testgui::ProcessPendingEvents();
    OperationHistoryDialog& second = Open(0);
    EXPECT_EQ(second.GetRect(), closed);
}

TEST_P(OperationHistoryGui, EscapeAndTheCloseButtonCloseTheDialog)
{
    // Without a window manager there is no close box: the dialog must end
    // from the keyboard and from a button of its own.
    struct Row {
        const char* name;
        std::function<void(OperationHistoryDialog&)> close;
    };
    const Row rows[] = {
        {"Escape", [](OperationHistoryDialog& dialog) {
             wxKeyEvent escape(wxEVT_CHAR_HOOK);
             escape.m_keyCode = WXK_ESCAPE;
             // Sent to the list, as if it had the focus. A wxEVT_CHAR_HOOK event travels up
             // through the parent windows, so the dialog can handle it although the list received
             // it.
             escape.SetEventObject(dialog.List());
             dialog.List()->GetEventHandler()->ProcessEvent(escape);
         }},
        {"Close button", [](OperationHistoryDialog& dialog) {
             // ASSERT returns from this lambda only; the loop below still goes on to check whether
             // the dialog closed.
             ASSERT_NE(dialog.CloseButton(), nullptr);
             EXPECT_EQ(dialog.CloseButton()->GetLabel(), "Close");
             ClickEnabled(*dialog.CloseButton());
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OperationHistoryDialog& dialog = Open(0);
        EXPECT_FALSE(dialog.IsModal());
        // Destruction may be finished or only scheduled when the check runs. The weak reference
        // covers both, as it turns null once the dialog is deleted.
        const wxWeakRef<wxWindow> alive(&dialog);
        testgui::ProcessPendingEvents();
        row.close(dialog);
        testgui::ProcessPendingEvents();
        EXPECT_TRUE(IsClosed(alive)) << "the dialog is still open";
    }
}

TEST_P(OperationHistoryGui, DateAndOperationColumnsAreWideEnoughForWhatTheyShow)
{
    Create("an experiment with a rather long name for its column");
    OperationHistoryDialog& dialog = Open(0);
    OperationHistoryList& list = *dialog.List();
    ASSERT_GT(list.GetItemCount(), 0);
    // Ask for every cell as the drawing of the rows does.
    for (long row = 0; row < list.GetItemCount(); ++row)
        for (int column = 0; column < list.GetColumnCount(); ++column)
            list.OnGetItemText(row, column);
    testgui::ProcessPendingEvents();
    const std::vector<std::string> types = Column("SELECT oper_type FROM tqt_operations");
    // Makes sure that this operation name is among the rows, so the width check of the operation
    // column does not pass on short names alone.
    ASSERT_NE(std::find(types.begin(), types.end(), "SET_DEF_IMAGES_PATH"), types.end());
    for (int column : {1, 2, 3, 4}) {
        SCOPED_TRACE("column " + std::to_string(column));
        for (long row = 0; row < list.GetItemCount(); ++row) {
            const wxString text = list.OnGetItemText(row, column);
            // Strictly greater: a column exactly as wide as its text counts as cut off, because
            // the cell needs some margin as well.
            EXPECT_GT(list.GetColumnWidth(column), list.GetTextExtent(text).GetWidth())
                << "row " << row << " \"" << text.utf8_string() << "\" is cut off";
        }
    }
    testgui::SaveScreenshot(dialog, "history-dialog-rows");
}

// One engine is listed, so each test above runs once, on SQLite.
INSTANTIATE_TEST_SUITE_P(Engines, OperationHistoryGui, ::testing::Values(dbtest::Engine::SQLite),
                         ::dbtest::EngineParamName());

}  // namespace
