/*
 * Checks how annotation keys and annotation values are stored, ended, read back and undone, by
 * comparing what the registry and the annotation cache hold with rows counted directly in SQL. A
 * typical test creates a key, changes an object's annotations through its ObjectAnnotations, then
 * clears the caches so that the next read has to come from the database. A row of tqt_object_info
 * counts as current while its valid_to is NULL, and changes are also counted by the operations
 * they begin. Registry and cache are shared state behind free functions, so after a clear the
 * tests fetch keys and annotations again instead of using earlier references.
 */
#include "core/database/DatabaseManager.h"
#include "core/experiment/ExperimentSearch.h"
#include "core/journal/HistoryRestore.h"
#include "core/journal/OperationHistoryRows.h"
#include "core/multimatch/MultiMatch.h"
#include "core/multimatch/SuperSpot.h"
#include "model/metadata/MetadataKeyImport.h"
#include "model/metadata/MetadataServices.h"
#include "tests/model/metadata/MetadataTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

class MetadataModelTest : public MetadataFixture {
protected:
    void SetUp() override
    {
        MetadataFixture::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here; otherwise Create would run without a usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        experiment_ = &Create("Annotated");
    }
};

// The first GetMetadataRegistry call on an empty database stores one built-in key per entity, each
// in an operation of its own. The loop relies on entities being numbered from 0 to
// kMetadataEntityCount - 1.
TEST_P(MetadataModelTest, FirstUseOfAnEmptyDatabaseStoresSevenDescriptionKeysInSevenOperations)
{
    MetadataRegistry& registry = GetMetadataRegistry();
    EXPECT_EQ(OperationsOfType("MD_KEY_CREATION").size(), 7u);
    for (int e = 0; e < kMetadataEntityCount; ++e) {
        SCOPED_TRACE(e);
        // An assertion rather than an expectation, because the next line dereferences begin(),
        // which an empty map does not allow.
        ASSERT_EQ(registry.KeysOfEntity(e).size(), 1u);
        const MetadataKey& key = registry.KeysOfEntity(e).begin()->second;
        EXPECT_EQ(key.GetName(), "Description");
        EXPECT_TRUE(key.IsBuiltIn());
        EXPECT_EQ(key.GetValueType(), kValueTypeMultiLine);
        // The built-in default is a single selected option with an empty text, not an empty list
        // of options.
        ASSERT_EQ(key.DefaultValues().size(), 1u);
        EXPECT_TRUE(key.DefaultValues()[0].state);
        EXPECT_EQ(key.DefaultValues()[0].text, "");
    }
    // A second connection finds them and stores none.
    EXPECT_EQ(ReloadedRegistryLines().size(), 7u);
    // Still seven after the reload: the second load recognised the stored keys and did not add a
    // second set.
    EXPECT_EQ(OperationsOfType("MD_KEY_CREATION").size(), 7u);
    EXPECT_TRUE(ui_.errors.empty());
}

