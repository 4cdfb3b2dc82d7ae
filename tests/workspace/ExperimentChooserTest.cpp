/*
 * Checks what an experiment chooser shows and accepts: folder labels built from parent links,
 * names for new experiments, and the list of types. The label and name cases need no database; the
 * last test stores folders, loads them back and feeds the entries to the same label function.
 */
#include "workspace/ExperimentChooser.h"

#include "core/experiment/Folders.h"
#include "tests/core/journal/JournalTestFixture.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

TEST(FolderPathLabels, EachFolderIsNamedByItsPathFromTheTopLevel)
{
    struct Row {
        const char* name;
        std::vector<FolderEntry> folders;
        std::vector<std::string> labels;
    };
    // Entries are id, parent id and name, with parent 0 for the top level; labels keep the order
    // of the list. A walk upwards stops at a folder it has already met: in the last loop, A goes
    // to B, then C, whose parent B is known, which gives "C / B / A".
    const Row rows[] = {
        {"top level", {{4, 0, "Gels"}}, {"Gels"}},
        {"nested, child listed first",
         {{9, 7, "Run 2"}, {7, 4, "2024"}, {4, 0, "Gels"}},
         {"Gels / 2024 / Run 2", "Gels / 2024", "Gels"}},
        {"a parent that is not listed ends the path", {{5, 99, "Orphan"}}, {"Orphan"}},
        {"a folder that is its own parent", {{3, 3, "Self"}}, {"Self"}},
        {"a loop of two", {{1, 2, "A"}, {2, 1, "B"}}, {"B / A", "A / B"}},
        {"a loop above the folder", {{1, 2, "A"}, {2, 3, "B"}, {3, 2, "C"}}, {"C / B / A", "C / B", "B / C"}},
        {"none", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FolderPathLabels(row.folders), row.labels);
    }
}

TEST(CheckNewExperimentName, ABlankNameIsRefusedAndAnyOtherTaken)
{
    struct Row {
        const char* name;
        std::string_view text;
        bool refused;
    };
    const Row rows[] = {
        {"empty", "", true},
        {"blanks and tabs", " \t ", true},
        {"a name", "run 1", false},
        {"separators are kept for the export to clean", "a/b:c", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string refusal = CheckNewExperimentName(row.text);
        // An empty refusal means that the name is accepted.
        EXPECT_EQ(refusal.empty(), !row.refused);
        if (row.refused) {
            EXPECT_EQ(refusal, "Please enter a name for the new experiment.");
        }
    }
}

TEST(ExperimentTypeLabels, TheTypesAreInTheOrderOfTheirNumbers)
{
    EXPECT_EQ(ExperimentTypeLabels(),
              (std::vector<std::string>{"Standard", "MFA", "Built from other experiments"}));
}

class FolderEntriesTest : public JournalFixture {};

TEST_P(FolderEntriesTest, TheStoredTreeIsListedWithEachParent)
{
    FolderStore folders(Db());
    const int top = folders.CreateFolder("Gels", 0);
    const int child = folders.CreateFolder("2024", top);
    const int gone = folders.CreateFolder("Old", 0);
    folders.RemoveFolder(gone);
    Db().Commit();

    std::vector<FolderEntry> entries = LoadFolderEntries(Db());
    // Sorted by id so that the checks do not depend on the order of loading; the parent, created
    // first, is expected before its child.
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.id < b.id; });
    // Fatal, because the lines below index both entries.
    ASSERT_EQ(entries.size(), 2u) << "a removed folder is not listed";
    EXPECT_EQ(entries[0].id, top);
    EXPECT_EQ(entries[0].parentId, 0);
    EXPECT_EQ(entries[0].name, "Gels");
    EXPECT_EQ(entries[1].id, child);
    EXPECT_EQ(entries[1].parentId, top);
    EXPECT_EQ(FolderPathLabels(entries), (std::vector<std::string>{"Gels", "Gels / 2024"}));
}

TQ_INSTANTIATE_ENGINES(FolderEntriesTest);

}  // namespace
