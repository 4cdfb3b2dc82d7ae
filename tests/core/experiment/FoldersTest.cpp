// The folder tree and experiment names on both engines: rows as stored,
// listings, awkward names, removal, history and the experiment header.
#include "core/experiment/ExperimentAttributes.h"
#include "core/experiment/Folders.h"
#include "tests/core/experiment/ExperimentTestFixture.h"

#include <algorithm>

namespace {

using Strings = std::vector<std::string>;

class FoldersTest : public ExperimentFixture {
protected:
    // Each call makes a new store on the same database, so nothing held in a store object carries
    // over between the steps of a test.
    FolderStore Folders() { return FolderStore(Db()); }

    // (name, id) pairs of a listing, sorted.
    std::vector<std::pair<std::string, int>> List(int parent, const std::string* name = nullptr)
    {
        // Parent 0 lists the top level and -1 the folders of every level. A null name means no
        // filter. The pairs are sorted here so that tests do not depend on the order of the
        // listing.
        Strings names;
        std::vector<int> ids;
        Folders().ListFolders(names, ids, parent, name);
        EXPECT_EQ(names.size(), ids.size());
        std::vector<std::pair<std::string, int>> pairs;
        for (std::size_t i = 0; i < ids.size(); ++i)
            pairs.emplace_back(names[i], ids[i]);
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    }

