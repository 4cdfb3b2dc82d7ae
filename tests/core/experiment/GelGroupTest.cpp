// Gel groups and their rows on both engines: ids, default names and colours,
// MFA triplets, moves, deletion, reloads that keep the group objects, the
// listings, and old annotations moving to the Description annotation.
#include "core/gel/DescriptionAnnotation.h"
#include "core/experiment/ExperimentStore.h"
#include "core/experiment/Folders.h"
#include "core/gel/Gel.h"
#include "core/experiment/GroupRows.h"
#include "core/operation/OperationManager.h"
#include "tests/core/experiment/ExperimentTestFixture.h"

namespace {

using Strings = std::vector<std::string>;

// Builds the number under which a colour is stored: red in the lowest byte, then green, then blue,
// on top of a fixed part. For (255, 200, 0) this is 33554432 + 0 + 51200 + 255 = 33605887. Because
// of the fixed part even black is not 0, which leaves 0 free to mean no colour.
std::string Packed(int r, int g, int b)
{
    return std::to_string(0x02000000 + b * 65536 + g * 256 + r);
}

// A metadata layer stand-in that keeps what it was given.
class RecordingSink : public DescriptionAnnotationSink {
public:
    bool MoveToDescription(int objectKind, int objectId, int experimentId, const std::string& objectName,
                           const std::string& text, bool readOnly) override
    {
        // The parts are joined in one string so that a test can compare a whole call at once. The
        // ending for read-only appears only when that flag is set, so an expected text without it
        // also checks the flag.
        moved.push_back(std::to_string(objectKind) + "/" + std::to_string(objectId) + "/" +
                        std::to_string(experimentId) + "/" + objectName + "/" + text + (readOnly ? "/ro" : ""));
        return true;
    }
    Strings moved;
};

class GelGroupTest : public ExperimentFixture {
protected:
    GroupRowStore Rows() { return GroupRowStore(Db()); }

    // Reads the group ids from the database in the order of their stored positions, so it shows
    // what was saved and not the order of the objects in memory. With ownOnly, groups borrowed
    // from another experiment are left out.
    std::vector<int> StoredGroups(int experimentId, bool ownOnly = false)
    {
        std::vector<int> ids;
        Rows().LoadGroups(experimentId, ids, nullptr, nullptr, ownOnly);
        return ids;
    }

    Strings GroupValues(Experiment& experiment, int group, const std::string& key)
    {
        return Values(experiment.DatabaseId(), "GEL_GROUP", group, key);
    }

    // Writes a GEL_GROUP value directly, as an older program left it.
    void StoreGroupValue(Experiment& experiment, int group, const std::string& key, const std::string* text,
                         int number)
    {
        const int op = Begin("TEST", experiment.DatabaseId());
        // The current value is ended first, under the same operation that inserts the new one.
        // Otherwise the key would have two current values.
        EXPECT_TRUE(Store().InvalidateObjectInfo(op, 0, experiment.DatabaseId(), std::string("GEL_GROUP"), group, key, -1, 0));
        Store().InsertObjectInfo(op, 0, experiment.DatabaseId(), "GEL_GROUP", group, key, number, text, true);
        EXPECT_TRUE(Db().Commit());
    }
};

TEST_P(GelGroupTest, NewGroupsAreNumberedFromOneAndStoreNamePositionAndColour)
{
    Experiment& experiment = Create("E");
    GelGroup* first = experiment.CreateGroup();
    GelGroup* second = experiment.CreateGroup();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->Id(), 1);
    EXPECT_EQ(second->Id(), 2);
    EXPECT_EQ(GroupValues(experiment, 2, "NAME"), Strings{"Group 2"});
    // At creation the position equals the id, but the two part ways once a group has been deleted.
    EXPECT_EQ(GroupValues(experiment, 2, "POSITION"), Strings{"2"});
    EXPECT_EQ(GroupValues(experiment, 1, "COLOR"), Strings{Packed(255, 200, 0)});
    EXPECT_EQ(GroupValues(experiment, 2, "COLOR"), Strings{Packed(0, 200, 0)});
    EXPECT_EQ(OperationsOfType("CREATE_GROUP").size(), 2u);
    EXPECT_EQ(Column("SELECT src_exper_id FROM tqt_groups WHERE exper_id = ?", {SqlParam::Int(experiment.DatabaseId())}),
              (Strings{"<null>", "<null>"}));

