// The experiment manager, its folder tree and its small dialogs on a stored
// SQLite database, under Xvfb with the modal hook answering every question.
#include "workspace/ExperimentManagerDialog.h"
#include "workspace/ExperimentSearchList.h"
#include "workspace/ManagerRules.h"
#include "workspace/ManagerFolderTree.h"
#include "workspace/NewExperimentDialog.h"

#include "core/experiment/ExperimentStore.h"
#include "core/experiment/Folders.h"
#include "core/experiment/SearchTerms.h"
#include "gui/ProcessingStatusDialog.h"
#include "metadata/MetadataGridPanel.h"
#include "metadata/MetadataTextValueDialog.h"
#include "model/metadata/MetadataEntity.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/ObjectAnnotations.h"
#include "tests/support/ExperimentGuiFixture.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

namespace {

// The helpers look at the manager from two sides. NewFolder and FolderNames go to the folder store
// through Db(), so a check on them speaks of stored folders and not of the tree; the others read
// or drive the list and tree controls.
class ExperimentManagerGui : public ExperimentGuiFixture {
protected:
    // The manager as the shell makes it, shown without a modal loop, after
    // its first search.
    ExperimentManagerDialog& Open()
    {
        auto* dialog = new ExperimentManagerDialog(frame_, core_);
        dialog->Show();
        // Handlers that run in one pass may post further events, which the next pass picks up.
        for (int i = 0; i < 3; ++i)
            testgui::ProcessPendingEvents();
        return *dialog;
    }

    // Parent 0 is the top level, the same value FolderNames(0) and GetParentFolderId use. Returns
    // the id of the new folder, committed.
    int NewFolder(const std::string& name, int parent = 0)
    {
        const int id = FolderStore(Db()).CreateFolder(name, parent);
        EXPECT_TRUE(Db().Commit());
        return id;
    }

    std::vector<std::string> FolderNames(int parent)
    {
        std::vector<std::string> names;
        std::vector<int> ids;
        // ListFolders fills names and ids side by side; only the names are wanted here.
        FolderStore(Db()).ListFolders(names, ids, parent, nullptr);
        return names;
    }

    static std::vector<std::string> RowNames(const ExperimentSearchList& list)
    {
        std::vector<std::string> names;
        for (int row = 0; row < list.RowCount(); ++row)
            names.push_back(list.NameOf(row));
        return names;
    }

    // Gives the first row with this name, or -1 when the list has none. Rows shift when
    // experiments are added or deleted, so callers look a row up again after each change.
    static int RowOf(const ExperimentSearchList& list, const std::string& name)
    {
        for (int row = 0; row < list.RowCount(); ++row)
            if (list.NameOf(row) == name)
                return row;
        return -1;
    }

    static void SelectRows(ExperimentSearchList& list, const std::vector<int>& rows)
    {
        // No row has the index -1, so this clears the selection; the loop then adds the rows one
        // at a time.
        list.SelectOnly(-1);
        for (const int row : rows)
            list.SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }

