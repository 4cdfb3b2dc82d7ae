// The rules of the key editing windows without a window: the entity choice,
// when a definition is complete, name clashes, the option list's edits,
// what the keys tree lets the user rename and which tools a selection
// enables.
#include "model/metadata/MetadataKey.h"
#include "model/metadata/MetadataKeyEditing.h"
#include "model/metadata/MetadataOptionList.h"
#include "model/metadata/MetadataRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a list whose four parallel vectors match in length, as long as the caller passes as many
// checks as texts; the helper does not compare the two. Suffix and comment are derived from the
// position, so option 1 carries "/s1" and "c1" and a test can tell which option a value came from.
MetadataOptionList Options(std::vector<std::string> texts, std::vector<bool> checks)
{
    MetadataOptionList list;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        list.suffixes.push_back("/s" + std::to_string(i));
        list.comments.push_back("c" + std::to_string(i));
    }
    // The move has to follow the loop, which still reads the size of texts.
    list.texts = std::move(texts);
    list.checks = std::move(checks);
    return list;
}

}  // namespace

TEST(MetadataKeyEditing, TheEntityChoiceOffersExperimentToSuperspotInEntityOrder)
{
    // The index is the entity number and the value its position in the choice, with -1 for an
    // entity that is not offered. Entities 2 to 5 take positions 0 to 3, so entity 4 is expected
    // at position 2. A new entity needs a new entry here, because the loop below indexes this
    // table up to kMetadataEntityCount.
    const std::vector<int> expected{-1, -1, 0, 1, 2, 3, -1};
    for (int entity = 0; entity < kMetadataEntityCount; ++entity) {
        SCOPED_TRACE(MetadataEntityDisplayName(entity));
        EXPECT_EQ(EntityToChoiceIndex(entity), expected[static_cast<std::size_t>(entity)]);
        // The way back is checked just for offered entities, since -1 is shared by several of them
        // and has no single entity to return to.
        if (expected[static_cast<std::size_t>(entity)] >= 0) {
            EXPECT_EQ(ChoiceIndexToEntity(expected[static_cast<std::size_t>(entity)]), entity);
        }
    }
    // Both directions answer -1 outside their range instead of clamping: 7 is one past the last
    // entity in the table, 4 one past the last choice position.
    EXPECT_EQ(EntityToChoiceIndex(7), -1);
    EXPECT_EQ(EntityToChoiceIndex(-1), -1);
    EXPECT_EQ(ChoiceIndexToEntity(4), -1);
    EXPECT_EQ(ChoiceIndexToEntity(-1), -1);
}

TEST(MetadataKeyEditing, ADefinitionIsCompleteWithANameAndForOptionTypesASelectedOption)
{
    struct Row {
        const char* name;
        std::string keyName;
        int type;
        std::size_t options;
        std::size_t selected;
        bool complete;
    };
    // The two numbers are the count of options and the count of selected ones. Text types need
    // just a name, so "Notes" with 3 options and 0 selected is complete, while a select type with
    // 2 options and 0 selected is not. The last row shows that a selection does not make up for a
    // missing name.
    const std::vector<Row> rows{
        {"empty name", "", kValueTypeSingleLine, 0, 0, false},
        {"single line text with a name", "Stain", kValueTypeSingleLine, 0, 0, true},
        {"multi line text ignores options", "Notes", kValueTypeMultiLine, 3, 0, true},
        {"single select without options", "Colour", kValueTypeSingleSelect, 0, 0, false},
        {"single select without a selection", "Colour", kValueTypeSingleSelect, 2, 0, false},
        {"single select with a selection", "Colour", kValueTypeSingleSelect, 2, 1, true},
        {"multi select with two selections", "Colour", kValueTypeMultiSelect, 3, 2, true},
        {"option type without a name", "", kValueTypeMultiSelect, 3, 2, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsKeyDefinitionComplete(row.keyName, row.type, row.options, row.selected), row.complete);
    }
}