    // Removing the group with the largest id does not free its id.
    ASSERT_TRUE(OperationManager::DeleteGroup(*second));
    // DeleteGroup ends the stored rows and leaves the object in the experiment, so the object has
    // to be taken out separately.
    experiment.Remove(second, true);
    GelGroup* third = experiment.CreateGroup();
    ASSERT_NE(third, nullptr);
    // The id 2 stays used up, as the ended rows of the deleted group still carry it in the
    // history.
    EXPECT_EQ(third->Id(), 3);
    EXPECT_EQ(StoredGroups(experiment.DatabaseId()), (std::vector<int>{1, 3}));
    // The position counts the groups that are left: one remains, so the new group with id 3 goes
    // to place 2.
    EXPECT_EQ(GroupValues(experiment, 3, "POSITION"), Strings{"2"});
}

TEST_P(GelGroupTest, ThreeMfaTripletsAreNamedColouredAndPlacedInOrder)
{
    Experiment& experiment = Create("Mfa");
    // Nine groups are three triplets, each in the order IPS, A, B. Ids run from 1 without gaps,
    // which is why the loop can use i + 1 both as id and as position.
    ASSERT_TRUE(OperationManager::CreateMfaGroups(experiment, 9));
    const struct Row {
        const char* name;
        std::string colour;
    } rows[] = {
        {"Group 1 IPS", Packed(160, 0, 0)}, {"Group 1 A", Packed(0, 180, 0)}, {"Group 1 B", Packed(2, 1, 126)},
        {"Group 2 IPS", Packed(160, 0, 0)}, {"Group 2 A", Packed(0, 180, 0)}, {"Group 2 B", Packed(2, 1, 126)},
        {"Group 3 IPS", Packed(160, 0, 0)}, {"Group 3 A", Packed(0, 180, 0)}, {"Group 3 B", Packed(2, 1, 126)},
    };
    ASSERT_EQ(experiment.GetCount(), 9);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(experiment.Item(i)->Name(), rows[i].name);
        EXPECT_EQ(GroupValues(experiment, i + 1, "NAME"), Strings{rows[i].name});
        EXPECT_EQ(GroupValues(experiment, i + 1, "COLOR"), Strings{rows[i].colour});
        EXPECT_EQ(GroupValues(experiment, i + 1, "POSITION"), Strings{std::to_string(i + 1)});
    }
    EXPECT_TRUE(experiment.IsMfaMode());
    EXPECT_EQ(Values(experiment.DatabaseId(), "EXPERIMENT", 0, "MFA_MODE"), Strings{""});
    const Strings ops = OperationsOfType("CREATE_MFA_GROUP");
    ASSERT_EQ(ops.size(), 1u);
    // All nine rows start at the same operation, so the triplets stand or fall as one step of the
    // history.
    EXPECT_EQ(Column("SELECT DISTINCT valid_from FROM tqt_groups WHERE exper_id = ?",
                     {SqlParam::Int(experiment.DatabaseId())}),
              ops);

    // Reopened, the stored names and the MFA step list come back.
    const int id = experiment.DatabaseId();
    core_.Experiments().Remove(&experiment, true);
    Experiment* reopened = core_.OpenExperiment(id);
    ASSERT_NE(reopened, nullptr);
    ASSERT_TRUE(reopened->EnsureGroupsLoaded());
    ASSERT_EQ(reopened->GetCount(), 9);
    // Index 4 lies in the second triplet (4 / 3 = 1, counted from zero) at its second place (4 % 3
    // = 1), hence "Group 2 A".
    EXPECT_EQ(reopened->Item(4)->Name(), "Group 2 A");
    EXPECT_EQ(reopened->Item(4)->Colour(), (RgbColour{0, 180, 0}));
    EXPECT_TRUE(reopened->IsMfaMode());
    // Step 106 is in the list of MFA experiments alone, so finding it shows that the mode was
    // restored before or along with the workflow.
    EXPECT_NE(reopened->GetWorkflow().IndexOfStep(106), -1);
}

TEST_P(GelGroupTest, MovingAGroupTakesTheTargetsPlaceAndStoresEveryPosition)
{
    Experiment& experiment = Create("E");
    for (int i = 0; i < 3; ++i)
        experiment.CreateGroup();
    GelGroup* a = experiment.Item(0);
    GelGroup* b = experiment.Item(1);
    GelGroup* c = experiment.Item(2);
    // The group takes the index its target had before the move. Moving 1 onto 3 turns 1, 2, 3 into
    // 2, 3, 1: the groups in between close up.
    ASSERT_TRUE(OperationManager::MoveGroup(*a, c));
    EXPECT_EQ(experiment.Item(2), a);
    EXPECT_EQ(StoredGroups(experiment.DatabaseId()), (std::vector<int>{2, 3, 1}));
    // Group 2 now stands first, so moving 1 onto it puts 1 back at the front and restores the
    // order 1, 2, 3.
    ASSERT_TRUE(OperationManager::MoveGroup(*a, b));
    EXPECT_EQ(experiment.Item(0), a);
    EXPECT_EQ(StoredGroups(experiment.DatabaseId()), (std::vector<int>{1, 2, 3}));
    // Group 1 has a single current position after two moves, so each move ended the value before
    // it.
    EXPECT_EQ(GroupValues(experiment, 1, "POSITION"), Strings{"1"});
    EXPECT_EQ(OperationsOfType("MOVE_GROUP").size(), 2u);
}