    // The centre of an item's label, where a drop lands on it.
    static wxPoint LabelCentre(ManagerFolderTree& tree, const wxTreeItemId& item)
    {
        wxRect rect;
        // The last argument asks for the rectangle of the label alone, not of the whole line. The
        // call fails for an item that is not visible, and rect would then mean nothing.
        EXPECT_TRUE(tree.GetBoundingRect(item, rect, true));
        return rect.GetPosition() + wxSize(rect.width / 2, rect.height / 2);
    }
};

TEST_P(ExperimentManagerGui, TwoNewFoldersInARowAreNumberedAndRenamingKeepsQuotesAndLetters)
{
    ExperimentManagerDialog& manager = Open();
    ManagerFolderTree& tree = *manager.Tree();
    tree.SelectItem(tree.GetRootItem());
    manager.CreateFolder();
    ASSERT_TRUE(tree.ProgramEdit()) << "the new folder's name is being edited";
    // The false keeps the text in the editor as the name, as Enter does; true would discard it.
    tree.EndEditLabel(tree.GetSelection(), false);
    EXPECT_FALSE(tree.ProgramEdit());
    // The folder just made is the selected item now. Going back to the root makes the second
    // folder its sibling at the top level instead of its child.
    tree.SelectItem(tree.GetRootItem());
    manager.CreateFolder();
    // The literal is split after \x9C because a hex escape takes in all hex digits that follow,
    // and the "be" of the next part would count as such.
    const std::string renamed = "Gels \"2025\" of O'Brien \xC3\x9C" "bersicht";
    tree.GetEditControl()->SetValue(wxString::FromUTF8(renamed));
    tree.EndEditLabel(tree.GetSelection(), false);
    EXPECT_EQ(FolderNames(0), (std::vector<std::string>{"New Folder", renamed}));
    EXPECT_EQ(OperationsOfType("CREATE_FOLDER").size(), 2u);
    EXPECT_EQ(tree.GetItemText(tree.GetSelection()).utf8_string(), renamed);

    // A 10,000-character name is more than a name may hold: refused with a
    // message, the folder keeps its name. A sibling's name is refused
    // silently.
    manager.Rename();
    tree.GetEditControl()->SetValue(wxString(10000, 'n'));
    std::string told;
    // The answer is queued before the edit ends, because the message opens inside EndEditLabel.
    // The text received starts with "Tessarune: ", ahead of the message itself.
    testgui::AnswerNextModal(wxID_OK, &told);
    tree.EndEditLabel(tree.GetSelection(), false);
    EXPECT_EQ(told, "Tessarune: Folder names can have at most 4000 characters.");
    manager.Rename();
    tree.GetEditControl()->SetValue("New Folder");
    // No answer is queued for this edit, so the refusal has to come without a dialog.
    tree.EndEditLabel(tree.GetSelection(), false);
    EXPECT_EQ(FolderNames(0), (std::vector<std::string>{"New Folder", renamed}));
    EXPECT_EQ(tree.GetItemText(tree.GetSelection()).utf8_string(), renamed);
    EXPECT_TRUE(ui_.errors.empty());
    testgui::SaveScreenshot(manager, "experiment-manager-folders");
    // The root's label is never edited.
    tree.SelectItem(tree.GetRootItem());
    manager.Rename();
    // Without an edit control there is nothing a person could type into, so the root keeps its
    // name.
    EXPECT_EQ(tree.GetEditControl(), nullptr);
}

TEST_P(ExperimentManagerGui, AFolderHoldingAnExperimentOrAFolderIsNotDeleted)
{
    const int full = NewFolder("full");
    const int parent = NewFolder("parent");
    NewFolder("child", parent);
    const int empty = NewFolder("empty");
    Create("inside", full);
    ExperimentManagerDialog& manager = Open();
    ManagerFolderTree& tree = *manager.Tree();

    for (const auto& [id, name] : {std::pair{full, "full"}, std::pair{parent, "parent"}}) {
        SCOPED_TRACE(name);
        tree.SelectItem(tree.ExpandToFolder(id));
        // No row of the list is selected after this, so the deletion is about the folder chosen in
        // the tree and not about an experiment.
        manager.List()->Requery();
        std::string told;
        testgui::AnswerNextModal(wxID_OK, &told);
        manager.DeleteExperimentsOrFolder();
        EXPECT_EQ(told, std::string("Tessarune: Could not delete folder '") + name + "'.");
    }
    tree.SelectItem(tree.GetRootItem());
    std::string told;
    testgui::AnswerNextModal(wxID_OK, &told);
    manager.DeleteExperimentsOrFolder();
    EXPECT_EQ(told, "Tessarune: Could not delete folder 'Tessarune'.") << "the root is never deleted";

    tree.SelectItem(tree.ExpandToFolder(empty));
    // An empty folder goes without a question: no answer is queued here.
    manager.DeleteExperimentsOrFolder();
    // "child" is not expected in this list because it lies under "parent"; only "empty" has left
    // the top level.
    EXPECT_EQ(FolderNames(0), (std::vector<std::string>{"full", "parent"}));
    // The three refused attempts wrote no operation, so the count is that of the one real
    // deletion.
    EXPECT_EQ(OperationsOfType("REMOVE_FOLDER").size(), 1u);
}

TEST_P(ExperimentManagerGui, RenamingAnExperimentToANameWithAColonIsRefused)
{
    Create("first");
    Create("second");
    ExperimentManagerDialog& manager = Open();
    ExperimentSearchList& list = *manager.List();
    ASSERT_EQ(RowNames(list), (std::vector<std::string>{"first", "second"}));
    SelectRows(list, {0});

    const struct {
        const char* name;
        const char* typed;
        const char* told;
    } refusals[] = {
        {"colon", "a:b",
         "Tessarune: Illegal character in experiment name. Characters /, \\, :, *, ?, \", <, >, and | are not "
         "allowed."},
        {"existing name", "second",
         "Tessarune: An experiment with the name 'second' already exists.\nReverting to the old name."},
    };
    for (const auto& row : refusals) {
        SCOPED_TRACE(row.name);
        manager.Rename();
        // The control is used on the next line, so the test stops here if no edit began.
        ASSERT_NE(list.GetEditControl(), nullptr);
        list.GetEditControl()->SetValue(row.typed);
        std::string told;
        testgui::AnswerNextModal(wxID_OK, &told);
        list.EndEditLabel(false);
        // What follows an ended edit may come through posted events, so they are handled before
        // the message and the rows are compared.
        testgui::ProcessPendingEvents();
        EXPECT_EQ(told, row.told);
        EXPECT_EQ(RowNames(list), (std::vector<std::string>{"first", "second"}));
        // Rename works on the selected row, so row 0 is selected again for the next attempt.
        SelectRows(list, {0});
    }
    // Escape renames nothing and says nothing.
    manager.Rename();
    list.GetEditControl()->SetValue("quiet");
    // The true discards the typed text. No answer is queued, so a message here would not go
    // unnoticed.
    list.EndEditLabel(true);
    testgui::ProcessPendingEvents();
    SelectRows(list, {0});
    manager.Rename();
    list.GetEditControl()->SetValue("renamed");
    list.EndEditLabel(false);
    testgui::ProcessPendingEvents();
    EXPECT_EQ(RowNames(list), (std::vector<std::string>{"renamed", "second"}));
    // Two refusals, one Escape and one accepted name leave a single operation, so only the
    // accepted one is recorded.
    EXPECT_EQ(OperationsOfType("RENAME_EXPERIMENT").size(), 1u);
}

TEST_P(ExperimentManagerGui, DeletingTwoExperimentsWritesTwoOperationsAndDuplicateMakesACopy)
{
    Create("keep");
    Create("one");
    Create("two");
    ExperimentManagerDialog& manager = Open();
    ExperimentSearchList& list = *manager.List();
    testgui::SaveScreenshot(manager, "experiment-manager-list");

    SelectRows(list, {RowOf(list, "keep")});
    // This question is a YesNoCheckDialog, which has its own code for yes; the deletion below is
    // answered with wxID_YES.
    testgui::AnswerNextModal(YesNoCheckDialog::kYes);
    manager.DuplicateExperiment();
    EXPECT_NE(RowOf(list, "Copy of keep"), -1) << "the list shows the copy";
    EXPECT_EQ(OperationsOfType("COPY_EXPERIMENT").size(), 1u);

    // The rows are looked up by name again, since the copy has changed the list in the meantime.
    SelectRows(list, {RowOf(list, "one"), RowOf(list, "two")});
    std::string asked;
    testgui::AnswerNextModal(wxID_YES, &asked);
    manager.DeleteExperimentsOrFolder();
    // The question numbers the experiments from 1, in the order of their rows.
    EXPECT_EQ(asked, "Tessarune: Delete Experiments:\n    1. one\n    2. two");
    // Each experiment is deleted by an operation of its own, even though the question was asked
    // once for both.
    EXPECT_EQ(OperationsOfType("DELETE_EXPERIMENT").size(), 2u);
    // The copy stands behind its source although "Copy" sorts before "keep", so the list is not in
    // order of names here.
    EXPECT_EQ(RowNames(list), (std::vector<std::string>{"keep", "Copy of keep"}));
}

// Regression: the 70-pixel "Date" column cut the creation dates.
TEST_P(ExperimentManagerGui, TheDateColumnShowsTheCreationDateWhole)
{
    Create("dated");
    ExperimentManagerDialog& manager = Open();
    ExperimentSearchList& list = *manager.List();
    const int row = RowOf(list, "dated");
    // The row is used as an index below, so the test stops here if the experiment is not listed.
    ASSERT_NE(row, -1);
    const wxString date = list.GetItemText(row, ExperimentSearchList::kDateColumn);
    // Four digits, a dot, two digits, a dot and two digits make 4 + 1 + 2 + 1 + 2 = 10 characters.
    EXPECT_EQ(date.length(), 10u) << "a date \"YYYY.MM.DD\": " << date.utf8_string();
    // The list's cells keep a few pixels from their borders.
    EXPECT_GE(list.GetColumnWidth(ExperimentSearchList::kDateColumn), list.GetTextExtent(date).x + 8)
        << "the column cuts " << date.utf8_string();
    testgui::SaveScreenshot(manager, "experiment-manager-dates");
}

TEST_P(ExperimentManagerGui, CancellingTheStatusDialogReportsWhichExperimentsWereDeleted)
{
    for (const char* name : {"a", "b", "c"})
        Create(name);
    ExperimentManagerDialog& manager = Open();
    ExperimentSearchList& list = *manager.List();
    SelectRows(list, {0, 1, 2});
    // Two answers are queued in the order of their dialogs: yes to the question here, then OK to
    // the report further down.
    testgui::AnswerNextModal(wxID_YES);
    // Cancel is pressed while the first deletion yields to the event loop.
    wxTheApp->CallAfter([] {
        // The test holds no pointer to the status dialog, which the deletion makes itself, so it
        // is searched among the open top-level windows.
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* status = dynamic_cast<ProcessingStatusDialog*>(window))
                testgui::Click(*status->CancelButton());
    });
    std::string report;
    testgui::AnswerNextModal(wxID_OK, &report);
    manager.DeleteExperimentsOrFolder();
    // Cancelling does not break off the deletion in progress: "a" is finished and reported as
    // deleted, and the two after it are not begun.
    EXPECT_EQ(report, "Tessarune: Delete Experiments Aborted:\n    1. a (Deleted)\n    2. b (Not deleted)\n    3. c (Not "
                      "deleted)");
    EXPECT_EQ(OperationsOfType("DELETE_EXPERIMENT").size(), 1u);
    EXPECT_EQ(RowNames(list), (std::vector<std::string>{"b", "c"}));
}

