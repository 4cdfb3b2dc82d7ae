// What a refused write leaves of metadata, on both engines: a key, its
// definition and its default values are stored whole or not at all; the
// first refusal ends the action it belongs to and is told once; the
// registry and the annotation cache never keep a key or a value that is not
// stored, also when the work around a change fails after it; and the next
// change with room again works as in a clean run.
#include "core/database/DatabaseManager.h"
#include "core/journal/StoredChange.h"
#include "core/multimatch/MultiMatch.h"
#include "core/multimatch/SuperSpot.h"
#include "model/metadata/MetadataWork.h"
#include "tests/model/metadata/MetadataTestFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const odbc::Diagnostic kFull{"HY000", 13, "database or disk is full"};

class MetadataRefusalTest : public MetadataFixture {
protected:
    void SetUp() override
    {
        MetadataFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Faults();
    }

    // Rows of the object info store, of every version.
    int StoredRows(const std::string& condition)
    {
        return Count("SELECT COUNT(*) FROM tqt_object_info WHERE " + condition);
    }
    int Journal(const std::string& type)
    {
        return Count("SELECT COUNT(*) FROM tqt_operations WHERE oper_type = ?", {SqlParam::Text(type)});
    }
    // Key rows without their name row, and value definitions without their
    // text: the halves a write that went on after a refusal left.
    int HalfRows()
    {
        return Count("SELECT COUNT(*) FROM tqt_object_info k WHERE k.info_type = 'MDK_ENTITY' AND NOT EXISTS "
                     "(SELECT 1 FROM tqt_object_info n WHERE n.object_info_id = k.id AND n.info_type = 'MDK_NAME')") +
               Count("SELECT COUNT(*) FROM tqt_object_info d WHERE d.info_type = 'MD_VALUE_DEF' AND NOT EXISTS "
                     "(SELECT 1 FROM tqt_object_info n WHERE n.object_info_id = d.id AND "
                     "n.info_type = 'MD_VALUE_NAME')");
    }
    // A key with two options, not stored.
    static MetadataKey TwoOptionKey(const std::string& name)
    {
        MetadataKey key(name, kEntityGel, kValueTypeSingleSelect);
        key.DefaultValues() = {MetadataValue{"agarose", "", "", true}, MetadataValue{"acrylamide", "c", "s", false}};
        return key;
    }
};

// Regression: a key's rows were committed before its default values, and
// each insert went on after a refusal before it, so that a full disk left
// the key row without its name or the key without its default values.
TEST_P(MetadataRefusalTest, AKeyRefusedAtAnyOfItsRowsOrItsCommitLeavesNoPartOfItAndTheNextCreationWorks)
{
    GetMetadataRegistry();  // the Description keys, before anything fails
    struct Row {
        const char* name;
        // A condition over the new row that the store refuses, or none.
        const char* refusedRow;
        std::function<void(fakeodbc::Script&)> fail;
    };
    const auto none = [](fakeodbc::Script&) {};
    const Row rows[] = {
        {"the key row", "NEW.info_type = 'MDK_ENTITY'", none},
        {"the name row", "NEW.info_type = 'MDK_NAME'", none},
        {"the first default value's text", "NEW.info_type = 'MDV_NAME' AND NEW.object_id = 1", none},
        {"the last default value row", "NEW.info_type = 'MDV_URL_SUFFIX' AND NEW.object_id = 2", none},
        {"the commit", nullptr, [](fakeodbc::Script& s) { s.FailCommit(1); }},
        {"the commit, the engine ending the transaction", nullptr,
         [](fakeodbc::Script& s) { s.FailCommitEndingTransaction(1); }},
    };
    int made = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<std::string> registry = RegistryLines();
        const int keyRows = StoredRows("object_type IN ('MD_KEY', 'MD_VALUE')");
        const int creations = Journal("MD_KEY_CREATION");
        ui_.errors.clear();
        if (row.refusedRow != nullptr)
            RefuseRowsWhere(row.refusedRow);
        row.fail(Faults());
        MetadataKey key = TwoOptionKey("Gel type");
        EXPECT_FALSE(key.Create());
        Room();
        if (row.refusedRow != nullptr)
            StopRefusingRows();
        EXPECT_EQ(key.GetId(), -1);
        EXPECT_EQ(ui_.errors.size(), 1u) << "one refusal, one message";
        EXPECT_EQ(StoredRows("object_type IN ('MD_KEY', 'MD_VALUE')"), keyRows);
        EXPECT_EQ(Journal("MD_KEY_CREATION"), creations) << "the refused key's journal row stayed";
        EXPECT_EQ(HalfRows(), 0);
        EXPECT_EQ(RegistryLines(), registry);

        // With room again the same key is stored whole.
        ASSERT_TRUE(key.Create()) << Db().ErrorDetails();
        ++made;
        GetMetadataRegistry().File(key);
        EXPECT_EQ(CurrentRowsBelow(key.GetId()).size(), 4u + 2u * 4u);
        EXPECT_EQ(Journal("MD_KEY_CREATION"), creations + 1);
    }
    EXPECT_EQ(ReloadedRegistryLines().size(), 7u + static_cast<std::size_t>(made));
}