TEST(MetadataKeyEditing, ANameClashesWithAnotherKeyOfTheEntityButNotWithItsOwnName)
{
    // A registry of its own, filled by hand: the ids are set directly because the keys are not
    // created in a database. They must differ so that the two keys stay distinct.
    MetadataRegistry registry;
    MetadataKey stain("Stain", kEntityGel);
    stain.SetId(10);
    registry.File(stain);
    MetadataKey lab("Lab", kEntityGel);
    lab.SetId(11);
    registry.File(lab);
    struct Row {
        const char* name;
        std::string newName;
        std::string oldName;
        int entity;
        bool taken;
    };
    // An empty old name stands for a key that is being created, so a match with a filed key is a
    // clash. When a key is edited, its old name excludes that key itself: "STAIN" over "Stain"
    // finds just the edited key and is free, whereas "lab" over "Stain" finds the other key and is
    // taken. The entity is part of the match, so the name "Stain" remains free for a superspot.
    const std::vector<Row> rows{
        {"a new key of another key's name", "Stain", "", kEntityGel, true},
        {"another case and blanks", "sTAIN", "", kEntityGel, true},
        {"the registry trims blanks", " stain ", "", kEntityGel, true},
        {"a free name", "Buffer", "", kEntityGel, false},
        {"the same name for another entity", "Stain", "", kEntitySuperSpot, false},
        {"an edited key keeps its name", "Stain", "Stain", kEntityGel, false},
        {"an edited key changes its case", "STAIN", "Stain", kEntityGel, false},
        {"an edited key takes another key's name", "lab", "Stain", kEntityGel, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(KeyNameIsTaken(registry, row.newName, row.oldName, row.entity), row.taken);
    }
    // The message quotes the name as typed, not in the spelling of the filed key "Lab".
    EXPECT_EQ(KeyExistsMessage("lab"), "Key 'lab' already exists.");
}

// Runs one edit per row on a copy of a list and compares the outcome together with the resulting
// texts and checks. Refused edits are held to the same comparison, which proves that they leave
// the list as it was.
TEST(MetadataKeyEditing, OptionEditsRefuseCaseBlindDuplicatesAndEmptyTexts)
{
    struct Row {
        const char* name;
        MetadataOptionList before;
        // The index is read by Edit and Delete, the text by Add and Edit; rows pass -1 or an empty
        // string for the one that their action does not use.
        enum { Add, Edit, Delete } action;
        int index;
        std::string text;
        OptionEditOutcome outcome;
        std::vector<std::string> texts;
        std::vector<bool> checks;
    };
    // An edited option is left out of its own duplicate check, so "Red" may become "RED", but
    // "blue" still collides with "Blue" at the other position. Deleting index 1 from a, b, c, d
    // with the check on c at index 2 must leave that check on c, now at index 1. Index -1 and an
    // index past the end, such as 3 in a list of one, both count as no selection.
    const std::vector<Row> rows{
        {"red after Red is refused", Options({"Red"}, {true}), Row::Add, -1, "red", OptionEditOutcome::Duplicate,
         {"Red"}, {true}},
        {"an empty text only beeps", Options({"Red"}, {true}), Row::Add, -1, "   ", OptionEditOutcome::Empty, {"Red"},
         {true}},
        {"a new option is trimmed and unchecked", Options({"Red"}, {true}), Row::Add, -1, "  Blue ",
         OptionEditOutcome::Applied, {"Red", "Blue"}, {true, false}},
        {"Red to RED is allowed", Options({"Red", "Blue"}, {false, true}), Row::Edit, 0, "RED",
         OptionEditOutcome::Applied, {"RED", "Blue"}, {false, true}},
        {"Red to blue is refused", Options({"Red", "Blue"}, {true, false}), Row::Edit, 0, "blue",
         OptionEditOutcome::Duplicate, {"Red", "Blue"}, {true, false}},
        {"an edit to an empty text changes nothing", Options({"Red"}, {true}), Row::Edit, 0, " ",
         OptionEditOutcome::Empty, {"Red"}, {true}},
        {"an edit keeps every check", Options({"a", "b", "c"}, {true, false, true}), Row::Edit, 1, "B2",
         OptionEditOutcome::Applied, {"a", "B2", "c"}, {true, false, true}},
        {"an edit without a line does nothing", Options({"a"}, {true}), Row::Edit, -1, "x",
         OptionEditOutcome::NoSelection, {"a"}, {true}},
        {"deleting shifts the checks after it", Options({"a", "b", "c", "d"}, {false, false, true, false}), Row::Delete,
         1, "", OptionEditOutcome::Applied, {"a", "c", "d"}, {false, true, false}},
        {"deleting without a line does nothing", Options({"a"}, {true}), Row::Delete, 3, "",
         OptionEditOutcome::NoSelection, {"a"}, {true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows are const and the edit functions change their list, so each row works on a
        // copy.
        MetadataOptionList list = row.before;
        OptionEditOutcome outcome = OptionEditOutcome::NoSelection;
        if (row.action == Row::Add)
            outcome = AddOption(list, row.text, " /x ", " note ");
        else if (row.action == Row::Edit)
            outcome = EditOption(list, row.index, row.text, " /x ", " note ");
        else
            outcome = DeleteOption(list, row.index);
        EXPECT_EQ(outcome, row.outcome);
        EXPECT_EQ(list.texts, row.texts);
        EXPECT_EQ(list.checks, row.checks);
        // The vectors are parallel, so a function that adds to or erases from just some of them
        // would pair later options with the wrong suffix or comment. This holds after refusals
        // too.
        EXPECT_EQ(list.suffixes.size(), list.texts.size());
        EXPECT_EQ(list.comments.size(), list.texts.size());
        if (row.action != Row::Delete && outcome == OptionEditOutcome::Applied) {
            // An added option goes to the end, an edited one stays at its index. Deleted and
            // refused rows are left out because they have no option that took the new suffix and
            // comment.
            const std::size_t at = row.action == Row::Add ? list.Size() - 1 : static_cast<std::size_t>(row.index);
            EXPECT_EQ(list.suffixes[at], "/x") << "suffix and comment are trimmed too";
            EXPECT_EQ(list.comments[at], "note");
        }
    }
}

TEST(MetadataKeyEditing, SingleChoiceKeepsOneCheckAndOkNeedsACheckedOption)
{
    MetadataOptionList list = Options({"a", "b", "c"}, {false, false, false});
    EXPECT_FALSE(list.CanConfirm());
    // The arguments after the index are the new check state and whether the key allows a single
    // choice.
    ToggleOption(list, 0, true, true);
    EXPECT_TRUE(list.CanConfirm());
    ToggleOption(list, 2, true, true);
    EXPECT_EQ(list.CheckedIndices(), (std::vector<int>{2})) << "a second check unchecks the first";
    // Unchecking in single choice does not move the check to another option, so the list can end
    // up with none.
    ToggleOption(list, 2, false, true);
    EXPECT_TRUE(list.CheckedIndices().empty());
    EXPECT_FALSE(list.CanConfirm()) << "unchecking the only check disables OK";

    // No option is checked at this point, so the two checks below are the whole expected result.
    ToggleOption(list, 0, true, false);
    ToggleOption(list, 1, true, false);
    EXPECT_EQ(list.CheckedIndices(), (std::vector<int>{0, 1})) << "multiple choice keeps both";
    // Deleting index 0 twice removes a and then b, which has moved to the front. Both were
    // checked, and what remains is the unchecked c.
    DeleteOption(list, 0);
    DeleteOption(list, 0);
    EXPECT_FALSE(list.CanConfirm()) << "removing the last checked option disables OK again";
    EXPECT_FALSE(MetadataOptionList{}.CanConfirm());
}

TEST(MetadataKeyEditing, ANewOptionStartsWithTheLastOptionsSuffix)
{
    // Without a last option to copy from, the suffix starts empty.
    EXPECT_EQ(MetadataOptionList{}.NewOptionSuffix(), "");
    EXPECT_EQ(Options({"a", "b"}, {false, false}).NewOptionSuffix(), "/s1");
}

// Checks for each kind of tree node how a label edit starts, and that CanEditLabel agrees with
// LabelEditStartFor. The built-in flag turns a key node from InPlace to Refuse.
TEST(MetadataKeyEditing, TheTreeRenamesKeysAndOptionsInPlaceAndOpensTheDialogForTypeNodes)
{
    struct Row {
        const char* name;
        int kind;
        bool builtIn;
        LabelEditStart start;
    };
    const std::vector<Row> rows{
        {"root", kKeysNodeRoot, false, LabelEditStart::Refuse},
        {"entity", kKeysNodeEntity, false, LabelEditStart::Refuse},
        {"key", kKeysNodeKey, false, LabelEditStart::InPlace},
        {"built-in key", kKeysNodeKey, true, LabelEditStart::Refuse},
        {"comment", kKeysNodeComment, false, LabelEditStart::Refuse},
        {"value type", kKeysNodeType, false, LabelEditStart::KeyDialog},
        {"option heading", kKeysNodeOptionHeading, false, LabelEditStart::KeyDialog},
        {"option and its lines", kKeysNodeOption, false, LabelEditStart::InPlace},
        {"URL prefix", kKeysNodeUrlPrefix, false, LabelEditStart::Refuse},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LabelEditStartFor(row.kind, row.builtIn), row.start);
        // A node that opens the dialog also counts as editable; just Refuse makes CanEditLabel
        // false.
        EXPECT_EQ(CanEditLabel(row.kind, row.builtIn), row.start != LabelEditStart::Refuse);
    }
}

TEST(MetadataKeyEditing, AnOptionLineEditGivesItsFieldWithoutTheLineHeading)
{
    struct Row {
        const char* name;
        std::string label;
        OptionLineField field;
        std::string value;
    };
    // The user edits the whole line and may keep, damage or remove its heading. "URL-Suffix: /p42
    // " and "URL-Suffix:/p42" both give "/p42", and a line without the heading is taken as the
    // value. An option's text has no heading, so "Comment: red" there is real content and must not
    // lose its first word.
    const std::vector<Row> rows{
        {"suffix with its heading", "URL-Suffix: /p42 ", OptionLineField::Suffix, "/p42"},
        {"suffix heading without its blank", "URL-Suffix:/p42", OptionLineField::Suffix, "/p42"},
        {"suffix typed alone", " /p43", OptionLineField::Suffix, "/p43"},
        {"comment with its heading", "Comment: fresh stain", OptionLineField::Comment, "fresh stain"},
        {"comment emptied", "Comment: ", OptionLineField::Comment, ""},
        {"option text is only trimmed", "  Comment: red ", OptionLineField::Text, "Comment: red"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(OptionLineValue(row.label, row.field), row.value);
    }
}

TEST(MetadataKeyEditing, ALongCommentIsCutTo128CharactersNotBytes)
{
    EXPECT_EQ(TreeCommentText("short"), "short");
    EXPECT_EQ(TreeCommentText(std::string(5000, 'x')), std::string(128, 'x'));
    std::string accented;
    // Each character takes two bytes in UTF-8, so the text has 200 characters in 400 bytes.
    // Cutting at 128 bytes would keep 64 of them; cutting at 128 characters keeps 256 bytes.
    for (int i = 0; i < 200; ++i)
        accented += "\xc3\xa9";  // é
    EXPECT_EQ(TreeCommentText(accented).size(), 256u) << "128 two-byte characters";
}

TEST(MetadataKeyEditing, ToolMasksFollowTheShapeOfTheSelection)
{
    const KeysTreeSelectedNode key{kKeysNodeKey, false};
    const KeysTreeSelectedNode builtIn{kKeysNodeKey, true};
    const KeysTreeSelectedNode entity{kKeysNodeEntity, false};
    const KeysTreeSelectedNode option{kKeysNodeOption, false};
    struct Row {
        const char* name;
        std::vector<KeysTreeSelectedNode> selection;
        bool clipboardEmpty;
        int mask;
    };
    // The mask is a sum of bits: one key gives 13 = 8 + 4 + 1, two keys drop the 1 and give 12.
    // The bit of value 2 appears when something was copied and the selection is one entity or
    // several keys, hence 14 = 8 + 4 + 2, but not for one key. Mixed kinds or a built-in key among
    // the selection give 0. An empty selection gives -1, which differs from 0: the tools stay as
    // they are instead of being disabled.
    const std::vector<Row> rows{
        {"nothing selected leaves the tools", {}, true, -1},
        {"one key", {key}, true, 13},
        {"one key with something copied", {key}, false, 13},
        {"the built-in key", {builtIn}, false, 0},
        {"an entity with nothing copied", {entity}, true, 0},
        {"an entity with something copied", {entity}, false, 2},
        {"an option line", {option}, false, 0},
        {"two keys with nothing copied", {key, key}, true, 12},
        {"two keys after a copy", {key, key}, false, 14},
        {"a key and an entity", {key, entity}, false, 0},
        {"two entities", {entity, entity}, false, 0},
        {"a key and the built-in key", {key, builtIn}, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(KeysToolMask(row.selection, row.clipboardEmpty), row.mask);
    }
}

TEST(MetadataKeyEditing, ATextLongerThanTheDatabaseHoldsIsNamed)
{
    struct Row {
        const char* name;
        std::string keyName;
        std::string comment;
        std::string valueSuffix;
        std::string message;
    };
    // Exactly at the limit of 4000 characters, so one more "y" is the smallest text that must be
    // refused.
    const std::string fits(kKeyTextChars, 'x');
    // The same 4000 characters but 8000 bytes, which fails if the limit is counted in bytes.
    std::string accented;
    for (std::size_t i = 0; i < kKeyTextChars; ++i)
        accented += "\xc3\xa9";
    // An empty message means that the key fits. The message names the field and the key, except
    // when the name itself is too long, where quoting it would repeat 4001 characters.
    const std::vector<Row> rows{
        {"everything fits", "Stain", fits, fits, ""},
        {"4000 two-byte characters fit", "Stain", accented, "", ""},
        {"a long comment", "Stain", fits + "y", "", "The comment of key 'Stain' has 4001 characters; at most 4000 can be stored."},
        {"a long name", fits + "y", "", "", "The key name has 4001 characters; at most 4000 can be stored."},
        {"a long value suffix", "Stain", "", fits + "yy",
         "The default value URL suffix of key 'Stain' has 4002 characters; at most 4000 can be stored."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MetadataKey key(row.keyName, kEntityGel, kValueTypeSingleLine);
        key.SetComment(row.comment);
        // One selected value whose suffix comes from the row; the other rows keep this field
        // within the limit, so the field named in the message is the one under test.
        key.DefaultValues() = {MetadataValue{"v", "", row.valueSuffix, true}};
        EXPECT_EQ(KeyTextTooLongMessage(key), row.message);
    }
}