TEST_P(ExperimentManagerGui, TheSearchFindsWildcardsAndTheFolderOnlyBoxWidensTheList)
{
    const int folder = NewFolder("runs");
    Create("gel07", folder);
    Create("other", folder);
    Create("top");
    ExperimentManagerDialog& manager = Open();
    EXPECT_EQ(RowNames(*manager.List()), (std::vector<std::string>{"top"})) << "no folder selected: the top level";

    manager.SearchBox()->SetValue("gel*");
    manager.RefreshSearch();
    // "gel07" lies in the folder "runs" and is found from the top level, while the plain list
    // above showed only "top". A search text reaches into the folders below.
    EXPECT_EQ(RowNames(*manager.List()), (std::vector<std::string>{"gel07"}));
    testgui::SaveScreenshot(manager, "experiment-manager-search");

    manager.SearchBox()->SetValue("");
    // SetValue sends no event, so the list would stay as it was; the event below makes the manager
    // read the box again.
    manager.FolderOnlyBox()->SetValue(false);
    wxCommandEvent toggle(wxEVT_CHECKBOX, ExperimentManagerDialog::kFolderOnlyId);
    manager.FolderOnlyBox()->GetEventHandler()->ProcessEvent(toggle);
    // With an empty search text and the box unticked all three experiments are listed: two from
    // "runs" and one from the top level.
    EXPECT_EQ(manager.List()->RowCount(), 3);
    EXPECT_FALSE(manager.Tools()->GetToolEnabled(ExperimentManagerDialog::kCreateFolderId));
    EXPECT_FALSE(manager.Tools()->GetToolEnabled(ExperimentManagerDialog::kDeleteId));
    EXPECT_TRUE(manager.Tools()->GetToolEnabled(ExperimentManagerDialog::kNewExperimentId));
}