TEST_P(GelGroupTest, AReloadReordersTheGroupObjectsAndDropsRemovedOnes)
{
    Experiment& experiment = Create("E");
    for (int i = 0; i < 3; ++i)
        experiment.CreateGroup();
    GelGroup* g1 = experiment.Item(0);
    GelGroup* g3 = experiment.Item(2);
    // Another session reorders and removes: 3 first, 2 gone.
    StoreGroupValue(experiment, 3, "POSITION", nullptr, 1);
    StoreGroupValue(experiment, 1, "POSITION", nullptr, 2);
    // The deletion goes through the store and not through OperationManager, so the objects in
    // memory know nothing of it until they are unloaded.
    ExperimentStore(Db()).DeleteGelGroup(Begin("TEST", experiment.DatabaseId()), experiment.DatabaseId(), 2);
    experiment.Unload();
    ASSERT_EQ(experiment.GetCount(), 2);
    // The same pointers as before: the reload matches rows to the existing group objects and
    // reorders them. Code that holds a pointer to a group that is still stored can go on using it.
    EXPECT_EQ(experiment.Item(0), g3);
    EXPECT_EQ(experiment.Item(1), g1);
    EXPECT_EQ(g1->Name(), "Group 1");
}

TEST_P(GelGroupTest, DeletingAGroupEndsItsInfoAndItsGels)
{
    Experiment& experiment = Create("E");
    GelGroup& keep = GroupWithGels(experiment, 1);
    GelGroup& doomed = GroupWithGels(experiment, 2);
    std::vector<int> gels;
    Rows().ListGelsOfGroup(experiment.DatabaseId(), doomed.Id(), gels);
    // Gel ids run through the whole experiment and do not start again in each group. The first
    // group took gel 1, so this one has 2 and 3.
    ASSERT_EQ(gels, (std::vector<int>{2, 3}));
    ASSERT_TRUE(OperationManager::DeleteGroup(doomed));
    // The object stays until the caller removes it.
    EXPECT_EQ(experiment.GetCount(), 2);
    EXPECT_EQ(StoredGroups(experiment.DatabaseId()), std::vector<int>{keep.Id()});
    gels.clear();
    Rows().ListGelsOfGroup(experiment.DatabaseId(), -1, gels);
    // Group -1 asks for the gels of all groups, so this shows that just the gel of the remaining
    // group is left.
    EXPECT_EQ(gels, std::vector<int>{1});
    EXPECT_TRUE(GroupValues(experiment, doomed.Id(), "NAME").empty());
    // Gel 2 was in the deleted group, and its own values ended along with those of the group.
    EXPECT_TRUE(Values(experiment.DatabaseId(), "GEL", 2, "FILEPATH").empty());
    EXPECT_EQ(OperationsOfType("DELETE_GROUP").size(), 1u);
}