// Modify keeps the key's id but ends the rows below it and writes new ones, so options are
// numbered afresh from 1. With three options there are 4 rows for the key itself and 3 x 4 for the
// options, 16 in all; with two options there are 4 + 2 x 4 = 12.
TEST_P(MetadataModelTest, ModifyOfAThreeOptionKeyRenumbersItsOptionsAndEndsTheOldRows)
{
    MetadataKey& key = StoredKey("Stain", kEntityGel, kValueTypeSingleSelect, 3);
    const int keyId = key.GetId();
    // A line reads type/option number/field=value. The key's own fields have no option number, and
    // of the options o1 to o3 the first is the selected one, with MDV_STATE=1.
    EXPECT_EQ(CurrentRowsBelow(keyId),
              (std::vector<std::string>{"MD_KEY//MDK_NAME=Stain", "MD_KEY//MDK_VALUE_TYPE=3",
                                        "MD_KEY//MDK_URL_PREFIX=", "MD_KEY//MDK_COMMENT=",
                                        "MD_VALUE/1/MDV_NAME=o1", "MD_VALUE/1/MDV_STATE=1",
                                        "MD_VALUE/1/MDV_COMMENT=", "MD_VALUE/1/MDV_URL_SUFFIX=",
                                        "MD_VALUE/2/MDV_NAME=o2", "MD_VALUE/2/MDV_STATE=0",
                                        "MD_VALUE/2/MDV_COMMENT=", "MD_VALUE/2/MDV_URL_SUFFIX=",
                                        "MD_VALUE/3/MDV_NAME=o3", "MD_VALUE/3/MDV_STATE=0",
                                        "MD_VALUE/3/MDV_COMMENT=", "MD_VALUE/3/MDV_URL_SUFFIX="}));

    // One option fewer than before, so option 2 gets a new text and option 3 has no successor.
    key.DefaultValues() = {MetadataValue{"silver", "", "", true}, MetadataValue{"coomassie", "c", "", false}};
    ASSERT_TRUE(key.Modify());
    EXPECT_EQ(key.GetId(), keyId);
    const std::vector<std::string> rows = CurrentRowsBelow(keyId);
    // rfind with position 0 is a prefix test. Two options with four fields each give 8 rows.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [](const std::string& r) { return r.rfind("MD_VALUE/", 0) == 0; }),
              8);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "MD_VALUE/2/MDV_NAME=coomassie"), rows.end());
    // Option 3 must be ended although no new row takes its number; a Modify that only overwrote
    // matching numbers would leave o3 current.
    EXPECT_EQ(std::find(rows.begin(), rows.end(), "MD_VALUE/3/MDV_NAME=o3"), rows.end());
    const std::vector<std::string> modify = OperationsOfType("MD_KEY_MODIFY");
    ASSERT_EQ(modify.size(), 1u);
    // valid_to holds the id of the operation that ended a row. All 16 old rows carry the modify
    // operation's id, the key's own four included, even though its name and type did not change.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_info_id = ? AND valid_to = ?",
                    {SqlParam::Int(keyId), SqlParam::Int(std::stoi(modify[0]))}),
              16);
    // The key row (entity) stays.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE id = ? AND valid_to IS NULL", {SqlParam::Int(keyId)}),
              1);

    // Loading into a blank key that knows nothing but its id bypasses the registry, so the values
    // compared here come from the stored rows.
    MetadataKey loaded;
    loaded.SetId(keyId);
    ASSERT_TRUE(loaded.Load());
    ASSERT_EQ(loaded.DefaultValues().size(), 2u);
    EXPECT_EQ(loaded.DefaultValues()[1].text, "coomassie");
    EXPECT_EQ(loaded.DefaultValues()[1].comment, "c");
    EXPECT_TRUE(loaded.DefaultValues()[0].state);
    EXPECT_FALSE(loaded.DefaultValues()[1].state);
}

// A text key has one default, so Load reduces the two stored options o1 and o2 to the selected o1.
TEST_P(MetadataModelTest, ATextKeyStoredWithTwoDefaultsLoadsOnlyTheFirstSelected)
{
    MetadataKey& key = StoredKey("Operator", kEntityExperiment, kValueTypeSingleLine, 2);
    MetadataKey loaded;
    loaded.SetId(key.GetId());
    ASSERT_TRUE(loaded.Load());
    ASSERT_EQ(loaded.DefaultValues().size(), 1u);
    EXPECT_EQ(loaded.DefaultValues()[0].text, "o1");
    EXPECT_TRUE(loaded.DefaultValues()[0].state);
}