TEST_P(ExperimentManagerGui, ASelectedExperimentShowsItsStoredAnnotationsAndAValueClickEditsThem)
{
    // The metadata registry and cache are the process's: what this test
    // files there goes with it.
    struct Caches {
        // As a destructor this also runs when an ASSERT leaves the test early, so the filed keys
        // cannot reach the next test.
        ~Caches() { ClearMetadataCaches(); }
    } caches;
    ClearMetadataCaches();
    // The keys below are created without being handed a database, so the core has to be set before
    // the first Create().
    SetMetadataCore(&core_);
    const int id = Create("annotated").DatabaseId();
    Create("plain");
    MetadataKey made("Operator", kEntityExperiment, kValueTypeSingleLine);
    // The prefix belongs to the key and the suffix to each value. The grid joins them, so the
    // suffix "ada" appears at the end of a full address.
    made.SetUrlPrefix("https://lab.example/");
    ASSERT_TRUE(made.Create());
    // The id comes from the filed key and is what the annotations below are stored and looked up
    // under.
    const int operatorKey = GetMetadataRegistry().File(made).GetId();
    MetadataKey unused("stain", kEntityExperiment, kValueTypeSingleLine);
    ASSERT_TRUE(unused.Create());
    // This key is filed but gets no value, to show how the grid lists a key that the experiment
    // does not use.
    GetMetadataRegistry().File(unused);
    ObjectAnnotations& annotations = GetObjectAnnotations(id, id, kEntityExperiment);
    annotations.Get(operatorKey);
    ASSERT_TRUE(annotations.SetValues(
        operatorKey, {MetadataValue{"Ada", "night shift", "ada", false}, MetadataValue{"Grace", "", "grace", false}},
        false));
    ASSERT_TRUE(SetDescriptionAnnotation("Two gels of rat liver", "", "", kEntityExperiment, id, id, false, false));
    // The manager shows what is stored, not what this test cached.
    ClearAnnotationCache();

    ExperimentManagerDialog& manager = Open();
    ExperimentSearchList& list = *manager.List();
    MetadataGridPanel& metadata = *manager.MetadataGrid();
    wxGrid& grid = *metadata.Grid();
    EXPECT_FALSE(grid.IsEnabled()) << "no experiment selected yet";
    testgui::SelectListRow(list, RowOf(list, "annotated"));
    EXPECT_EQ(metadata.ObjectId(), id);
    EXPECT_EQ(metadata.Entity(), kEntityExperiment);
    EXPECT_TRUE(grid.IsEnabled());
    // Keys in byte order, a line per value; a key without value is grey.
    struct Line {
        const char* key;
        const char* value;
        const char* url;
        const char* comment;
    };
    // An empty key marks a further value of the key above it, as with "Grace" under "Operator".
    // Capitals come before small letters in byte order, so "stain" follows "Operator". The last
    // entry is the empty line after the keys.
    const Line lines[] = {
        {"Description", "Two gels of rat liver", "", ""},
        {"Operator", "Ada", "https://lab.example/ada", "night shift"},
        {"", "Grace", "https://lab.example/grace", ""},
        {"stain", "", "", ""},
        {"", "", "", ""},
    };
    for (int line = 0; line < 5; ++line) {
        SCOPED_TRACE(line);
        EXPECT_EQ(grid.GetCellValue(line, 0).utf8_string(), lines[line].key);
        EXPECT_EQ(grid.GetCellValue(line, 1).utf8_string(), lines[line].value);
        EXPECT_EQ(grid.GetCellValue(line, 2).utf8_string(), lines[line].url);
        EXPECT_EQ(grid.GetCellValue(line, 3).utf8_string(), lines[line].comment);
    }
    EXPECT_EQ(grid.GetCellTextColour(3, 0), wxColour("grey"));
    EXPECT_EQ(grid.GetCellFont(1, 0).GetWeight(), wxFONTWEIGHT_BOLD);
    testgui::SaveScreenshot(manager, "experiment-manager-metadata");

    // A click on a value edits it as in the metadata panel; the value is
    // stored under the experiment.
    const std::size_t modifies = OperationsOfType("MD_ANNOT_MODIFY").size();
    std::string title;
    testgui::ExpectModal([&title](wxDialog& dialog) {
        title = dialog.GetTitle().utf8_string();
        auto& text = dynamic_cast<MetadataTextValueDialog&>(dialog);
        EXPECT_EQ(text.TextField()->GetValue(), "Grace");
        text.TextField()->SetValue("Grace H.");
        return MetadataTextValueDialog::kOk;
    });
    metadata.ClickCell(2, 1);
    EXPECT_EQ(title, "Edit [Operator]");
    EXPECT_EQ(OperationsOfType("MD_ANNOT_MODIFY").size(), modifies + 1);
    EXPECT_EQ(grid.GetCellValue(1, 1), "Grace H.");
    EXPECT_EQ(grid.GetCellValue(2, 0), "stain");
    // With the cached annotations forgotten, the next lookup has to read them from the database
    // and shows what was really stored.
    ForgetObjectAnnotations(id, id, kEntityExperiment);
    const MetadataAnnotation& stored = GetObjectAnnotations(id, id, kEntityExperiment).Get(operatorKey);
    ASSERT_EQ(stored.values.size(), 1u);
    EXPECT_EQ(stored.values[0].text, "Grace H.");
    // Only the text was edited; the suffix of the value "Grace" is kept.
    EXPECT_EQ(stored.values[0].urlSuffix, "grace");

    // Another experiment shows its own (no) values; a search empties the grid.
    const int plain = RowOf(list, "plain");
    ASSERT_GE(plain, 0);
    testgui::SelectListRow(list, plain);
    EXPECT_EQ(metadata.ObjectId(), list.ExperimentIdOf(plain));
    // The description line is there even for an experiment without one, with an empty value.
    EXPECT_EQ(grid.GetCellValue(0, 0), "Description");
    EXPECT_EQ(grid.GetCellValue(0, 1), "");
    manager.RefreshSearch();
    // -1 means that no experiment is shown. The new search dropped the selection, so the grid must
    // not go on showing or editing the previous one.
    EXPECT_EQ(metadata.ObjectId(), -1);
    EXPECT_FALSE(grid.IsEnabled());

    // Over an earlier state of the database the values are shown and not
    // edited (a dialog here would fail the test).
    Db().SetHistoryOperation(std::stoi(OperationsOfType("MD_ANNOT_MODIFY").back()));
    // The database is now set to the state of the latest annotation change, given by its operation
    // number, and the experiment is selected again within that state.
    testgui::SelectListRow(list, RowOf(list, "annotated"));
    EXPECT_EQ(metadata.ObjectId(), id);
    metadata.ClickCell(1, 1);
    // 0 returns to the present state, so the operations counted next are not those of a past one.
    Db().SetHistoryOperation(0);
    EXPECT_EQ(OperationsOfType("MD_ANNOT_MODIFY").size(), modifies + 1);
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(ExperimentManagerGui, AnExperimentDroppedOnAFolderMovesAfterTheQuestion)
{
    const int target = NewFolder("target");
    const int id = Create("mover").DatabaseId();
    ExperimentManagerDialog& manager = Open();
    ManagerFolderTree& tree = *manager.Tree();
    ExperimentSearchList& list = *manager.List();
    const wxTreeItemId item = tree.ExpandToFolder(target);
    // The experiment has to be selected before the drop, because the tree compares the dropped id
    // with the selected row.
    SelectRows(list, {0});

    EXPECT_FALSE(tree.AcceptDroppedText(LabelCentre(tree, item), ExperimentDragText(id + 1)))
        << "not the selected row's experiment";
    // Accepting the text only settles the target folder. The question and the move follow in
    // FinishExperimentDrag, so the order of these two calls matters.
    ASSERT_TRUE(tree.AcceptDroppedText(LabelCentre(tree, item), ExperimentDragText(id)));
    std::string asked;
    testgui::AnswerNextModal(wxID_YES, &asked);
    manager.FinishExperimentDrag(0, DragEnd::Move);
    EXPECT_EQ(asked, "Tessarune: Do you really want to move the experiment 'mover' to folder 'target'?");
    // With no name given, the search goes by folder alone and finds the one experiment that is now
    // in "target".
    EXPECT_EQ(ExperimentStore(Db()).FindExperimentByName(nullptr, target), id);
    EXPECT_EQ(OperationsOfType("MOVE_EXPERIMENT").size(), 1u);
}

TEST_P(ExperimentManagerGui, AForeignFolderDropThenADragReleasedOutsideMovesNothing)
{
    const int three = NewFolder("three");
    const int five = NewFolder("five");
    ExperimentManagerDialog& manager = Open();
    ManagerFolderTree& tree = *manager.Tree();
    const wxTreeItemId threeItem = tree.ExpandToFolder(three);
    const wxTreeItemId fiveItem = tree.ExpandToFolder(five);
    // Another program drops "TQExperimentFolder:3"-like text on folder three.
    EXPECT_TRUE(tree.AcceptDroppedText(LabelCentre(tree, threeItem), FolderDragText(three)));
    EXPECT_FALSE(tree.AcceptDroppedText(LabelCentre(tree, threeItem), "plain words"));
    // Starting a drag has to forget the folder noted by the foreign drop. Otherwise the release
    // outside would still have a target, and "five" would end up in "three".
    tree.BeginFolderDrag(fiveItem);
    EXPECT_EQ(tree.FinishFolderDrag(fiveItem, DragEnd::Nothing), FolderDragOutcome::Nothing);
    // Parent 0 shows that "five" is still at the top level.
    EXPECT_EQ(FolderStore(Db()).GetParentFolderId(five), 0);
    EXPECT_TRUE(OperationsOfType("MOVE_FOLDER").empty());

    // A real drop of five on three moves it.
    tree.BeginFolderDrag(fiveItem);
    ASSERT_TRUE(tree.AcceptDroppedText(LabelCentre(tree, threeItem), FolderDragText(five)));
    // The move needs all three steps: the start of the drag, an accepted drop that names the same
    // folder, and an end reported as a move.
    EXPECT_EQ(tree.FinishFolderDrag(fiveItem, DragEnd::Move), FolderDragOutcome::Move);
    EXPECT_EQ(FolderStore(Db()).GetParentFolderId(five), three);
}

TEST_P(ExperimentManagerGui, NewExperimentAsksOverTheManagerAndReturnsNameTypeAndFolder)
{
    Create("taken");
    // Open() is not used here, because ShowAndGetSelection shows the manager and runs its modal
    // loop itself.
    ExperimentManagerDialog manager(frame_, core_);
    // The manager is not on screen yet, and no answer is queued, so this call must not open a
    // dialog.
    manager.StartNewExperiment();
    // The first modal dialog is the manager itself. wxID_NONE from the hook lets it run its real
    // loop instead of being answered at once.
    testgui::ExpectModal([](wxDialog&) { return wxID_NONE; });
    // Taken first: the manager says so and stays open; then a free name.
    testgui::ExpectModal([](wxDialog& dialog) {
        auto& fresh = dynamic_cast<NewExperimentDialog&>(dialog);
        EXPECT_EQ(fresh.GetTitle(), "New Experiment");
        fresh.NameField()->SetValue("taken");
        return static_cast<int>(wxID_OK);
    });
    std::string told;
    testgui::AnswerNextModal(wxID_OK, &told);
    testgui::ExpectModal([](wxDialog& dialog) {
        // The hook answers before the dialog would appear, so it is shown just for the picture and
        // hidden again.
        dialog.Show();
        testgui::SaveScreenshot(dialog, "new-experiment-dialog");
        dialog.Hide();
        auto& fresh = dynamic_cast<NewExperimentDialog&>(dialog);
        fresh.NameField()->SetValue(" fresh run ");
        fresh.TypeBox()->SetSelection(1);
        return static_cast<int>(wxID_OK);
    });
    // ShowAndGetSelection blocks until the manager closes, so the start of the new experiment is
    // posted first and runs inside its loop.
    manager.CallAfter([&manager] { manager.StartNewExperiment(); });
    std::vector<int> ids;
    std::string name;
    EXPECT_EQ(manager.ShowAndGetSelection(ids, name), 1);
    EXPECT_EQ(told, "Tessarune: Experiment already exists in this folder.");
    // The blanks around the name are handed on as typed; neither dialog trims them.
    EXPECT_EQ(name, " fresh run ");
    // For a new experiment the list holds the folder instead of experiment ids: 0, the top level.
    EXPECT_EQ(ids, std::vector<int>{0});
    EXPECT_EQ(manager.ExperimentType(), 1);
}

// The search box on both engines: what a person types there, cleaned as the
// box cleans it, then searched as terms of whole words (LIKE) or of word
// starts (MySQL's RLIKE).
class ExperimentManagerSearchGui : public ExperimentManagerGui {};

TEST_P(ExperimentManagerSearchGui, TheSearchBoxTextsFindWhatTheirTermsSay)
{
    const struct {
        const char* name;
        const char* annotation;
    } planted[] = {
        {"Human plasma 1", ""},
        {"Pheresis", "plasmapheresis sample"},
        {"Glycerol", "50% glycerol"},
        {"Tris", "Tris 50 mM"},
        {"Salt", "500 mM NaCl"},
        {"runb7", ""},
        {"run\\b7", ""},
        {"Gr\xC3\xB6\xC3\x9F" "e 2", ""},
        {"O'Brien lab", ""},
    };
    std::vector<std::string> all;
    for (const auto& p : planted) {
        Experiment& experiment = Create(p.name);
        // An empty text in the table means that no annotation is set, not that an empty one is
        // stored.
        if (p.annotation[0] != '\0')
            experiment.SetAnnotation(p.annotation);
        all.push_back(p.name);
    }
    using Names = std::set<std::string>;
    const Names everything(all.begin(), all.end());
    const struct Row {
        const char* name;
        const char* typed;
        // The result by whole words. An empty pair of braces here is an empty set: nothing is
        // found. In the next member the same braces mean "no value", and the result of this one
        // then holds for both kinds of search.
        Names found;
        std::optional<Names> foundByRegex;  // where word starts find more
    } rows[] = {
        {"a framed term is a pattern of its own", "%plasma%", {"Human plasma 1", "Pheresis"}, {}},
        {"percent is a wildcard", "50%", {"Glycerol", "Tris", "Salt"}, {}},
        {"a backslash escapes the next character", "run\\b7", {"runb7"}, {}},
        {"a lone percent lists the folder", "%", everything, {}},
        {"a lone question mark lists the folder", "?", everything, {}},
        {"a lone star lists the folder", " * ", everything, {}},
        {"a word is whole", "plasma", {"Human plasma 1"}, Names{"Human plasma 1", "Pheresis"}},
        {"star after a prefix", "plas*", {"Human plasma 1", "Pheresis"}, {}},
        {"letters beyond ASCII", "Gr\xC3\xB6\xC3\x9F" "e", {"Gr\xC3\xB6\xC3\x9F" "e 2"}, {}},
        {"question mark is one character", "run?7", {"runb7"}, {}},
        {"quotes become blanks: two terms", "\"50 mM\"", {"Tris", "Salt"}, Names{"Glycerol", "Tris", "Salt"}},
        {"an apostrophe becomes a blank", "O'Brien", {}, Names{"O'Brien lab"}},
    };
    ExperimentManagerDialog& manager = Open();
    // One matching term is enough. "50 mM" finds "Salt" by mM alone, as 500 is not the word 50.
    // "50% glycerol" is found only by word starts, because a percent sign follows the 50 directly.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        manager.SearchBox()->SetValue(wxString::FromUTF8(row.typed));
        manager.RefreshSearch();
        const std::vector<std::string> shown = RowNames(*manager.List());
        EXPECT_EQ(Names(shown.begin(), shown.end()),
                  Db().RegexSearch() ? row.foundByRegex.value_or(row.found) : row.found);
        // The set above hides repeated rows, so the number of rows is compared with the number of
        // different names.
        EXPECT_EQ(shown.size(), Names(shown.begin(), shown.end()).size()) << "each experiment once";
    }
    manager.SearchBox()->SetValue("plasma");
    manager.RefreshSearch();
    testgui::SaveScreenshot(manager, "experiment-manager-search-word");
    EXPECT_EQ(manager.SearchBox()->GetToolTipText(), kSearchHint) << "the box says what it takes";
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;
}

