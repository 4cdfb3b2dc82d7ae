// The operation history export: the cleaning of its texts and the form of
// its lines.
#include "core/journal/HistoryCsv.h"
#include "core/journal/OperationJournal.h"

#include <gtest/gtest.h>

TEST(HistoryCsv, CleaningKeepsEveryTextInsideItsFieldAndOutOfFormulas)
{
    // A double quote or semicolon would break out of its field, and a leading =, +, - or @ makes a
    // spreadsheet read a formula, hence the apostrophe. Characters are replaced one by one, so
    // "\r\n" gives two spaces. "\n=1" becomes " =1" and needs no apostrophe, since a space now
    // comes first.
    struct Row {
        const char* name;
        std::string text;
        std::string cleaned;
    } rows[] = {
        {"plain", "RENAME_EXPERIMENT", "RENAME_EXPERIMENT"},
        {"empty", "", ""},
        {"quotes become apostrophes", "say \"hi\"", "say 'hi'"},
        {"separators become commas", "a;b;", "a,b,"},
        {"line breaks and tabs become spaces", "a\r\nb\tc\n", "a  b c "},
        {"leading equals sign", "=HYPERLINK(\"x\")", "'=HYPERLINK('x')"},
        {"leading plus sign", "+1+2", "'+1+2"},
        {"leading minus sign", "-2+3", "'-2+3"},
        {"leading at sign", "@SUM(A1)", "'@SUM(A1)"},
        {"formula sign inside the text", "a=b+c", "a=b+c"},
        {"formula sign after a line break", "\n=1", " =1"},
        {"UTF-8 passes", "Gel \xC3\xA9t\xC3\xA9", "Gel \xC3\xA9t\xC3\xA9"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SanitizeCsvText(row.text), row.cleaned);
    }
}

TEST(HistoryCsv, AnOperationOfAnExperimentEndsWithItsIdAndCleanedName)
{
    OperationRecord record{"CREATE_GROUP", "2026.12.14 20:01:02", "lab;user\n", 7};
    // Both ids stay unquoted while the texts are cleaned and quoted. The name shows all the rules
    // at once: apostrophe in front, comma for the semicolon, space for the line break.
    EXPECT_EQ(OperationCsvLine(42, record, "=cmd|' /C calc'!A0;\"x\"\nnext"),
              "42;\"2026.12.14 20:01:02\";\"lab,user \";\"CREATE_GROUP\";7;\"'=cmd|' /C calc'!A0,'x' next\"\n");
}

TEST(HistoryCsv, AnOperationOfNoExperimentEndsWithABlankIdAndAnEmptyName)
{
    // Experiment id 0 means no experiment: the id column holds one space, and the name passed in
    // is dropped.
    OperationRecord record{"CREATE_FOLDER", "2026.12.14 20:01:02", "lab", 0};
    EXPECT_EQ(OperationCsvLine(3, record, "ignored"), "3;\"2026.12.14 20:01:02\";\"lab\";\"CREATE_FOLDER\"; ;\"\"\n");
}
