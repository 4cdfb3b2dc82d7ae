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
    static std::vector<std::string> Column(GelGroupChooserDialog& chooser, int column)
    {
        std::vector<std::string> texts;
        for (long row = 0; row < chooser.List()->GetItemCount(); ++row)
            texts.push_back(chooser.List()->GetItemText(row, column).utf8_string());
        return texts;
    }
};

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
    EXPECT_EQ(Column(chooser, 2), (std::vector<std::string>{"top"})) << "the root is the top level";

    tree.SelectItem(tree.ExpandToFolder(folder));
    EXPECT_EQ(Column(chooser, 2), (std::vector<std::string>{"source", "source"})) << "the borrowed group is not listed";
    testgui::SaveScreenshot(chooser, "group-chooser-folder");

    chooser.FolderOnlyBox()->SetValue(false);
    wxCommandEvent toggle(wxEVT_CHECKBOX, chooser.FolderOnlyBox()->GetId());
    chooser.FolderOnlyBox()->GetEventHandler()->ProcessEvent(toggle);
    EXPECT_EQ(Column(chooser, 2), (std::vector<std::string>{"source", "source", "top"}));

    testgui::SelectListRow(*chooser.List(), 1);
    EXPECT_EQ(chooser.GetSelectedExperimentId(), source.DatabaseId());
    EXPECT_EQ(chooser.GetSelectedGroupId(), source.Item(1)->Id());

    chooser.FolderOnlyBox()->SetValue(true);
    chooser.FolderOnlyBox()->GetEventHandler()->ProcessEvent(toggle);
    tree.SelectItem(tree.ExpandToFolder(empty));
    EXPECT_EQ(chooser.List()->GetItemCount(), 0);
    EXPECT_EQ(chooser.GetSelectedExperimentId(), 0);
    EXPECT_EQ(chooser.GetSelectedGroupId(), 0);
}

INSTANTIATE_TEST_SUITE_P(SQLite, GelGroupChooserGui, ::testing::Values(dbtest::Engine::SQLite),
                         dbtest::EngineParamName());

}  // namespace