// 112 words or one long word in the search box ended in "Database Error!
// Terminate application?" (SQLite's expression depth, its LIKE pattern
// length, MariaDB's expression size), and the list stayed empty. The search
// now answers with a message of its own, and the next search works.
TEST_P(ExperimentManagerSearchGui, ATooLongSearchTextIsToldByTheSearchAndTheNextSearchWorks)
{
    // Stored for the last search of the test, which has to find it after two refused ones.
    Create("Human plasma 1");
    std::string words;
    for (int i = 0; i < 500; ++i)
        words += "plasma ";
    const std::string refusal = SearchTextRefusal(words);
    // If the text were not refused at all, the comparisons below would say nothing, so the test
    // stops here.
    ASSERT_FALSE(refusal.empty());
    ExperimentManagerDialog& manager = Open();
    const struct {
        const char* name;
        std::string typed;
    } rows[] = {{"500 words", words}, {"one word of 100 kB", std::string(100000, 'p')}};
    // One row has too many words and the other a single word that is too long. Both are told with
    // the same message.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        manager.SearchBox()->SetValue(wxString::FromUTF8(row.typed));
        std::string told;
        testgui::AnswerNextModal(wxID_OK, &told);
        manager.RefreshSearch();
        EXPECT_EQ(told, "Tessarune: " + refusal);
        // A refused search leaves an empty list, not the rows of the search before.
        EXPECT_EQ(manager.List()->RowCount(), 0);
        EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;
    }
    manager.SearchBox()->SetValue("plasma");
    manager.RefreshSearch();
    EXPECT_EQ(RowNames(*manager.List()), std::vector<std::string>{"Human plasma 1"});
    EXPECT_TRUE(ui_.errors.empty());
}