// Regression: a changed definition was written after the old one had ended
// and committed, so that a refusal left the key without name and values.
TEST_P(MetadataRefusalTest, AKeyChangeOrDeletionRefusedLeavesTheOldDefinitionStored)
{
    MetadataKey& key = StoredKey("Stain", kEntityGel, kValueTypeSingleSelect, 3);
    const int keyId = key.GetId();
    const std::vector<std::string> before = CurrentRowsBelow(keyId);
    ui_.errors.clear();

    MetadataKey changed = key;
    changed.SetId(keyId);
    changed.SetComment("changed");
    changed.DefaultValues().resize(1);
    RefuseRowsWhere("NEW.info_type = 'MDK_URL_PREFIX'");
    EXPECT_FALSE(changed.Modify());
    StopRefusingRows();
    Faults().FailCommit(1);
    MetadataKey deleted = key;
    deleted.SetId(keyId);
    EXPECT_FALSE(deleted.Delete());
    EXPECT_EQ(deleted.GetId(), keyId);
    Room();
    EXPECT_EQ(ui_.errors.size(), 2u);
    EXPECT_EQ(CurrentRowsBelow(keyId), before);
    EXPECT_EQ(HalfRows(), 0);
    EXPECT_EQ(Journal("MD_KEY_MODIFY") + Journal("MD_KEY_DELETE"), 0);
}

