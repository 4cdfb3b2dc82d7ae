/*
 * Checks the settings store at two levels. Tests on a MapConfigStore show that typed writes end up
 * as text, that typed reads parse this text back, and that a read gives the caller's default when
 * the key is missing or its text does not parse. The ConfigStore tests check which store
 * GetConfigStore hands out, a shared choice changed by SetConfigStore and, for the length of a
 * scope, by ScopedConfigStore.
 */
#include "core/base/ConfigStore.h"
#include "core/base/MapConfigStore.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

TEST(MapConfigStore, MissingKeysGiveTheDefaults)
{
    const MapConfigStore store;
    EXPECT_EQ(store.ReadLong("DB type", 2), 2);
    EXPECT_EQ(store.ReadString("DB name", "tq"), "tq");
    EXPECT_EQ(store.ReadDouble("zoom", 1.5), 1.5);
    EXPECT_TRUE(store.ReadBool("Maximized", true));
    // Still absent after the reads above: asking with a default must not create the key.
    EXPECT_FALSE(store.Has("DB type"));
}

TEST(MapConfigStore, WrittenValuesReadBackAsTheirType)
{
    MapConfigStore store;
    EXPECT_TRUE(store.WriteLong("DB type", 3));
    EXPECT_TRUE(store.WriteString("DB name", "gels"));
    EXPECT_TRUE(store.WriteDouble("factor", 0.1));
    EXPECT_TRUE(store.WriteBool("Maximized", true));
    EXPECT_EQ(store.ReadLong("DB type", 2), 3);
    EXPECT_EQ(store.ReadString("DB name", ""), "gels");
    EXPECT_EQ(store.ReadDouble("factor", 0), 0.1);
    EXPECT_TRUE(store.ReadBool("Maximized", false));
    EXPECT_TRUE(store.Has("DB type"));
}

TEST(MapConfigStore, ValuesAreKeptAsTheTextAFileWouldHold)
{
    MapConfigStore store;
    store.WriteLong("xPos", -30);
    store.WriteBool("Maximized", false);
    store.WriteDouble("scale", 2.5);
    EXPECT_EQ(store.ReadString("xPos", ""), "-30");
    EXPECT_EQ(store.ReadString("Maximized", ""), "0");
    EXPECT_EQ(store.ReadString("scale", ""), "2.5");
}

TEST(MapConfigStore, TextThatIsNotANumberReadsAsTheDefault)
{
    struct Row {
        const char* name;
        std::string text;
        long asLong;
        bool asBool;
    };
    // Blanks around a number and a leading plus are accepted, but the whole text has to be a
    // number: "12abc" gives the default, not 12.
    const Row rows[] = {
        {"number", "12", 12, true},
        {"blanks around", " 7 ", 7, true},
        {"plus sign", "+4", 4, true},
        {"zero", "0", 0, false},
        {"trailing letters", "12abc", -1, true},
        {"empty", "", -1, true},
        {"word", "yes", -1, true},
        {"too large", "99999999999999999999999", -1, true},
    };
    MapConfigStore store;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        store.WriteString("k", row.text);
        // The default -1 occurs in no parsable row, so a fallback cannot be mistaken for a parsed
        // 0.
        EXPECT_EQ(store.ReadLong("k", -1), row.asLong);
        EXPECT_EQ(store.ReadBool("k", true), row.asBool);
    }
    store.WriteString("k", "1.5x");
    EXPECT_EQ(store.ReadDouble("k", -2.0), -2.0);
}

TEST(MapConfigStore, DeleteRemovesTheKeyOnce)
{
    MapConfigStore store;
    store.WriteString("DB login", "lab");
    EXPECT_TRUE(store.Delete("DB login"));
    EXPECT_FALSE(store.Delete("DB login"));
    EXPECT_FALSE(store.Has("DB login"));
    EXPECT_TRUE(store.Flush());
    // One write and two deletes came before, so a count of 1 shows that only the explicit Flush is
    // counted.
    EXPECT_EQ(store.FlushCount(), 1);
}

TEST(MapConfigStore, DoublesRoundTripExactly)
{
    MapConfigStore store;
    // 1.0 / 3.0 needs 17 significant digits to survive the way through text; fewer would read back
    // as a neighbouring double.
    const double values[] = {1.0 / 3.0, -0.0, 1e-300, std::numeric_limits<double>::max()};
    for (double value : values) {
        store.WriteDouble("v", value);
        EXPECT_EQ(store.ReadDouble("v", 99), value);
    }
}

TEST(ConfigStore, WithoutAnInstalledStoreReadsGiveDefaults)
{
    // Clears the installed store and, through the returned previous one, proves that no earlier
    // test left its own behind.
    ASSERT_EQ(SetConfigStore(nullptr), nullptr);
    EXPECT_EQ(GetConfigStore().ReadLong("DB type never written", 2), 2);
}

TEST(ConfigStore, AScopedStoreIsCurrentWhileItLives)
{
    MapConfigStore outer;
    MapConfigStore inner;
    outer.WriteLong("DB type", 3);
    {
        ScopedConfigStore useOuter(outer);
        EXPECT_EQ(GetConfigStore().ReadLong("DB type", 2), 3);
        {
            ScopedConfigStore useInner(inner);
            EXPECT_EQ(&GetConfigStore(), &inner);
        }
        EXPECT_EQ(&GetConfigStore(), &outer);
    }
    // The outer scope has ended, so the local store must no longer be reachable before it is
    // destroyed.
    EXPECT_NE(&GetConfigStore(), &outer);
}

}  // namespace

TEST(MapConfigStore, ListsTheValuesDirectlyInAGroupButNotItsSubgroups)
{
    MapConfigStore store;
    store.WriteString("MFAWIZARD_PROFILES/Default", "");
    store.WriteString("MFAWIZARD_PROFILES/Gels", "");
    store.WriteString("MFAWIZARD_PROFILES/deeper/Inner", "");
    // Shares the leading characters but lacks the slash, so a plain prefix match would list it
    // wrongly.
    store.WriteString("MFAWIZARD_PROFILESX", "");
    store.WriteString("Other/Default", "");
    EXPECT_EQ(store.ListGroupEntries("MFAWIZARD_PROFILES"), (std::vector<std::string>{"Default", "Gels"}));
    EXPECT_TRUE(store.ListGroupEntries("Missing").empty());
}