// The box at its limit, 100 words of 500 characters, over annotations of
// 4,000 characters: the list shows the experiment whose annotation holds the
// last word whole, and the one that holds it inside a longer word only on
// MariaDB, whose search takes word starts.
TEST_P(ExperimentManagerSearchGui, ASearchAtTheLimitListsTheAnnotationThatHoldsItsLastWord)
{
    // Builds a word of exactly kLongestSearchTerm characters: one first letter and the rest filled
    // with another.
    const auto word = [](char first, char rest) {
        return std::string(1, first) + std::string(kLongestSearchTerm - 1, rest);
    };
    std::string filler;
    // The line has 23 characters, so the loop stops at 148 x 23 = 3404. With a word of 500 that
    // makes 3904, or 3905 with the added "s", still below 4,000. The line break at the end keeps
    // the word apart from the filler.
    while (filler.size() < 3400)
        filler += "spot volume normalized\n";
    Create("Whole").SetAnnotation(filler + word('q', 'z'));
    Create("Start").SetAnnotation(filler + word('q', 'z') + "s");
    // The same two letters in swapped roles: a word as long as the searched one that must not
    // match.
    Create("Other").SetAnnotation(filler + word('z', 'q'));
    std::string typed;
    // Starting at 1 gives one word less than the limit and leaves room for the last one. None of
    // these words occurs in an annotation, so a hit can come only from the last word.
    for (std::size_t i = 1; i < kMostSearchTerms; ++i)
        typed += word(static_cast<char>('a' + i % 26), 'y') + " ";
    // Typed in capitals while the annotations hold small letters, so the match also has to ignore
    // case.
    typed += word('Q', 'Z');
    // The limit applies to the text as the search box cleans it, so the text goes through
    // ManagerSearchPattern before it is checked.
    ASSERT_TRUE(SearchTextRefusal(ManagerSearchPattern(typed)).empty());
    ExperimentManagerDialog& manager = Open();
    manager.SearchBox()->SetValue(wxString::FromUTF8(typed));
    manager.RefreshSearch();
    const std::vector<std::string> shown = RowNames(*manager.List());
    using Names = std::set<std::string>;
    const Names expected = Db().RegexSearch() ? Names{"Whole", "Start"} : Names{"Whole"};
    EXPECT_EQ(Names(shown.begin(), shown.end()), expected);
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;
}

