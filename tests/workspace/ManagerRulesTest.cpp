// The experiment manager's window-free decisions: illegal names, the texts
// of its questions and reports, drag texts and what follows a drag.
#include "workspace/ManagerRules.h"

#include "core/experiment/ExperimentSearch.h"

#include <gtest/gtest.h>

namespace {

// Checks the experiment manager's decisions as plain functions and one small tracker, with no
// window. Most tests run a table of rows, each traced by its name, and compare a returned text,
// flag or outcome. Folder drags keep state between calls, in the order BeginDrag, an optional
// RecordDrop, then Finish, which also clears the record. Experiment drags keep none:
// DecideExperimentDrag gets the end of the drag, the target, the user's answer and the name check
// together.
TEST(ManagerRules, NamesWithAnyOfTheNineCharactersAreIllegal)
{
    // The nine characters each have a row, and the empty name counts as legal here. The literal
    // with the two UTF-8 bytes is split because "b" and "e" are hex digits and would otherwise be
    // taken into the escape before them.
    const struct {
        const char* name;
        bool illegal;
    } rows[] = {
        {"plain", false}, {"a/b", true},  {"a\\b", true},  {"a:b", true},          {"a*", true},
        {"a?", true},     {"\"q\"", true}, {"<a", true},    {"a>", true},           {"a|b", true},
        {"", false},      {"O'Brien", false}, {"\xC3\x9C" "bersicht", false}, {"50% (x)", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HasIllegalNameCharacter(row.name), row.illegal);
    }
    // Length and characters are judged apart: this name passes the character check and fails only
    // the length check on the next line.
    EXPECT_FALSE(HasIllegalNameCharacter(std::string(10000, 'x')));
    EXPECT_TRUE(IsNameTooLong(std::string(10000, 'x')));
    EXPECT_FALSE(IsNameTooLong(std::string(4000, 'x')));
    std::string letters;
    for (int i = 0; i < 4000; ++i)
        letters += "\xC3\x9C";  // 8000 bytes, 4000 characters
    // Counted in characters the name is as long as the accepted one of 4000 above, though it takes
    // twice the bytes.
    EXPECT_FALSE(IsNameTooLong(letters));
}

TEST(ManagerRules, MessagesCarryTheNames)
{
    EXPECT_EQ(RenameExistsMessage("R"), "An experiment with the name 'R' already exists.\nReverting to the old name.");
    EXPECT_EQ(FolderNotDeletedMessage("F"), "Could not delete folder 'F'.");
    EXPECT_EQ(DuplicateQuestion("E", "F"), "Duplicate experiment 'E' in folder 'F'?");
    EXPECT_EQ(MoveQuestion("E", "F"), "Do you really want to move the experiment 'E' to folder 'F'?");
    EXPECT_EQ(SameFolderCopyMessage("E"), "Cannot copy 'E': The source and the target folder are identical.");
    // The std::string makes this a comparison of text; two plain character pointers would be
    // compared by address.
    EXPECT_EQ(std::string(kIllegalNameMessage),
              "Illegal character in experiment name. Characters /, \\, :, *, ?, \", <, >, and | are not allowed.");
    // Number 0 gives the bare name, and the suffix starts with 1.
    EXPECT_EQ(NewFolderName(0), "New Folder");
    EXPECT_EQ(NewFolderName(1), "New Folder 1");
}

TEST(ManagerRules, TheAbortReportMarksTheDeletedRowsUpToTheLastOne)
{
    const std::vector<std::string> names = {"one", "two", "three"};
    EXPECT_EQ(DeleteQuestion(names), "Delete Experiments:\n    1. one\n    2. two\n    3. three");
    // The 2 is how many rows from the top were deleted, so "one" and "two" are marked as deleted
    // and "three" is not.
    EXPECT_EQ(DeleteAbortReport(names, 2),
              "Delete Experiments Aborted:\n    1. one (Deleted)\n    2. two (Deleted)\n    3. three (Not deleted)");
}

TEST(ManagerRules, TheRefusalToDeleteOpenExperimentsNamesEachWindow)
{
    // One experiment gives a sentence in the singular with the window's title, which may differ
    // from the experiment's name; two or more give an indented list, as below.
    EXPECT_EQ(OpenExperimentsNotDeletedMessage({{"A", "A (read only)"}}),
              "The experiment 'A' is open in the window 'A (read only)'.\nClose that window before you delete the "
              "experiment. Nothing was deleted.");
    EXPECT_EQ(OpenExperimentsNotDeletedMessage({{"A", "A"}, {"B", "B"}}),
              "These experiments are open in windows of Tessarune:\n    A (window 'A')\n    B (window 'B')\nClose "
              "their windows before you delete them. Nothing was deleted.");
}

TEST(ManagerRules, SearchResultsNameThePlacesOfTheHits)
{
    SearchHit hit;
    // No hit object and a hit object with a count of zero both give an empty text, so a caller can
    // pass either.
    EXPECT_EQ(SearchResultsText(nullptr), "");
    EXPECT_EQ(SearchResultsText(&hit), "");
    // The count is set by hand to agree with the three texts below. The result prints this number
    // and the category names, but not the texts themselves.
    hit.hitCount = 3;
    hit.textsByCategory["Description/Annotation"] = {"a", "b"};
    hit.textsByCategory["Filepath-Information"] = {"c"};
    EXPECT_EQ(SearchResultsText(&hit), "Hits: 3 found in :  Description/Annotation Filepath-Information");
}

// The first two rows take their text from the functions that build drag texts, which ties builder
// and parser to the same prefix. A folder prefix without a number still counts as a folder, with
// id 0, so the kind alone does not prove that the id is usable.
TEST(ManagerRules, DroppedTextsAreReadByTheirPrefix)
{
    const struct {
        const char* name;
        std::string text;
        DroppedText::Kind kind;
        long id;
    } rows[] = {
        {"folder", FolderDragText(12), DroppedText::Folder, 12},
        {"experiment", ExperimentDragText(7), DroppedText::Experiment, 7},
        {"foreign", "hello", DroppedText::Foreign, 0},
        {"folder without a number", "TQExperimentFolder:x", DroppedText::Folder, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const DroppedText dropped = ParseDroppedText(row.text);
        EXPECT_EQ(dropped.kind, row.kind);
        EXPECT_EQ(dropped.id, row.id);
    }
}

TEST(ManagerRules, FolderDragOutcomes)
{
    // Folder 5 holds 6; the dragged folder is 5.
    const auto inside = [](int id) { return id == 5 || id == 6; };
    // Stands for the check whether a folder of the dragged one's name is already in the target;
    // only target 1 has one.
    const auto nameIn = [](int id) { return id == 1; };
    const struct {
        const char* name;
        // False when the drag ended without a drop on the tree, in which case no target is
        // recorded.
        bool drop;
        // False when the drop missed the icon and label of an item; the target is then -1. That
        // row expects the message about moving into itself although the inside check answers false
        // for -1.
        bool onItem;
        int target;
        DragEnd end;
        FolderDragOutcome outcome;
    } rows[] = {
        {"moved onto another folder", true, true, 2, DragEnd::Move, FolderDragOutcome::Move},
        {"name exists in the target", true, true, 1, DragEnd::Move, FolderDragOutcome::ExistsInTargetMessage},
        {"onto itself", true, true, 5, DragEnd::Move, FolderDragOutcome::IntoItselfMessage},
        {"into its own subfolder", true, true, 6, DragEnd::Move, FolderDragOutcome::IntoItselfMessage},
        {"off the icon and label", true, false, -1, DragEnd::Move, FolderDragOutcome::IntoItselfMessage},
        {"a copy", true, true, 2, DragEnd::Copy, FolderDragOutcome::CannotCopyMessage},
        {"released outside", false, false, -1, DragEnd::Nothing, FolderDragOutcome::Nothing},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new tracker for each row, so that an outcome depends on that row's calls alone.
        FolderDragTracker tracker;
        tracker.BeginDrag(5);
        if (row.drop)
            tracker.RecordDrop(row.onItem, row.target, "target");
        // Being the folder itself or below it is asked of the first function and the name clash of
        // the second. Target 6 is refused because it lies in folder 5, while target 1 is refused
        // for its name.
        EXPECT_EQ(tracker.Finish(row.end, inside, nameIn), row.outcome);
        EXPECT_FALSE(tracker.HasTarget()) << "the record lasts one drag";
    }
}

// Regression: a text dropped from another program recorded a target that the
// next folder drag, released outside the tree, then moved the folder into.
TEST(ManagerRules, AForeignFolderDropDoesNotSteerALaterDrag)
{
    // The drop arrives before any drag has begun, as it does when the text comes from another
    // program.
    FolderDragTracker tracker;
    tracker.RecordDrop(true, 3, "three");  // "TQExperimentFolder:3" from elsewhere
    tracker.BeginDrag(5);
    // Both checks answer false, so a target 3 left over from the foreign drop would meet no
    // objection. Nothing is therefore expected only because that drop does not count for this
    // drag.
    EXPECT_EQ(tracker.Finish(DragEnd::Nothing, [](int) { return false; }, [](int) { return false; }),
              FolderDragOutcome::Nothing);
}

TEST(ManagerRules, ExperimentDragOutcomes)
{
    // The last field tells whether the folder is a different one from the experiment's own: true
    // here, false for the next target.
    const ExperimentDropTarget other{4, "Other", true};
    const ExperimentDropTarget own{2, "Own", false};
    // The rows fix which check comes first. A copy onto its own folder reports the same folder
    // even when the answer is No, whereas a move there reports it only after Yes and ends quietly
    // after No. For another folder, a name that exists there turns both copy and move into the
    // message.
    const struct {
        const char* name;
        DragEnd end;
        ExperimentDropTarget target;
        DragAnswer answer;
        bool exists;
        ExperimentDragOutcome outcome;
    } rows[] = {
        {"copy to another folder", DragEnd::Copy, other, DragAnswer::Yes, false, ExperimentDragOutcome::Copy},
        {"copy, name exists", DragEnd::Copy, other, DragAnswer::Yes, true, ExperimentDragOutcome::NameExistsMessage},
        {"copy answered No", DragEnd::Copy, other, DragAnswer::No, false, ExperimentDragOutcome::Nothing},
        {"copy onto its own folder, No", DragEnd::Copy, own, DragAnswer::No, false,
         ExperimentDragOutcome::SameFolderMessage},
        {"move to another folder", DragEnd::Move, other, DragAnswer::Yes, false, ExperimentDragOutcome::Move},
        {"move, name exists", DragEnd::Move, other, DragAnswer::Yes, true, ExperimentDragOutcome::NameExistsMessage},
        {"move onto its own folder, No", DragEnd::Move, own, DragAnswer::No, false, ExperimentDragOutcome::Nothing},
        {"move onto its own folder, Yes", DragEnd::Move, own, DragAnswer::Yes, false,
         ExperimentDragOutcome::SameFolderMessage},
        {"no target", DragEnd::Move, ExperimentDropTarget{}, DragAnswer::Yes, false, ExperimentDragOutcome::Nothing},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The last row passes a default target with the answer Yes: without a target nothing
        // happens, whatever the user said.
        EXPECT_EQ(DecideExperimentDrag(row.end, row.target, row.answer, row.exists), row.outcome);
    }
}

}  // namespace
