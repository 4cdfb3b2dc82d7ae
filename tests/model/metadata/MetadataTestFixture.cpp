/*
 * Sets up a stored multi-match experiment with the metadata layer working on its core, and gives
 * tests the means to make keys, list what is stored and have writes refused. Refusals come in two
 * ways: triggers inside the database, which reject rows by count or condition, and a fault script
 * behind a reopened connection, which Faults creates once and Room empties. Lines read from the
 * registry and lines read after ReloadedRegistryLines has cleared the caches have the same form,
 * so a test can compare memory with the database.
 */
#include "tests/model/metadata/MetadataTestFixture.h"

#include "core/database/DatabaseManager.h"
#include "core/multimatch/MultiMatch.h"
#include "model/metadata/MetadataServices.h"

void MetadataFixture::SetUp()
{
    MultiMatchStoreFixture::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function, so it is
    // checked again here before core_ is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    InstallMetadataServices();
    ClearMetadataCaches();
    SetMetadataCore(&core_);
}

void MetadataFixture::TearDown()
{
    // GoogleTest runs TearDown also after a SetUp that skipped or failed. The metadata layer lets
    // go of the core before the base fixture takes its own parts down.
    ClearMetadataCaches();
    SetMetadataCore(nullptr);
    UninstallMetadataServices();
    MultiMatchStoreFixture::TearDown();
}

std::vector<int32_t> MetadataFixture::MakeThreeSuperSpots()
{
    MakeExperiment(2, 3);
    auto a = Made({{0, 1}, {1, 1}});
    auto b = Made({{0, 2}});
    auto c = Made({{0, 3}, {1, 3}});
    StoreSet({a.get(), b.get(), c.get()});
    std::vector<int32_t> ids{a->DatabaseId(), b->DatabaseId(), c->DatabaseId()};
    EXPECT_TRUE(SetDescriptionAnnotation("Actin", "", "", kEntitySuperSpot, ids[2], 0, false, false));
    // The reload gives new superspot objects, so callers find them by the returned ids and not
    // through a, b and c.
    for (SuperSpot* superSpot : Reloaded().SuperSpots())
        superSpot->ReadAnnotations();
    return ids;
}

std::vector<std::string> MetadataFixture::TextsOf(const MetadataAnnotation& row)
{
    std::vector<std::string> texts;
    // A value v1 with comment c1 and suffix s1 gives "v1|c1|s1", a bare v2 gives "v2||". The
    // selected flag does not show.
    for (const MetadataValue& v : row.values)
        texts.push_back(v.text + "|" + v.comment + "|" + v.urlSuffix);
    return texts;
}

MetadataKey& MetadataFixture::StoredKey(const std::string& name, int entity, int valueType, int options)
{
    MetadataKey key(name, entity, valueType);
    // With options = 3 the key gets o1, o2 and o3, of which o1 is selected; with 0 it gets no
    // default values.
    for (int i = 1; i <= options; ++i)
        key.DefaultValues().push_back(MetadataValue{"o" + std::to_string(i), "", "", i == 1});
    EXPECT_TRUE(key.Create()) << Db().ErrorDetails();
    return GetMetadataRegistry().File(key);
}

std::vector<std::string> MetadataFixture::CurrentRowsBelow(int parentId)
{
    std::vector<std::string> lines;
    // The order by id makes two snapshots of unchanged rows equal line by line.
    EXPECT_TRUE(Db().OpenQuery("SELECT object_type, object_id, info_type, value_str, value_int FROM tqt_object_info "
                               "WHERE object_info_id = ? AND valid_to IS NULL ORDER BY id",
                               {SqlParam::Int(parentId)}))
        << Db().ErrorDetails();
    while (Db().Fetch() == DatabaseManager::FetchResult::Row) {
        std::string type, objectId, info, text, number;
        EXPECT_TRUE(Db().ReadText(1, type));
        EXPECT_TRUE(Db().ReadText(2, objectId));
        EXPECT_TRUE(Db().ReadText(3, info));
        EXPECT_TRUE(Db().ReadText(4, text));
        EXPECT_TRUE(Db().ReadText(5, number));
        // A row whose text reads empty shows value_int instead, so a change of either column is
        // seen.
        lines.push_back(type + "/" + objectId + "/" + info + "=" + (text.empty() ? number : text));
    }
    Db().CloseQuery();
    return lines;
}