    // value_str, value_int and value_real of a folder's current FOLDER_ID.
    Strings FolderLinkColumns(int folder)
    {
        // Folder rows belong to no experiment, hence the NULL test on exper_id. The valid_to test
        // leaves out values that a later operation ended.
        const std::string where =
            " FROM tqt_object_info WHERE object_type = 'FOLDER' AND info_type = 'FOLDER_ID' AND object_id = ? AND "
            "exper_id IS NULL AND valid_to IS NULL";
        // One current row gives exactly three strings, with NULL shown as "<null>". A second
        // current row would lengthen the list and fail the comparisons.
        Strings v = Column("SELECT value_str" + where, {SqlParam::Int(folder)});
        for (const char* c : {"value_int", "value_real"})
            for (const std::string& s : Column(std::string("SELECT ") + c + where, {SqlParam::Int(folder)}))
                v.push_back(s);
        return v;
    }
};

TEST_P(FoldersTest, AFolderIdIsItsCreatingOperationAndTheTopLevelIsAllNull)
{
    const int folder = Folders().CreateFolder("Top", 0);
    ASSERT_GT(folder, 0);
    EXPECT_TRUE(Db().Commit());
    EXPECT_EQ(Column("SELECT oper_type FROM tqt_operations WHERE id = ?", {SqlParam::Int(folder)}),
              Strings{"CREATE_FOLDER"});
    EXPECT_EQ(FolderLinkColumns(folder), (Strings{"<null>", "<null>", "<null>"}));
    EXPECT_EQ(List(0), (std::vector<std::pair<std::string, int>>{{"Top", folder}}));

    const int child = Folders().CreateFolder("Child", folder);
    EXPECT_TRUE(Db().Commit());
    // The parent's id is stored in value_int, while a top-level folder has NULL there and not 0.
    // When read, that NULL comes back as parent 0.
    EXPECT_EQ(FolderLinkColumns(child), (Strings{"<null>", std::to_string(folder), "<null>"}));
    EXPECT_EQ(List(folder), (std::vector<std::pair<std::string, int>>{{"Child", child}}));
    EXPECT_EQ(List(0).size(), 1u);
    // The top level alone has one folder, and -1 also counts the child.
    EXPECT_EQ(List(-1).size(), 2u);
    EXPECT_EQ(Folders().GetParentFolderId(child), folder);
    EXPECT_EQ(Folders().GetParentFolderId(folder), 0);
}

TEST_P(FoldersTest, NamesWithQuotesSlashesDotsAndLettersSurviveAndMatchExactly)
{
    const Strings names = {"O'Brien's", "a/b", "..", "Größe – Ölbild", "日本語", "50%_x", "back\\slash", "trail "};
    std::vector<int> ids;
    for (const std::string& name : names) {
        ids.push_back(Folders().CreateFolder(name, 0));
        EXPECT_TRUE(Db().Commit());
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_TRUE(Folders().FolderExists(names[i], 0));
        // Every name was created at the top level, so looking inside the folder itself must find
        // nothing: the parent is part of the search.
        EXPECT_FALSE(Folders().FolderExists(names[i], ids[i]));
        EXPECT_EQ(List(0, &names[i]), (std::vector<std::pair<std::string, int>>{{names[i], ids[i]}}));
    }
    // One rule on every engine: byte for byte, case and trailing blanks
    // count, and wildcard characters are plain.
    for (const std::string other : {"o'brien's", "GRÖSSE – ÖLBILD", "trail", "50%", "a_b", "."}) {
        // As a LIKE pattern "50%" would find "50%_x" and "a_b" would find "a/b". A comparison that
        // ignores trailing blanks would take "trail" for "trail ".
        SCOPED_TRACE(other);
        EXPECT_FALSE(Folders().FolderExists(other, 0));
    }
    // No lookup may have reported an error, so the false answers above mean "not found" and not a
    // failed query.
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(FoldersTest, RenamingToTheSameNameStillWritesBothRows)
{
    const int folder = Folders().CreateFolder("Same", 0);
    Folders().MoveFolder(folder, "Same", 0);
    EXPECT_TRUE(Db().Commit());
    const Strings moves = OperationsOfType("MOVE_FOLDER");
    ASSERT_EQ(moves.size(), 1u);
    // The two rows that start at the move are the name and the parent link. Both are written
    // although neither value changed.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE valid_from = ?", {SqlParam::Int(std::stoi(moves[0]))}),
              2);
    // The rows from the creation were ended by the move, so the folder still has two current rows
    // and not four.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'FOLDER' AND valid_to IS NULL"), 2);

    // A drag onto another folder keeps the name.
    const int other = Folders().CreateFolder("Other", 0);
    Folders().MoveFolder(folder, "Same", other);
    EXPECT_TRUE(Db().Commit());
    EXPECT_EQ(List(other), (std::vector<std::pair<std::string, int>>{{"Same", folder}}));
    EXPECT_EQ(List(0), (std::vector<std::pair<std::string, int>>{{"Other", other}}));
}

TEST_P(FoldersTest, RemovingAFolderLeavesItsExperimentsWhereTheyWere)
{
    const int folder = Folders().CreateFolder("Gone", 0);
    EXPECT_TRUE(Db().Commit());
    Experiment& experiment = Create("Inside", folder);
    Folders().RemoveFolder(folder);
    EXPECT_TRUE(Db().Commit());
    // The folder is gone from the listing of all levels. Asking for its parent then gives 0, the
    // same answer as for a top-level folder, so 0 does not prove that a folder exists.
    EXPECT_TRUE(List(-1).empty());
    EXPECT_EQ(Folders().GetParentFolderId(folder), 0);
    // The experiment still holds the id of the removed folder. Removal does not touch the rows of
    // what was inside.
    EXPECT_EQ(Values(experiment.DatabaseId(), "EXPERIMENT", 0, "FOLDER_ID"), Strings{std::to_string(folder)});
    EXPECT_EQ(Folders().GetExperimentName(experiment.DatabaseId()), "Inside");
}

TEST_P(FoldersTest, HistoryShowsTheTreeAsItWasBeforeAnOperation)
{
    const int folder = Folders().CreateFolder("Before", 0);
    Folders().MoveFolder(folder, "After", 0);
    EXPECT_TRUE(Db().Commit());
    const int move = std::stoi(OperationsOfType("MOVE_FOLDER").at(0));
    // The view stops just short of the given operation: the creation is seen and the move itself
    // is not, so the folder still has its first name.
    Db().SetHistoryOperation(move);
    EXPECT_EQ(List(0), (std::vector<std::pair<std::string, int>>{{"Before", folder}}));
    // Zero switches back to the present. Without it the next listing would still show the old
    // tree.
    Db().SetHistoryOperation(0);
    EXPECT_EQ(List(0), (std::vector<std::pair<std::string, int>>{{"After", folder}}));
}

TEST_P(FoldersTest, ExperimentNamesAndFoldersAreReplacedAndAnEmptyNameIsNull)
{
    Experiment& experiment = Create("");
    const int id = experiment.DatabaseId();
    // There is no test on valid_to, so this also shows that creation wrote a single NAME row. Its
    // NULL is read back as an empty string.
    EXPECT_EQ(Column("SELECT value_str FROM tqt_object_info WHERE exper_id = ? AND info_type = 'NAME'",
                     {SqlParam::Int(id)}),
              Strings{"<null>"});
    EXPECT_EQ(Folders().GetExperimentName(id), "");

    EXPECT_TRUE(Folders().RenameExperiment(0, id, "Renamed – ü"));
    const int folder = Folders().CreateFolder("F", 0);
    EXPECT_TRUE(Folders().MoveExperiment(0, id, folder));
    EXPECT_TRUE(Db().Commit());
    EXPECT_EQ(Folders().GetExperimentName(id), "Renamed – ü");
    EXPECT_EQ(Values(id, "EXPERIMENT", 0, "FOLDER_ID"), Strings{std::to_string(folder)});
    EXPECT_EQ(OperationsOfType("RENAME_EXPERIMENT").size(), 1u);
    EXPECT_EQ(OperationsOfType("MOVE_EXPERIMENT").size(), 1u);
    // Back to the top level: all values NULL again.
    EXPECT_TRUE(Folders().MoveExperiment(0, id, 0));
    EXPECT_TRUE(Db().Commit());
    // One "<null>" means that a current row exists with no value in it. With the row missing, the
    // list would be empty.
    EXPECT_EQ(Column("SELECT value_int FROM tqt_object_info WHERE exper_id = ? AND info_type = 'FOLDER_ID' AND "
                     "valid_to IS NULL",
                     {SqlParam::Int(id)}),
              Strings{"<null>"});
}

TEST_P(FoldersTest, TheHeaderNamesTheKindDateAndUser)
{
    Experiment& plain = Create("Plain");
    Strings texts;
    // The header has three texts in fixed order: kind, creation date and user. An ordinary
    // experiment leaves the kind empty but keeps its place, so the other two do not shift.
    ASSERT_EQ(Folders().LoadExperimentHeader(plain.DatabaseId(), texts), 3);
    EXPECT_EQ(texts[0], "");
    EXPECT_EQ(texts[1].size(), 10u) << texts[1];  // yyyy.mm.dd
    EXPECT_EQ(texts[2], Column("SELECT user_name FROM tqt_operations WHERE oper_type = 'CREATE_EXPERIMENT'")[0]);

    Experiment& mfa = Create("Mfa");
    mfa.Attributes().SetMfaMode(Begin("TEST", mfa.DatabaseId()));
    EXPECT_TRUE(Db().Commit());
    // The list is emptied before each further call, because the function does not clear what it is
    // given, as the last check shows.
    texts.clear();
    Folders().LoadExperimentHeader(mfa.DatabaseId(), texts);
    EXPECT_EQ(texts.at(0), "MFA");

    // Built from others and MFA: the first wins.
    ASSERT_TRUE(Db().ExecuteBound("UPDATE tqt_experiments SET virtual = 1 WHERE id = ?", {SqlParam::Int(mfa.DatabaseId())}));
    EXPECT_TRUE(Db().Commit());
    texts.clear();
    Folders().LoadExperimentHeader(mfa.DatabaseId(), texts);
    EXPECT_EQ(texts.at(0), "X-Exp");

    texts = {"kept"};
    // No experiment has this id, so no text is added. The answer 1 counts the entry that was
    // already in the list.
    EXPECT_EQ(Folders().LoadExperimentHeader(99999, texts), 1);
}

TQ_INSTANTIATE_ENGINES(FoldersTest);

}  // namespace