// The stored name differs from "Description" by a leading space and a small d, yet it is taken as
// the gel's built-in key instead of a second one being created. The registry shows the proper name
// and the built-in flag.
TEST_P(MetadataModelTest, AStoredKeyNamedDescriptionLooselyIsTheEntitysDescriptionKey)
{
    // Stored before the registry's first use, as an older program wrote it.
    MetadataKey old(" description", kEntityGel, kValueTypeSingleLine);
    old.DefaultValues().push_back(MetadataValue{"", "", "", true});
    ASSERT_TRUE(old.Create());
    ClearMetadataCaches();

    MetadataRegistry& registry = GetMetadataRegistry();
    ASSERT_EQ(registry.KeysOfEntity(kEntityGel).size(), 1u);
    const MetadataKey& key = registry.KeysOfEntity(kEntityGel).begin()->second;
    EXPECT_EQ(key.GetId(), old.GetId());
    EXPECT_EQ(key.GetName(), "Description");
    EXPECT_TRUE(key.IsBuiltIn());
    // The name is corrected in memory alone: the stored row keeps its leading space and its
    // spelling.
    EXPECT_EQ(Column("SELECT value_str FROM tqt_object_info WHERE object_info_id = ? AND info_type = 'MDK_NAME'",
                     {SqlParam::Int(old.GetId())}),
              std::vector<std::string>{" description"});
    EXPECT_EQ(OperationsOfType("MD_KEY_CREATION").size(), 7u);  // its own and six more
}

// SetValues with false as its last argument adds to the values already there, so the second call
// leaves "first" in place and gives "second" a definition row of its own.
TEST_P(MetadataModelTest, TwoSetValuesCallsLeaveBothValuesAndTwoCurrentDefinitions)
{
    MetadataKey& key = StoredKey("Remark", kEntityExperiment, kValueTypeMultiLine);
    const int experimentId = experiment_->DatabaseId();
    ObjectAnnotations& annotations = GetObjectAnnotations(experimentId, experimentId, kEntityExperiment);
    // Reads the object's annotations before they are changed, as the other tests here do too.
    annotations.Get(key.GetId());
    ASSERT_TRUE(annotations.SetValues(key.GetId(), {MetadataValue{"first", "", "", false}}, false));
    ASSERT_TRUE(annotations.SetValues(key.GetId(), {MetadataValue{"second", "", "", false}}, false));
    EXPECT_EQ(annotations.Get(key.GetId()).values.size(), 2u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE info_type = 'MD_VALUE_DEF' AND object_info_id = ? "
                    "AND valid_to IS NULL AND exper_id = ?",
                    {SqlParam::Int(key.GetId()), SqlParam::Int(experimentId)}),
              2);
    // A replaced value leaves nothing current below its ended definition.
    EXPECT_EQ(CurrentRowsOfType("MD_VALUE_NAME"), 2);

    // Read again through a new connection's cache: the same values in order.
    ClearMetadataCaches();
    // The key is looked up by name once more, because the reference taken at the start belongs to
    // the registry from before the clear.
    const MetadataAnnotation& reread = GetObjectAnnotations(experimentId, experimentId, kEntityExperiment)
                                           .Get(GetMetadataRegistry().FindKey("Remark", kEntityExperiment)->first);
    ASSERT_EQ(reread.values.size(), 2u);
    EXPECT_EQ(reread.values[0].text, "first");
    EXPECT_EQ(reread.values[1].text, "second");
}

// The superspot is annotated with experiment id 0, which must reach the database as NULL. A stored
// 0 would pass for an experiment and be caught by the IS NOT NULL count.
TEST_P(MetadataModelTest, ASuperSpotAnnotationHasAnEmptyExperimentColumn)
{
    ASSERT_TRUE(SetDescriptionAnnotation("spot A", "P1", "note", kEntitySuperSpot, 77, 0, false, false));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'SUPERSPOT' AND object_id = 77 "
                    "AND exper_id IS NULL AND valid_to IS NULL"),
              4);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'SUPERSPOT' AND exper_id IS NOT NULL"),
              0);
}