// Regression: creating the seven "Description" keys on a full disk gave
// every key two refused commits and four failed inserts, each with its own
// message. The first refusal ends the round, with one message; nothing is
// stored, nothing more is tried in the same use, and a later use of
// metadata with room again makes all seven.
TEST_P(MetadataRefusalTest, TheDescriptionKeysRefusedAtTheFirstKeyGiveOneMessageAndALaterUseMakesThem)
{
    struct Row {
        const char* name;
        std::function<void(fakeodbc::Script&)> fail;
    };
    const Row rows[] = {
        // Each fault counts only the commits no fault before it refused: 20
        // faults of the first commit refuse the next 20.
        {"a refused commit", [](fakeodbc::Script& s) { for (int k = 1; k <= 20; ++k) s.FailCommit(1); }},
        {"the engine ending the transaction at the commit",
         [](fakeodbc::Script& s) { for (int k = 1; k <= 20; ++k) s.FailCommitEndingTransaction(1); }},
        {"a refused insert", [](fakeodbc::Script& s) { s.FailEvery("INSERT INTO tqt_object_info", kFull); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearMetadataCaches();
        ASSERT_EQ(StoredRows("object_type = 'MD_KEY'"), 0);
        ui_.errors.clear();
        row.fail(Faults());
        MetadataRegistry& registry = GetMetadataRegistry();
        EXPECT_EQ(ui_.errors.size(), 1u);
        EXPECT_TRUE(registry.DescriptionKeysMissing());
        EXPECT_TRUE(RegistryLines().empty()) << "a key that is not stored is filed";
        // The same use asks again, directly and through a Description value:
        // nothing is tried, nothing more is told.
        GetMetadataRegistry();
        EXPECT_FALSE(SetDescriptionAnnotation("x", "", "", kEntityGel, 1, 1, false, false));
        EXPECT_EQ(EnsureMetadataKey("Description", kEntitySuperSpot, false), -1);
        EXPECT_EQ(ui_.errors.size(), 1u);
        Room();
        EXPECT_EQ(StoredRows("object_type IN ('MD_KEY', 'MD_VALUE')"), 0);
        EXPECT_EQ(Journal("MD_KEY_CREATION"), 0);

        // The next use, with room.
        SetMetadataCore(&core_);
        EXPECT_FALSE(registry.DescriptionKeysMissing());
        EXPECT_EQ(ui_.errors.size(), 1u);
        EXPECT_EQ(Journal("MD_KEY_CREATION"), 7);
        EXPECT_EQ(RegistryLines().size(), 7u);
        EXPECT_EQ(ReloadedRegistryLines().size(), 7u);
        EXPECT_EQ(HalfRows(), 0);

        // Back to a database without keys for the next row.
        ASSERT_TRUE(Db().ExecuteSql("DELETE FROM tqt_object_info WHERE object_type IN ('MD_KEY', 'MD_VALUE') AND "
                                    "object_info_id IS NOT NULL"));
        ASSERT_TRUE(Db().ExecuteSql("DELETE FROM tqt_object_info WHERE object_type = 'MD_KEY'"));
        ASSERT_TRUE(Db().ExecuteSql("DELETE FROM tqt_operations WHERE oper_type = 'MD_KEY_CREATION'"));
        ASSERT_TRUE(Db().Commit());
    }
}

// A key made inside other work is part of it: the work builds on it at
// once, and when the work is not stored the registry forgets the key and
// the cache the values stored below it; when it is stored both stay.
TEST_P(MetadataRefusalTest, AKeyAndValuesMadeInsideWorkThatIsNotStoredLeaveTheRegistryAndTheCache)
{
    const std::vector<int32_t> ids = MakeThreeSuperSpots();
    const std::string longText(ObjectInfoStore::kValueChars + 1, 'x');
    enum class End { Committed, RefusedCommit, NoCommit, LaterWriteRefused };
    struct Row {
        const char* name;
        End end;
    };
    const Row rows[] = {
        {"the work's commit refused", End::RefusedCommit},
        {"the work ended without its commit", End::NoCommit},
        {"a later write of the work refused", End::LaterWriteRefused},
        {"the work stored", End::Committed},
    };
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = "Inner " + std::to_string(++number);
        ui_.errors.clear();
        int keyId = -1;
        {
            StoredChange work(&Db(), "IMP_ANNOT_CSV", 0);
            ASSERT_TRUE(work.Begun());
            keyId = EnsureMetadataKey(name, kEntitySuperSpot, false);
            ASSERT_GT(keyId, 0);
            ASSERT_TRUE(GetMetadataRegistry().HasKey(name, kEntitySuperSpot)) << "the work builds on its key";
            ObjectAnnotations& annotations = GetObjectAnnotations(ids[0], 0, kEntitySuperSpot);
            annotations.Get(keyId);
            ASSERT_TRUE(annotations.SetValues(keyId, {MetadataValue{"inside", "", "", false}}, false));
            ASSERT_EQ(TextsOf(annotations.Get(keyId)), std::vector<std::string>{"inside||"});
            switch (row.end) {
            case End::Committed: EXPECT_TRUE(work.Commit()); break;
            case End::RefusedCommit:
                Faults().FailCommit(1);
                EXPECT_FALSE(work.Commit());
                break;
            case End::NoCommit: break;
            case End::LaterWriteRefused:
                EXPECT_LT(Store().InsertObjectInfo(work.Operation(), 0, 0, "SUPERSPOT", ids[1], "NOTE", 0, &longText,
                                                   false),
                          1);
                EXPECT_FALSE(work.Commit());
                break;
            }
        }
        Room();
        EXPECT_FALSE(HasMetadataWorkNotes());
        const bool stored = row.end == End::Committed;
        EXPECT_EQ(ui_.errors.size(), row.end == End::Committed || row.end == End::NoCommit ? 0u : 1u);
        EXPECT_EQ(GetMetadataRegistry().HasKey(name, kEntitySuperSpot), stored);
        EXPECT_EQ(GetObjectAnnotations(ids[0], 0, kEntitySuperSpot).Get(keyId).present, stored);
        const std::vector<std::string> inMemory = RegistryLines();
        EXPECT_EQ(ReloadedRegistryLines(), inMemory);
        EXPECT_EQ(HalfRows(), 0);
    }
}

// A value the store cannot take (longer than the value column) is refused
// before it is sent; the object keeps its old values, stored and shown.
TEST_P(MetadataRefusalTest, AValueTooLongForTheStoreLeavesTheOldValues)
{
    const int remark = StoredKey("Remark", kEntityGel, kValueTypeMultiLine).GetId();
    const int experimentId = experiment_ != nullptr ? experiment_->DatabaseId() : 0;
    ObjectAnnotations& annotations = GetObjectAnnotations(5, experimentId, kEntityGel);
    annotations.Get(remark);
    ASSERT_TRUE(annotations.SetValues(remark, {MetadataValue{"kept", "", "", false}}, false));
    const int modified = Journal("MD_ANNOT_MODIFY");
    ui_.errors.clear();

    const std::string longText(10000, 'x');
    EXPECT_FALSE(annotations.Store(remark, {MetadataValue{"new", "", "", false}, MetadataValue{longText, "", "", false}},
                                   true, nullptr, -1));
    EXPECT_FALSE(annotations.SetValues(remark, {MetadataValue{"", longText, "", false}}, false));
    EXPECT_EQ(ui_.errors.size(), 2u);
    EXPECT_EQ(TextsOf(annotations.Get(remark)), std::vector<std::string>{"kept||"});
    EXPECT_EQ(Journal("MD_ANNOT_MODIFY"), modified);
    EXPECT_EQ(HalfRows(), 0);
    ClearMetadataCaches();
    EXPECT_EQ(TextsOf(GetObjectAnnotations(5, experimentId, kEntityGel).Get(remark)), std::vector<std::string>{"kept||"});
}

// Regression: the old texts of a superspot became its Description value in
// one operation and ended in another, so that a refusal between them left
// the texts stored twice or not at all. Both are one change: refused, the
// old texts stay stored and shown, and the next load moves them.
TEST_P(MetadataRefusalTest, OldSuperSpotTextsRefusedOnTheirWayToTheDescriptionStayWhereTheyAre)
{
    const std::vector<int32_t> ids = MakeThreeSuperSpots();
    const int operation = Begin("MODIFY_SPOT_ANNOT");
    const std::string name = "Tubulin";
    Store().InsertObjectInfo(operation, 0, 0, "SUPER_SPOT", ids[0], "NAME", 0, &name, false);
    ASSERT_TRUE(Db().Commit());
    const auto oldTexts = [&] {
        return Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'SUPER_SPOT' AND valid_to IS NULL");
    };
    ui_.errors.clear();

    Faults().FailCommitAfter("UPDATE tqt_object_info");
    MultiMatch& refused = Reloaded();
    Room();
    EXPECT_EQ(ui_.errors.size(), 1u);
    EXPECT_EQ(oldTexts(), 1);
    EXPECT_EQ(Journal("SPT_ANNOT_UPDATE"), 0);
    ASSERT_NE(refused.FindSuperSpot(ids[0]), nullptr);
    EXPECT_EQ(refused.FindSuperSpot(ids[0])->Name(), "Tubulin") << "the superspot lost its name in memory";
    const int description = GetSuperSpotMetadata()->FindDescriptionKey().value_or(-1);
    EXPECT_FALSE(GetObjectAnnotations(ids[0], 0, kEntitySuperSpot).Get(description).present);

    MultiMatch& moved = Reloaded();
    EXPECT_EQ(ui_.errors.size(), 1u);
    EXPECT_EQ(oldTexts(), 0);
    EXPECT_EQ(Journal("SPT_ANNOT_UPDATE"), 1);
    EXPECT_EQ(moved.FindSuperSpot(ids[0])->Name(), "Tubulin");
    ClearMetadataCaches();
    EXPECT_EQ(TextsOf(GetObjectAnnotations(ids[0], 0, kEntitySuperSpot).Get(description)),
              std::vector<std::string>{"Tubulin||"});
}

TQ_INSTANTIATE_ENGINES(MetadataRefusalTest);

}  // namespace
