// The annotation rows of one object, without a database.

#include "model/metadata/MetadataAnnotation.h"

#include <gtest/gtest.h>

namespace {

MetadataAnnotation RowOf(const std::string& text)
{
    MetadataAnnotation row;
    row.values.push_back(MetadataValue{text, "", "", false});
    return row;
}

// Set took its row by reference: a row of the same table, copied to a new
// key when the table had no free row, was read after the new row had moved
// the table's rows (a use after free under AddressSanitizer).
TEST(MetadataValueTable, SettingANewKeyFromARowOfTheSameFullTableCopiesThatRow)
{
    MetadataValueTable table;
    int key = 1;
    table.Set(key, RowOf("kinase"));
    // No room left: the next new row moves every row.
    while (table.Rows().size() < table.Rows().capacity())
        table.Set(++key, RowOf("filler"));

    const int copy = key + 1;
    table.Set(copy, table.Row(1));

    ASSERT_EQ(table.Row(copy).values.size(), 1u);
    EXPECT_EQ(table.Row(copy).values[0].text, "kinase");
    EXPECT_EQ(table.Row(copy).keyId, copy);
    EXPECT_TRUE(table.Row(copy).present);
    EXPECT_EQ(table.Row(1).keyId, 1);
    EXPECT_EQ(table.Row(1).values[0].text, "kinase");
}

TEST(MetadataValueTable, SettingAKeyFromItsOwnRowKeepsTheRow)
{
    MetadataValueTable table;
    table.Set(4, RowOf("membrane"));
    table.Set(4, table.Row(4));
    ASSERT_EQ(table.Row(4).values.size(), 1u);
    EXPECT_EQ(table.Row(4).values[0].text, "membrane");
    EXPECT_TRUE(table.Row(4).present);
    EXPECT_EQ(table.Rows().size(), 2u);
}

}  // namespace