TEST_P(GelGroupTest, GelsAreListedByPositionAndFoundThroughTheLookUps)
{
    Experiment& experiment = Create("E");
    GelGroup& first = GroupWithGels(experiment, 2);
    GelGroup& second = GroupWithGels(experiment, 1);
    EXPECT_EQ(first.Item(1)->DatabaseId(), 2);
    EXPECT_EQ(second.Item(0)->DatabaseId(), 3);
    // A gel's membership is a value of the gel and holds the group id. Its position counts within
    // that group.
    EXPECT_EQ(Values(experiment.DatabaseId(), "GEL", 3, "GROUP_ID"), Strings{"2"});
    EXPECT_EQ(Values(experiment.DatabaseId(), "GEL", 2, "POSITION"), Strings{"2"});
    EXPECT_EQ(Values(experiment.DatabaseId(), "GEL", 1, "FILEPATH"), Strings{"/scans/gel0.tif"});

    // A group of -1 means every group, while 0 is taken as a group id that matches nothing. Gels 1
    // and 3 both have position 1 and gel 2 has position 2, which gives the order 1, 3, 2.
    std::vector<int> all, none;
    Rows().ListGelsOfGroup(experiment.DatabaseId(), -1, all);
    Rows().ListGelsOfGroup(experiment.DatabaseId(), 0, none);
    // Positions first, ids second: gel 3 stands first in its group.
    EXPECT_EQ(all, (std::vector<int>{1, 3, 2}));
    EXPECT_TRUE(none.empty());

    EXPECT_EQ(experiment.GetGelCount(), 3);
    EXPECT_EQ(experiment.FindGel(2, 3), second.Item(0));
    // A gel that was not borrowed has its own experiment and its own id as source, so it can be
    // found this way too.
    EXPECT_EQ(experiment.FindGelBySource(experiment.DatabaseId(), 2), first.Item(1));
    // Gel 3 exists but belongs to group 2. Both ids must fit, or the answer is null.
    EXPECT_EQ(experiment.FindGel(1, 3), nullptr);
    EXPECT_EQ(first.FindGel(2), first.Item(1));

    // A reopened experiment finds the same gels in the same groups.
    const int id = experiment.DatabaseId();
    core_.Experiments().Remove(&experiment, true);
    Experiment* reopened = core_.OpenExperiment(id);
    ASSERT_TRUE(reopened->EnsureGroupsLoaded());
    ASSERT_EQ(reopened->Item(0)->GetCount(), 2);
    EXPECT_EQ(reopened->FindGel(2, 3)->Group(), reopened->Item(1));
}

TEST_P(GelGroupTest, TheListingsOfAFolderAndTheGroupHeader)
{
    const int folder = FolderStore(Db()).CreateFolder("F", 0);
    Experiment& inFolder = Create("In", folder);
    Experiment& atTop = Create("Top");
    inFolder.CreateGroup();
    inFolder.CreateGroup();
    atTop.CreateGroup();
    // A borrowed group is not an own group.
    ASSERT_TRUE(OperationManager::CreateGroup(atTop, inFolder.DatabaseId(), 1, false));

    std::vector<int> experiments, groups;
    Rows().ListGroupsInFolder(folder, experiments, groups);
    // The two lists run in parallel with one entry for each group, so an experiment with two
    // groups appears twice.
    EXPECT_EQ(experiments, (std::vector<int>{inFolder.DatabaseId(), inFolder.DatabaseId()}));
    EXPECT_EQ(groups, (std::vector<int>{1, 2}));
    experiments.clear();
    groups.clear();
    Rows().ListGroupsInFolder(-1, experiments, groups);
    // Two groups in the folder and one at the top make three. The borrowed group is the fourth
    // stored row and is not counted.
    EXPECT_EQ(groups.size(), 3u);
    EXPECT_EQ(StoredGroups(atTop.DatabaseId(), true), std::vector<int>{1});
    std::vector<int> ids, sourceExperiments, sourceGroups;
    Rows().LoadGroups(atTop.DatabaseId(), ids, &sourceExperiments, &sourceGroups, false);
    // The own group has no source stored and is read as 0 and 0. The borrowed one keeps the
    // experiment and group it came from.
    EXPECT_EQ(sourceExperiments, (std::vector<int>{0, inFolder.DatabaseId()}));
    EXPECT_EQ(sourceGroups, (std::vector<int>{0, 1}));

    Strings header;
    // The order is user, creation date, experiment name, group name. These places hold only when
    // all four texts are there, so the count is checked before the indexes are used.
    ASSERT_EQ(Rows().LoadGroupHeader(inFolder.DatabaseId(), 2, header), 4);
    EXPECT_EQ(header[0], Column("SELECT user_name FROM tqt_operations WHERE oper_type = 'CREATE_GROUP'")[0]);
    EXPECT_EQ(header[1].size(), 10u);
    EXPECT_EQ(header[2], "In");
    EXPECT_EQ(header[3], "Group 2");
    header.clear();
    // No such group row: the names that exist all the same.
    EXPECT_EQ(Rows().LoadGroupHeader(inFolder.DatabaseId(), 9, header), 1);
    EXPECT_EQ(header, Strings{"In"});
}