TQ_INSTANTIATE_ENGINES(ExperimentManagerSearchGui);

// Regression: the result list kept its classic widths (a name column of 110
// pixels, the search results from x = 270 of a 670-pixel list), which cut
// the names and "Hits: 1 found in :".
TEST_P(ExperimentManagerGui, TheFoundRowsShowTheirNamesAndSearchResultsWhole)
{
    const std::vector<std::string> names = {"Serum proteome of the second cohort, all gels",
                                            "Serum proteome of the second cohort, repeats"};
    for (const std::string& name : names)
        Create(name);
    Create("other");
    ExperimentManagerDialog& manager = Open();
    manager.SearchBox()->SetValue("*second cohort*");
    manager.RefreshSearch();
    ExperimentSearchList& list = *manager.List();
    ASSERT_EQ(RowNames(list), names);
    // The layout has to be finished before widths are measured, or the numbers would be those of
    // an earlier size.
    testgui::Settle(manager);
    testgui::SaveScreenshot(manager, "experiment-manager-long-names");

    // Each column has to be wide enough for its texts, and their sum has to fit the list. Checking
    // only one of the two would allow cut texts or a scroll bar.
    int columnsWidth = 0;
    for (int column = 0; column < list.GetColumnCount(); ++column) {
        SCOPED_TRACE(column);
        const int width = list.GetColumnWidth(column);
        columnsWidth += width;
        for (int row = 0; row < list.RowCount(); ++row) {
            // The list is asked for the text it draws, so the columns filled by the search are
            // measured as well as the names.
            const wxString text = list.OnGetItemText(row, column);
            EXPECT_GE(width, list.GetTextExtent(text).x + 8) << text;
        }
    }
    EXPECT_NE(list.OnGetItemText(0, 4).Find("found in :"), wxNOT_FOUND);
    EXPECT_LE(columnsWidth, list.GetClientSize().x) << "every column in view without scrolling";
    // Wider columns may widen the dialog, but all of it has to stay on a screen of 1280 x 1024.
    EXPECT_TRUE(wxRect(wxPoint(0, 0), wxSize(1280, 1024)).Contains(manager.GetScreenRect()))
        << manager.GetScreenRect().width << "x" << manager.GetScreenRect().height;
}

// The tests of this suite run on SQLite alone. The search suite derived from it is instantiated
// separately and runs only its own tests, not these again.
INSTANTIATE_TEST_SUITE_P(SQLite, ExperimentManagerGui, ::testing::Values(dbtest::Engine::SQLite),
                         dbtest::EngineParamName());

}  // namespace