// Ending a definition must also end the rows that hold its text, since the experiment search would
// otherwise go on finding a word the user has replaced or deleted.
TEST_P(MetadataModelTest, ADeletedKeyOrReplacedValueLeavesNoCurrentRowAndTheSearchNoLongerFindsIt)
{
    const int experimentId = experiment_->DatabaseId();
    MetadataKey& key = StoredKey("Operator", kEntityExperiment, kValueTypeSingleLine);
    // Copied because Delete sets the key's own id to -1, while the queries after it still need the
    // old id.
    const int keyId = key.GetId();
    ObjectAnnotations& annotations = GetObjectAnnotations(experimentId, experimentId, kEntityExperiment);
    annotations.Get(keyId);
    ASSERT_TRUE(annotations.SetValues(keyId, {MetadataValue{"zebrafish", "", "", false}}, false));

    ExperimentSearch search(Db());
    const std::string word = "zebrafish";
    const ExperimentSearchResult found = search.Search(&word, 0, false, &GetMetadataKeyIndex());
    // Confirms that the search finds the word while it is current; without this the empty result
    // further down would prove nothing.
    EXPECT_EQ(found.ids, std::vector<int>{experimentId});

    // Replaced: the old text ends with its definition.
    ASSERT_TRUE(annotations.Store(keyId, {MetadataValue{"medaka", "", "", false}}, true, nullptr, -1));
    // Store was called with true, which replaces the values where SetValues with false adds to
    // them, so "zebrafish" is no longer current and "medaka" is the one name left.
    const ExperimentSearchResult after = search.Search(&word, 0, false, &GetMetadataKeyIndex());
    EXPECT_TRUE(after.ids.empty());
    EXPECT_EQ(CurrentRowsOfType("MD_VALUE_NAME"), 1);

    // Deleted: nothing below the key stays current.
    ASSERT_TRUE(key.Delete());
    EXPECT_EQ(key.GetId(), -1);
    EXPECT_TRUE(CurrentRowsBelow(keyId).empty());
    // Deleting the key reaches past its own rows to the values annotated with it: the row for
    // "medaka" is ended as well.
    EXPECT_EQ(CurrentRowsOfType("MD_VALUE_NAME"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE id = ? AND valid_to IS NULL", {SqlParam::Int(keyId)}),
              0);
    EXPECT_TRUE(ui_.errors.empty());
}

// Regression: the texts of a superspot without a "Description" annotation
// went to the cache alone and were gone once the experiment was read again.
TEST_P(MetadataModelTest, TextsSavedOnASuperSpotWithoutAnAnnotationAreReadBackFromTheDatabase)
{
    const std::vector<int32_t> ids = MakeThreeSuperSpots();
    const std::optional<int32_t> key = GetSuperSpotMetadata()->FindDescriptionKey();
    ASSERT_TRUE(key.has_value());
    // The test depends on this starting state, because with an annotation already present the save
    // would take the path of a change instead of a first creation.
    ASSERT_FALSE(GetSuperSpotMetadata()->IsPresent(ids[0], *key)) << "the first superspot has no annotation yet";
    SuperSpot superSpot;
    superSpot.SetDatabaseId(ids[0]);
    // Compared as a difference, since making the superspots may already have begun operations of
    // this type.
    const std::size_t before = OperationsOfType("MD_ANNOT_MODIFY").size();
    EXPECT_TRUE(superSpot.SaveAnnotations(-1, "Tubulin", "cut twice", "P07437"));
    EXPECT_EQ(OperationsOfType("MD_ANNOT_MODIFY").size(), before + 1);

    // Clears the annotations but not the registry, so the key id stays usable. Without the clear
    // the texts could come from the cache and the test would pass with nothing stored.
    ClearAnnotationCache();
    SuperSpot again;
    again.SetDatabaseId(ids[0]);
    // A bare SuperSpot has to be given both its database id and the key to read before
    // ReadAnnotations can find the texts.
    again.SetAnnotationKeyId(*key);
    again.ReadAnnotations();
    EXPECT_EQ(again.Name(), "Tubulin");
    EXPECT_EQ(again.Annotation(), "cut twice");
    EXPECT_EQ(again.Url(), "P07437");
    EXPECT_TRUE(ui_.errors.empty());
}

// Regression: a superspot's annotation edited in the metadata panel (reached
// from a gel view's "Metadata...") was journaled without an experiment, so
// the experiment's operation history neither listed nor undid it.
TEST_P(MetadataModelTest, ASuperSpotAnnotationEditBelongsToItsExperimentWhoseHistoryListsAndUndoesIt)
{
    const std::vector<int32_t> ids = MakeThreeSuperSpots();
    const int experimentId = experiment_->DatabaseId();
    const int remark = StoredKey("Remark", kEntitySuperSpot, kValueTypeMultiLine).GetId();
    // Returns the experiment recorded for an operation. Operation ids arrive as strings from
    // OperationsOfType and are converted for the query.
    const auto experimentOf = [this](const std::string& operation) {
        return Column("SELECT exper_id FROM tqt_operations WHERE id = ?", {SqlParam::Int(std::stoi(operation))});
    };
    const std::vector<std::string> ownExperiment{std::to_string(experimentId)};

    ObjectAnnotations& annotations = GetObjectAnnotations(ids[0], 0, kEntitySuperSpot);
    // Two different ids are in play: the annotations are opened with experiment 0, which leaves
    // exper_id empty in their rows, while the journal experiment goes into the operation. Setting
    // it before the changes is what ties their operations to the experiment.
    annotations.SetJournalExperiment(experimentId);
    annotations.Get(remark);
    ASSERT_TRUE(annotations.SetValues(remark, {MetadataValue{"kinase", "", "", false}}, false));
    ASSERT_TRUE(annotations.Store(remark, {MetadataValue{"phosphatase", "", "", false}}, true, nullptr, -1));
    const std::vector<std::string> modifies = OperationsOfType("MD_ANNOT_MODIFY");
    ASSERT_GE(modifies.size(), 2u);
    // The two edits are taken from the end of the list, because earlier operations of the same
    // type may stand before them.
    const int added = std::stoi(modifies[modifies.size() - 2]);
    const int replaced = std::stoi(modifies.back());
    EXPECT_EQ(experimentOf(modifies[modifies.size() - 2]), ownExperiment);
    EXPECT_EQ(experimentOf(modifies.back()), ownExperiment);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'SUPERSPOT' AND exper_id IS NOT NULL"),
              0)
        << "the rows keep the superspot's empty experiment column";

    OperationHistoryRows history(core_);
    history.Load(experimentId);
    EXPECT_GE(history.RowOf(added), 0) << "the experiment's history lists the edit";
    EXPECT_GE(history.RowOf(replaced), 0);
    // RowOf gives a negative number for an operation that is not listed, so the cast is valid
    // after the expectation above it has held. Column 3 shows the operation type.
    EXPECT_EQ(history.CellText(static_cast<std::size_t>(history.RowOf(replaced)), 3), "MD_ANNOT_MODIFY");

    // Undoing the replacement brings the first text back; undoing the first
    // edit leaves the superspot without the annotation.
    ASSERT_GT(HistoryRestore(Db()).RestoreExperimentState(experimentId, replaced - 1), 0);
    // The restore works on database rows, so the cache is emptied before the annotation is read
    // again. Going back to replaced - 1 means the state just before the replacement, in which
    // "kinase" is current with an empty comment and suffix, hence "kinase||".
    ClearAnnotationCache();
    EXPECT_EQ(TextsOf(GetObjectAnnotations(ids[0], 0, kEntitySuperSpot).Get(remark)),
              std::vector<std::string>{"kinase||"});
    // added - 1 lies before the first edit as well, so neither text is left.
    ASSERT_GT(HistoryRestore(Db()).RestoreExperimentState(experimentId, added - 1), 0);
    ClearAnnotationCache();
    EXPECT_FALSE(GetObjectAnnotations(ids[0], 0, kEntitySuperSpot).Get(remark).present);

    // A deletion, and a text edited in the spot table, belong to the
    // superspot's experiment too.
    ObjectAnnotations& again = GetObjectAnnotations(ids[2], 0, kEntitySuperSpot);
    again.SetJournalExperiment(experimentId);
    // If no description key is found, -1 is passed on, and Get(-1) returns a row that is not
    // present; the next assertion then stops the test.
    const int description = GetSuperSpotMetadata()->FindDescriptionKey().value_or(-1);
    ASSERT_TRUE(again.Get(description).present);
    ASSERT_TRUE(again.Delete(description));
    EXPECT_EQ(experimentOf(OperationsOfType("MD_ANNOT_DELETE").back()), ownExperiment);
    // This superspot comes from the reloaded experiment instead of being made bare as in the
    // previous test, and its save must be journaled for that experiment.
    SuperSpot* shown = Reloaded().SuperSpots().front();
    EXPECT_TRUE(shown->SaveAnnotations(-1, "Tubulin", "", ""));
    EXPECT_EQ(experimentOf(OperationsOfType("MD_ANNOT_MODIFY").back()), ownExperiment);
    EXPECT_TRUE(ui_.errors.empty());
}

