// The gel group chooser on a stored SQLite database: own groups only, the
// folder filter, and what "OK" reads back.
#include "workspace/GelGroupChooserDialog.h"
#include "workspace/DbFolderTree.h"

#include "core/experiment/Folders.h"
#include "core/operation/OperationManager.h"
#include "tests/support/ExperimentGuiFixture.h"

#include <wx/checkbox.h>

namespace {

class GelGroupChooserGui : public ExperimentGuiFixture {
protected:
    // Reads one column from top to bottom, so a single comparison checks the rows, their order and
    // their repeats together.
    static std::vector<std::string> Column(GelGroupChooserDialog& chooser, int column)
    {
        std::vector<std::string> texts;
        for (long row = 0; row < chooser.List()->GetItemCount(); ++row)
            texts.push_back(chooser.List()->GetItemText(row, column).utf8_string());
        return texts;
    }
};

// The Date column (70 pixels) cut the creation date after its day, and a
// folder name wider than the tree could not be read at all.
TEST_P(GelGroupChooserGui, TheDateShowsWholeAndALongFolderNameCanBeRead)
{
    const std::string longName = "2026 spring plasma series, second run, gels rescanned at 50 um";
    const int folder = FolderStore(Db()).CreateFolder(longName, 0);
    ASSERT_TRUE(Db().Commit());
    // The group lies in the folder while the chooser is opened for an experiment at the top level,
    // so the list shows it only after the folder is selected.
    Experiment& source = Create("source", folder);
    source.CreateGroup();
    Experiment& top = Create("top");

    GelGroupChooserDialog chooser(frame_, top);
    DbFolderTree& tree = *chooser.Tree();
    const wxTreeItemId item = tree.ExpandToFolder(folder);
    ASSERT_TRUE(item.IsOk());
    tree.SelectItem(item);
    auto& list = *chooser.List();
    ASSERT_EQ(list.GetItemCount(), 1);
    const wxString date = list.GetItemText(0, 1);
    ASSERT_FALSE(date.empty());
    // The 8 pixels leave room for the padding around a cell's text: a date 110 pixels wide needs a
    // column of at least 118.
    EXPECT_GE(list.GetColumnWidth(1), list.GetTextExtent(date).x + 8) << "the column cuts " << date;
    int columns = 0;
    for (int col = 0; col < list.GetColumnCount(); ++col)
        columns += list.GetColumnWidth(col);
    EXPECT_GE(list.GetSize().x, columns) << "the list hides a column";

    // The pointer over the folder shows its whole name.
    wxTreeEvent tip(wxEVT_TREE_ITEM_GETTOOLTIP, &tree, item);
    // No real pointer moves here. The event is built by hand and handled at once, so its label can
    // be read right after this call.
    tree.GetEventHandler()->ProcessEvent(tip);
    EXPECT_EQ(tip.GetLabel().utf8_string(), longName);
    testgui::SaveScreenshot(chooser, "group-chooser-date-and-long-folder");
}

TEST_P(GelGroupChooserGui, ListsOnlyOwnGroupsOfTheChosenFolderOrOfEveryFolder)
{
    const int folder = FolderStore(Db()).CreateFolder("runs", 0);
    const int empty = FolderStore(Db()).CreateFolder("empty", 0);
    EXPECT_TRUE(Db().Commit());
    Experiment& source = Create("source", folder);
    GelGroup& first = *source.CreateGroup();
    source.CreateGroup();
    Experiment& top = Create("top");
    top.CreateGroup();
    // An experiment built from others borrows a group of "source".
    Experiment* built = core_.CreateExperiment("built", folder, 0, true);
    ASSERT_NE(built, nullptr);
    ASSERT_TRUE(OperationManager::CreateGroup(*built, source.DatabaseId(), first.Id(), false));

    GelGroupChooserDialog chooser(frame_, top);
    EXPECT_EQ(chooser.GetTitle(), "Choose a Gel Group");
    DbFolderTree& tree = *chooser.Tree();
    // Nothing has been selected yet, so this is the state the dialog opens with: the group of
    // "top" alone, without those in the folder.
    EXPECT_EQ(Column(chooser, 2), (std::vector<std::string>{"top"})) << "the root is the top level";

    tree.SelectItem(tree.ExpandToFolder(folder));
    // The folder also holds "built" with its borrowed group. Listing borrowed groups too would
    // give a third row here.
    EXPECT_EQ(Column(chooser, 2), (std::vector<std::string>{"source", "source"})) << "the borrowed group is not listed";
    testgui::SaveScreenshot(chooser, "group-chooser-folder");

    chooser.FolderOnlyBox()->SetValue(false);
    // SetValue sends no event in wxWidgets, so the click is sent by hand. This one event serves
    // both directions and carries no checked state, so the box has to be set before it is sent.
    wxCommandEvent toggle(wxEVT_CHECKBOX, chooser.FolderOnlyBox()->GetId());
    chooser.FolderOnlyBox()->GetEventHandler()->ProcessEvent(toggle);
    EXPECT_EQ(Column(chooser, 2), (std::vector<std::string>{"source", "source", "top"}));

    // Row 1 is the second group of "source". Its id differs from that of row 0, so a selection
    // read from the wrong row would show.
    testgui::SelectListRow(*chooser.List(), 1);
    EXPECT_EQ(chooser.GetSelectedExperimentId(), source.DatabaseId());
    EXPECT_EQ(chooser.GetSelectedGroupId(), source.Item(1)->Id());

    chooser.FolderOnlyBox()->SetValue(true);
    chooser.FolderOnlyBox()->GetEventHandler()->ProcessEvent(toggle);
    // The row chosen earlier must not survive the change of folder: with an empty list both ids
    // read back as 0.
    tree.SelectItem(tree.ExpandToFolder(empty));
    EXPECT_EQ(chooser.List()->GetItemCount(), 0);
    EXPECT_EQ(chooser.GetSelectedExperimentId(), 0);
    EXPECT_EQ(chooser.GetSelectedGroupId(), 0);
}

INSTANTIATE_TEST_SUITE_P(SQLite, GelGroupChooserGui, ::testing::Values(dbtest::Engine::SQLite),
                         dbtest::EngineParamName());

}  // namespace
