/*
 * Checks a key-value store laid over a wxFileConfig, with a settings file in a fresh temporary
 * folder for each test. Values go in and out through the store, while some tests use the same
 * config object directly to change its current group or look for entries. That current group is
 * shared state, so the tests require that keys do not depend on it and that a listing leaves it as
 * it was.
 */
#include "app/FileConfigStore.h"
#include "app/ProgramSettings.h"

#include "tests/support/TestEnv.h"

#include <wx/fileconf.h>

namespace {

class FileConfigStoreTest : public ::testing::Test {
protected:
    // The order of these members matters: the config is opened inside the folder, and the store
    // refers to the config.
    testenv::TempDir dir;
    std::unique_ptr<wxFileConfig> config = settings::OpenSettingsFile(dir / "Tessarune.conf");
    FileConfigStore store{*config};
};

TEST_F(FileConfigStoreTest, ValuesReadBackAsWrittenAndAsNeighbouringKinds)
{
    EXPECT_TRUE(store.WriteString("DB name", "gels ü"));
    EXPECT_TRUE(store.WriteLong("DB type", 3));
    EXPECT_TRUE(store.WriteDouble("Scale", 0.125));
    EXPECT_TRUE(store.WriteBool("Flag", true));
    EXPECT_EQ(store.ReadString("DB name", ""), "gels ü");
    EXPECT_EQ(store.ReadLong("DB type", 2), 3);
    EXPECT_EQ(store.ReadString("DB type", ""), "3");
    EXPECT_DOUBLE_EQ(store.ReadDouble("Scale", 0), 0.125);
    EXPECT_TRUE(store.ReadBool("Flag", false));
    EXPECT_EQ(store.ReadLong("Flag", 0), 1);
}

TEST_F(FileConfigStoreTest, MissingOrUnparsableValuesGiveTheDefault)
{
    store.WriteString("xPos", "abc");
    EXPECT_EQ(store.ReadLong("xPos", 30), 30);
    EXPECT_DOUBLE_EQ(store.ReadDouble("xPos", 1.5), 1.5);
    EXPECT_EQ(store.ReadString("missing", "d"), "d");
    EXPECT_FALSE(store.ReadBool("missing", false));
    EXPECT_FALSE(store.Has("missing"));
}

TEST_F(FileConfigStoreTest, KeysAreRootKeysWhateverGroupTheFileWasLeftIn)
{
    // A key taken relative to the current group would land under /Wizard; finding it at the root
    // shows that it did not.
    config->SetPath("/Wizard");
    store.WriteLong("DB type", 1);
    config->SetPath("/");
    EXPECT_TRUE(config->HasEntry("DB type"));
    EXPECT_TRUE(store.Delete("DB type"));
    EXPECT_FALSE(store.Delete("DB type"));
    EXPECT_TRUE(store.Flush());
}

TEST_F(FileConfigStoreTest, AGroupListsItsValuesByNameAndTheCurrentGroupIsKept)
{
    store.WriteString("MFAWIZARD_PROFILES/Zeta", "");
    // Written after Zeta but listed first, so the list is sorted by name. The value in the
    // subgroup below is not listed.
    store.WriteString("MFAWIZARD_PROFILES/Alpha", "");
    store.WriteString("MFAWIZARD_PROFILES/sub/Inner", "");
    config->SetPath("/Wizard");
    EXPECT_EQ(store.ListGroupEntries("MFAWIZARD_PROFILES"), (std::vector<std::string>{"Alpha", "Zeta"}));
    EXPECT_EQ(config->GetPath(), "/Wizard");
    EXPECT_TRUE(store.ListGroupEntries("Missing").empty());
    EXPECT_TRUE(store.Delete("MFAWIZARD_PROFILES/Zeta"));
    config->SetPath("/");
    EXPECT_TRUE(config->HasGroup("MFAWIZARD_PROFILES")) << "the group stays";
}

}  // namespace