// A deletion with nothing to delete returns false before an operation is begun, which keeps empty
// entries out of the history.
TEST_P(MetadataModelTest, DeletingAnAnnotationTheObjectHasNotBeginsNoOperation)
{
    MetadataKey& key = StoredKey("Remark", kEntityGel, kValueTypeMultiLine);
    ObjectAnnotations& annotations = GetObjectAnnotations(5, experiment_->DatabaseId(), kEntityGel);
    annotations.Get(key.GetId());
    EXPECT_FALSE(annotations.Delete(key.GetId()));
    EXPECT_TRUE(OperationsOfType("MD_ANNOT_DELETE").empty());
}

// Asking for key -1 yields a placeholder row and must not mark the object as loaded, so IsLoaded
// stays false afterwards.
TEST_P(MetadataModelTest, GetWithKeyMinusOneReadsButLeavesTheObjectNotLoaded)
{
    ObjectAnnotations& annotations = GetObjectAnnotations(9, 0, kEntitySuperSpot);
    const MetadataAnnotation& row = annotations.Get(-1);
    EXPECT_EQ(row.keyId, -1);
    EXPECT_FALSE(row.present);
    EXPECT_FALSE(annotations.IsLoaded());
}

TEST_P(MetadataModelTest, AReadOnlyDescriptionIsShownButNothingIsStoredBelowAnUnstoredKey)
{
    // The experiment is read-only and the database has no Description key
    // for gels yet: the key is shown (id -1), nothing is written.
    ClearMetadataCaches();
    GetMetadataRegistry();
    MetadataRegistry& registry = GetMetadataRegistry();
    // Kept as a number because Delete resets the id inside the key, while Remove still needs the
    // id under which the registry holds it.
    const int gelKey = registry.KeysOfEntity(kEntityGel).begin()->first;
    ASSERT_TRUE(registry.FindById(kEntityGel, gelKey)->Delete());
    registry.Remove(kEntityGel, gelKey);
    // Counts ended rows along with current ones, so even a row written and ended again straight
    // away would be noticed.
    const int rowsBefore = Count("SELECT COUNT(*) FROM tqt_object_info");

    const int experimentId = experiment_->DatabaseId();
    // The last argument marks the experiment as read-only. The call still returns true, since
    // showing the text is all that is asked of it.
    EXPECT_TRUE(SetDescriptionAnnotation("gel 1", "", "old text", kEntityGel, 3, experimentId, false, true));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info"), rowsBefore);
    const auto it = registry.FindKey("Description", kEntityGel);
    // LastFindSucceeded speaks of the latest FindKey, so it is asked before any other lookup and
    // before the iterator is dereferenced.
    ASSERT_TRUE(registry.LastFindSucceeded());
    EXPECT_EQ(it->second.GetId(), -1);
    ObjectAnnotations& annotations = GetObjectAnnotations(3, experimentId, kEntityGel);
    EXPECT_EQ(annotations.Get(-1).keyId, -1);
    // A value needs a stored key to hang below, and -1 is the id of a key that has none, so Store
    // refuses.
    EXPECT_FALSE(annotations.Store(-1, {MetadataValue{"x", "", "", false}}, true, nullptr, -1));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info"), rowsBefore);

    // Once writable, the key is created and the value stored below it.
    EXPECT_TRUE(SetDescriptionAnnotation("gel 1", "", "old text", kEntityGel, 4, experimentId, false, false));
    // The key that was shown with id -1 now has a real id. The writable call uses gel 4, so the
    // text shown for gel 3 plays no part in the count.
    EXPECT_GT(registry.FindKey("Description", kEntityGel)->second.GetId(), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'GEL' AND object_id = 4 AND "
                    "info_type = 'MD_VALUE_DEF' AND valid_to IS NULL"),
              1);
}