int MetadataFixture::CurrentRowsOfType(const std::string& infoType)
{
    return Count("SELECT COUNT(*) FROM tqt_object_info WHERE info_type = ? AND valid_to IS NULL",
                 {SqlParam::Text(infoType)});
}

std::vector<std::string> MetadataFixture::RegistryLines()
{
    std::vector<std::string> lines;
    MetadataRegistry& registry = GetMetadataRegistry();
    for (int e = 0; e < kMetadataEntityCount; ++e) {
        for (const auto& [id, key] : registry.KeysOfEntity(e))
            lines.push_back(std::to_string(e) + ":" + std::to_string(id) + ":" + key.GetName());
    }
    return lines;
}

std::vector<std::string> MetadataFixture::ReloadedRegistryLines()
{
    ClearMetadataCaches();
    return RegistryLines();
}

void MetadataFixture::FailOperationsAfter(int allowed)
{
    // The limit is an absolute row count: with 12 rows now and 2 allowed it is 14, so the inserts
    // that find 12 and 13 rows pass and the one that finds 14 is refused.
    const int now = Count("SELECT COUNT(*) FROM tqt_operations");
    const std::string limit = std::to_string(now + allowed);
    if (IsSqlite()) {
        ASSERT_TRUE(Db().ExecuteSql("CREATE TRIGGER tq_fail_ops BEFORE INSERT ON tqt_operations WHEN (SELECT "
                                    "COUNT(*) FROM tqt_operations) >= " +
                                    limit + " BEGIN SELECT RAISE(ABORT, 'injected failure'); END"))
            << Db().ErrorDetails();
    } else {
        ASSERT_TRUE(Db().ExecuteSql("CREATE TRIGGER tq_fail_ops BEFORE INSERT ON tqt_operations FOR EACH ROW "
                                    "BEGIN IF (SELECT COUNT(*) FROM tqt_operations) >= " +
                                    limit +
                                    " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected failure'; "
                                    "END IF; END"))
            << Db().ErrorDetails();
    }
    // Committed at once, so that a rollback of the refused work does not take the trigger away
    // with it.
    EXPECT_TRUE(Db().Commit());
}

void MetadataFixture::StopFailing()
{
    ASSERT_TRUE(Db().ExecuteSql("DROP TRIGGER tq_fail_ops")) << Db().ErrorDetails();
    EXPECT_TRUE(Db().Commit());
}

void MetadataFixture::RefuseRowsWhere(const std::string& condition, bool journal)
{
    const std::string table = journal ? "tqt_operations" : "tqt_object_info";
    if (IsSqlite()) {
        // The condition is pasted in as SQL and must be valid on both engines. The trigger name is
        // fixed, so a second call needs StopRefusingRows first.
        ASSERT_TRUE(Db().ExecuteSql("CREATE TRIGGER tq_refuse_rows BEFORE INSERT ON " + table + " WHEN " + condition +
                                    " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"))
            << Db().ErrorDetails();
    } else {
        ASSERT_TRUE(Db().ExecuteSql("CREATE TRIGGER tq_refuse_rows BEFORE INSERT ON " + table +
                                    " FOR EACH ROW BEGIN IF " + condition +
                                    " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'database or disk is full'; "
                                    "END IF; END"))
            << Db().ErrorDetails();
    }
    EXPECT_TRUE(Db().Commit());
}

void MetadataFixture::StopRefusingRows()
{
    // Unlike StopFailing, this may be called when no trigger is set.
    ASSERT_TRUE(Db().ExecuteSql("DROP TRIGGER IF EXISTS tq_refuse_rows")) << Db().ErrorDetails();
    EXPECT_TRUE(Db().Commit());
}

fakeodbc::Script& MetadataFixture::Faults()
{
    // Later calls return the same script, so faults added through it reach the connection already
    // in use.
    if (faults_ == nullptr)
        faults_ = &ReopenWithFaults();
    return *faults_;
}

void MetadataFixture::Room()
{
    // Lifts faults of statements and commits only; a trigger from RefuseRowsWhere stays until
    // StopRefusingRows.
    Faults().faults.clear();
    Faults().commitFaults.clear();
}