TEST_P(GelGroupTest, TheMetadataListingsReadKeysAndTheirValues)
{
    const int op = Begin("TEST");
    // The number returned for the key is what its values name as their parent, and it is also what
    // the key listing gives back, not the object id 5. The 3 is the value by which keys are
    // searched.
    const int key = Store().InsertObjectInfo(op, 0, 0, "MD_KEY", 5, "MDK_ENTITY", 3, nullptr, true);
    const std::string value = "v";
    // Value 12 is stored before 11 on purpose, so that the ascending order below must come from
    // the listing and not from the order of insertion.
    Store().InsertObjectInfo(op, key, 0, "MD_VALUE", 12, "MDV_NAME", 0, &value, false);
    Store().InsertObjectInfo(op, key, 0, "MD_VALUE", 11, "MDV_NAME", 0, &value, false);
    EXPECT_TRUE(Db().Commit());
    std::vector<int> keys, values;
    Rows().ListMetadataKeys(3, keys);
    Rows().ListKeyValueIds(key, values);
    EXPECT_EQ(keys, std::vector<int>{key});
    EXPECT_EQ(values, (std::vector<int>{11, 12}));
    keys.clear();
    Rows().ListMetadataKeys(4, keys);
    EXPECT_TRUE(keys.empty());
}

TEST_P(GelGroupTest, StoredColoursAndNamesComeBackAndZeroIsNoColour)
{
    Experiment& experiment = Create("E");
    GelGroup* group = experiment.CreateGroup();
    group->SetColour(RgbColour{0, 180, 0});
    // SetColour changes the object alone. The bit tells the save to write just the colour.
    ASSERT_TRUE(group->SaveAttributes(Begin("TEST", experiment.DatabaseId()), GelGroup::kColourBit));
    // With true the new name is stored at once under its own operation, so no save follows.
    ASSERT_TRUE(group->SetName("Control – ä", true));
    EXPECT_EQ(GroupValues(experiment, 1, "COLOR"), Strings{std::to_string(0x02000000 + 180 * 256)});
    EXPECT_EQ(OperationsOfType("MODIFY_GROUP_NAME").size(), 1u);

    group->Unload();
    // The colour is cleared in memory after unloading, so the one seen after the load must come
    // from the stored row.
    group->SetColour(std::nullopt);
    group->EnsureLoaded();
    EXPECT_EQ(group->Name(), "Control – ä");
    EXPECT_EQ(group->Colour(), (RgbColour{0, 180, 0}));

    // A stored 0 is a row that is present but means no colour. It must not come back as black.
    StoreGroupValue(experiment, 1, "COLOR", nullptr, 0);
    group->Unload();
    group->SetColour(std::nullopt);
    group->EnsureLoaded();
    EXPECT_FALSE(group->Colour().has_value());
}

TEST_P(GelGroupTest, AnOldAnnotationMovesToTheDescriptionOnce)
{
    Experiment& experiment = Create("E");
    experiment.CreateGroup();
    const std::string old = "old note";
    StoreGroupValue(experiment, 1, "ANNOT", &old, 0);
    const int id = experiment.DatabaseId();
    // The old text was written to the rows behind the object's back, so the experiment is closed
    // and each case below starts from a new load.
    core_.Experiments().Remove(&experiment, true);

    // Without a metadata layer the text stays where it is.
    Experiment* plain = core_.OpenExperiment(id);
    ASSERT_TRUE(plain->EnsureGroupsLoaded());
    EXPECT_EQ(plain->Item(0)->Annotation(), "old note");
    EXPECT_EQ(Values(id, "GEL_GROUP", 1, "ANNOT"), Strings{"old note"});
    core_.Experiments().Remove(plain, true);

    RecordingSink sink;
    // Installed before the groups are loaded, as loading them is what hands the text over.
    DescriptionAnnotationSink* previous = SetDescriptionAnnotationSink(&sink);
    Experiment* reopened = core_.OpenExperiment(id);
    ASSERT_TRUE(reopened->EnsureGroupsLoaded());
    EXPECT_EQ(reopened->Item(0)->Annotation(), "");
    // In order: kind 3 for a group, the group id, the experiment id, the group name and the text.
    EXPECT_EQ(sink.moved, Strings{"3/1/" + std::to_string(id) + "/Group 1/old note"});
    EXPECT_EQ(Values(id, "GEL_GROUP", 1, "ANNOT"), Strings{""});
    EXPECT_EQ(OperationsOfType("GRP_ANNOT_UPDATE").size(), 1u);
    // The second load finds the emptied annotation and has nothing to hand over, so the sink still
    // holds one entry.
    reopened->Item(0)->Unload();
    reopened->Item(0)->EnsureLoaded();
    EXPECT_EQ(sink.moved.size(), 1u);
    // The sink lives on the stack of this test. Left installed, it would be called by later tests
    // after it is gone.
    SetDescriptionAnnotationSink(previous);
}

TQ_INSTANTIATE_ENGINES(GelGroupTest);

}  // namespace