// Memory and database must agree after a failure at any of the steps tried here: an operation that
// cannot begin may not leave a key or value in the registry or the cache.
TEST_P(MetadataModelTest, AConnectionFailingTheSecondOperationLeavesRegistryCacheAndDatabaseAlike)
{
    // Lets the built-in keys be stored now, while operations still succeed.
    GetMetadataRegistry();
    const int remark = StoredKey("Remark", kEntityGel, kValueTypeMultiLine).GetId();
    const int experimentId = experiment_->DatabaseId();
    ObjectAnnotations& annotations = GetObjectAnnotations(2, experimentId, kEntityGel);
    annotations.Get(remark);
    ASSERT_TRUE(annotations.SetValues(remark, {MetadataValue{"kept", "", "", false}}, false));

    // Three new keys: the first is created, the second operation fails.
    MetadataKeyLists lists;
    lists[kEntityGel] = {MetadataKey("Alpha", kEntityGel), MetadataKey("Beta", kEntityGel),
                         MetadataKey("Gamma", kEntityGel)};
    for (auto& key : lists[kEntityGel])
        key.Normalize();
    // One more operation is let through: Alpha uses it up, Beta's is refused, and Gamma is not
    // attempted.
    FailOperationsAfter(1);
    // The refusal of the second ends the import: the third would meet it too.
    EXPECT_FALSE(ImportMetadataKeys(lists, false, false));
    EXPECT_TRUE(GetMetadataRegistry().HasKey("Alpha", kEntityGel));
    EXPECT_FALSE(GetMetadataRegistry().HasKey("Beta", kEntityGel));
    EXPECT_FALSE(GetMetadataRegistry().HasKey("Gamma", kEntityGel));
    // Further changes fail too and change nothing in memory.
    EXPECT_FALSE(annotations.SetValues(remark, {MetadataValue{"lost", "", "", false}}, false));
    EXPECT_FALSE(annotations.Delete(remark));
    EXPECT_FALSE(GetMetadataRegistry().FindById(kEntityGel, remark)->Delete());
    // Looked up again to show that the refused Delete has not dropped the key from the registry.
    MetadataKey* stored = GetMetadataRegistry().FindById(kEntityGel, remark);
    ASSERT_NE(stored, nullptr);
    stored->SetComment("changed");
    EXPECT_FALSE(stored->Modify());
    // SetComment edits the registry's own key and the refused Modify writes nothing, so the empty
    // comment is put back by hand; otherwise memory and database would differ in the comparison
    // below.
    stored->SetComment("");
    StopFailing();

    // The registry and the cached texts are both copied before ReloadedRegistryLines reads the
    // database again, so that each comparison has a state from before and one from after the
    // reload.
    const std::vector<std::string> inMemory = RegistryLines();
    std::vector<std::string> cached;
    for (const MetadataValue& v : annotations.Get(remark).values)
        cached.push_back(v.text);
    EXPECT_EQ(cached, std::vector<std::string>{"kept"});
    EXPECT_EQ(ReloadedRegistryLines(), inMemory);
    std::vector<std::string> reread;
    for (const MetadataValue& v : GetObjectAnnotations(2, experimentId, kEntityGel).Get(remark).values)
        reread.push_back(v.text);
    EXPECT_EQ(reread, cached);
}

// TEST_P merely defines the cases; they run once they are instantiated here with the database
// engines as parameters.
TQ_INSTANTIATE_ENGINES(MetadataModelTest);
