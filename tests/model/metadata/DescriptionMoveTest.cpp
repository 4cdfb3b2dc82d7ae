// The free text of experiments, groups and gels and their "Description",
// on every engine with the metadata layer installed: an average gel keeps
// its text once, in its Description; an older text (ANNOT) moves there at
// the first open and never again; what a faulty move left in a database (a
// text both in ANNOT and in the Description, a Description value stored
// twice) shows once; and an open that finds nothing to move stores nothing.
#include "core/experiment/ExperimentSearch.h"
#include "core/gel/Gel.h"
#include "core/match/MatchAnalysis.h"
#include "core/operation/OperationManager.h"
#include "model/metadata/MetadataServices.h"

#include "tests/model/metadata/MetadataTestFixture.h"
// After the fixture, which brings the test macros the warp uses.
#include "tests/core/gel/ReferenceGelAnalysis.h"
#include "tests/core/gel/UnmovedWarp.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

class DescriptionMoveTest : public MetadataFixture {
protected:
    void SetUp() override
    {
        MetadataFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Average gels warp each gel onto the average's frame; the analysis
        // layer's warp is replaced by one that copies the pixels unmoved.
        matchanalysis::Services services;
        services.computeWarpForMatch = [](CoreServices*, PairMatch& match, Gel& warped) { WarpUnmoved(match, warped); };
        previousServices_ = matchanalysis::SetServices(std::move(services));
        analysis_.emplace();
    }
    void TearDown() override
    {
        if (previousServices_) {
            analysis_.reset();
            matchanalysis::SetServices(std::move(*previousServices_));
        }
        MetadataFixture::TearDown();
    }

    // The groups "control" and "treated" of two gels each, and their average
    // gels made by CREATE_AVERAGE_GELS.
    Experiment& WithAverageGels(const std::string& name)
    {
        Experiment& experiment = Create(name);
        experiment.SetAllOperationsAllowed(true);
        experiment.Settings().EnsureLoaded();
        experiment.Settings().Live().CreateAverageGelImages = true;
        for (const char* groupName : {"control", "treated"}) {
            GelGroup& group = GroupWithGels(experiment, 2);
            EXPECT_TRUE(group.SetName(groupName, true));
            for (int i = 0; i < group.GetCount(); ++i) {
                Image16& image = group.Item(i)->RawImage();
                EXPECT_TRUE(image.Create(30, 40, 40));
                image.Fill(static_cast<uint16_t>(100 + i));
            }
        }
        EXPECT_TRUE(OperationManager::CreateAverageGels(experiment));
        return experiment;
    }

    // The experiment opened as a later run of the program opens it: its
    // metadata read anew, every group and every gel's record loaded.
    Experiment& Reopen(Experiment& experiment, bool readOnly = false)
    {
        const int id = experiment.DatabaseId();
        core_.Experiments().Remove(&experiment, true);
        ClearMetadataCaches();
        return Open(id, readOnly);
    }
    // Opened again in the same run (metadata as this run read it).
    Experiment& Open(int id, bool readOnly)
    {
        Experiment* opened = core_.OpenExperiment(id);
        if (opened == nullptr)
            throw std::runtime_error("experiment not opened");
        opened->SetReadOnly(readOnly);
        EXPECT_TRUE(opened->EnsureGroupsLoaded());
        for (int g = 0; g < opened->GetCount(); ++g)
            for (int i = 0; i < opened->Item(g)->GetCount(); ++i)
                opened->Item(g)->Item(i)->Info().EnsureLoaded();
        return *opened;
    }

    int JournalRows() { return Count("SELECT COUNT(*) FROM tqt_operations"); }

    // The entity's "Description" key id; 0 when there is none.
    static int DescriptionKey(int entity)
    {
        MetadataRegistry& registry = GetMetadataRegistry();
        const auto it = registry.FindKey("Description", entity);
        return registry.LastFindSucceeded() ? it->first : 0;
    }
    // The object's Description as it shows, "text|comment|url suffix" a
    // value; `fresh` reads it from the database first.
    static Strings Description(int objectId, int experimentId, int entity, bool fresh = true)
    {
        if (fresh)
            ForgetObjectAnnotations(objectId, experimentId, entity);
        return TextsOf(GetObjectAnnotations(objectId, experimentId, entity).Get(DescriptionKey(entity)));
    }
    // The object's current Description values in the database.
    int StoredDescriptionValues(int objectId, int experimentId, int entity)
    {
        return Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = ? AND object_id = ? AND exper_id = ? "
                     "AND info_type = 'MD_VALUE_DEF' AND object_info_id = ? AND valid_to IS NULL",
                     {SqlParam::Text(MetadataEntityObjectType(entity)), SqlParam::Int(objectId),
                      SqlParam::Int(experimentId), SqlParam::Int(DescriptionKey(entity))});
    }
    // Stores the values as the object's Description, replacing what it has.
    static void StoreDescription(int objectId, int experimentId, int entity, const MetadataValueList& values)
    {
        ObjectAnnotations& annotations = GetObjectAnnotations(objectId, experimentId, entity);
        const int key = DescriptionKey(entity);
        annotations.Get(key);
        if (annotations.Table().FindRow(key) == nullptr)
            annotations.Table().Set(key, MetadataAnnotation{});
        EXPECT_TRUE(annotations.Store(key, values, true, nullptr, -1));
    }
    // Writes ANNOT of an object as an older version of the program left it.
    void StoreOldText(int experimentId, const std::string& objectType, int objectId, const std::string& text)
    {
        const int op = Begin("OLD_VERSION", experimentId);
        ASSERT_TRUE(Store().InvalidateObjectInfo(op, 0, experimentId, objectType, objectId, std::string("ANNOT"), -1, 0));
        Store().InsertObjectInfo(op, 0, experimentId, objectType, objectId, "ANNOT", 0, &text, false);
        ASSERT_TRUE(Db().Commit());
    }

    static std::string AverageText(const std::string& group, const std::string& experiment)
    {
        return "Pixel-mean based average gel for group '" + group + "' in experiment '" + experiment +
               "'.\n Average spot percentage is 50%.";
    }

private:
    std::optional<matchanalysis::Services> previousServices_;
    std::optional<ReferenceGelAnalysis> analysis_;
};

// Regression: after Create average gel images, every open journaled
// MD_ANNOT_MODIFY and GEL_ANNOT_UPDATE and stored each average gel's text
// once more in its Description, which a search then found twice.
TEST_P(DescriptionMoveTest, OpensAfterAverageGelsStoreNothingAndEachAverageGelShowsItsTextOnce)
{
    Experiment& made = WithAverageGels("averaged");
    const int id = made.DatabaseId();
    struct Average {
        int gel;
        std::string value;  // its Description as shown
    };
    std::vector<Average> averages;
    for (int g = 0; g < made.GetCount(); ++g) {
        Gel& gel = *made.Item(g)->Item(0);
        ASSERT_TRUE(gel.IsAverageGel());
        averages.push_back({gel.DatabaseId(), gel.GetName() + "|" + AverageText(made.Item(g)->Name(), "averaged") + "|"});
        EXPECT_EQ(gel.Info().Annotation(), "") << "the text is kept twice";
    }
    for (const Average& average : averages) {
        EXPECT_EQ(Values(id, "GEL", average.gel, "ANNOT"), Strings{""}) << "a text left for a load to move";
        EXPECT_EQ(Description(average.gel, id, kEntityGel), Strings{average.value});
    }

    const int journal = JournalRows();
    const std::vector<std::string> rows = CurrentRowsOf(id);
    Experiment* experiment = &made;
    for (const char* open : {"first open", "second open"}) {
        SCOPED_TRACE(open);
        experiment = &Reopen(*experiment);
        EXPECT_EQ(JournalRows(), journal);
        EXPECT_EQ(CurrentRowsOf(id), rows);
        for (int g = 0; g < experiment->GetCount(); ++g)
            EXPECT_EQ(experiment->Item(g)->Item(0)->Info().Annotation(), "");
        for (const Average& average : averages) {
            EXPECT_EQ(Description(average.gel, id, kEntityGel, false), Strings{average.value});
            EXPECT_EQ(StoredDescriptionValues(average.gel, id, kEntityGel), 1);
        }
    }

    // A word of the texts is found once in each average gel's Description.
    const std::string word = "based";
    const ExperimentSearchResult found = ExperimentSearch(Db()).Search(&word, 0, false, &GetMetadataKeyIndex());
    ASSERT_EQ(found.ids, std::vector<int>{id});
    const SearchHit& hit = found.hits.at(id);
    EXPECT_EQ(hit.hitCount, 2);
    EXPECT_EQ(hit.textsByCategory.size(), 1u);
    EXPECT_EQ(hit.textsByCategory.count("Gel-Key: Description"), 1u);
    EXPECT_EQ(JournalRows(), journal);
    EXPECT_TRUE(ui_.errors.empty());
}

// The older texts of a gel, a group and an experiment: the first open shows
// each as the object's Description, stored once under its change with ANNOT
// emptied; the next open finds nothing to move and stores nothing.
TEST_P(DescriptionMoveTest, AnOlderTextMovesToTheDescriptionAtTheFirstOpenAndNeverAgain)
{
    Experiment& experiment = Create("older");
    GelGroup& group = GroupWithGels(experiment, 1);
    const int id = experiment.DatabaseId();
    const int gelId = group.Item(0)->DatabaseId();
    const int groupId = group.Id();
    struct Row {
        const char* name;
        const char* objectType;  // of the ANNOT row
        int rowObject;           // its object id
        int entity;
        int annotated;           // the object id of its Description
        const char* change;
    };
    const Row rows[] = {
        {"gel", "GEL", gelId, kEntityGel, gelId, "GEL_ANNOT_UPDATE"},
        {"group", "GEL_GROUP", groupId, kEntityGroup, groupId, "GRP_ANNOT_UPDATE"},
        {"experiment", "EXPERIMENT", 0, kEntityExperiment, id, "EXP_ANNOT_UPDATE"},
    };
    for (const Row& row : rows)
        StoreOldText(id, row.objectType, row.rowObject, std::string("notes of the ") + row.name);

    Experiment* opened = &Reopen(experiment);
    EXPECT_EQ(opened->Attributes().Annotation(), "");
    EXPECT_EQ(opened->Item(0)->Annotation(), "");
    EXPECT_EQ(opened->Item(0)->Item(0)->Info().Annotation(), "");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Values(id, row.objectType, row.rowObject, "ANNOT"), Strings{""});
        const Strings shown = Description(row.annotated, id, row.entity);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find(std::string("|notes of the ") + row.name + "|"), std::string::npos) << shown[0];
        EXPECT_EQ(OperationsOfType(row.change).size(), 1u);
    }

    const int journal = JournalRows();
    opened = &Reopen(*opened);
    EXPECT_EQ(JournalRows(), journal);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Description(row.annotated, id, row.entity).size(), 1u);
    }
    EXPECT_TRUE(ui_.errors.empty());
}

// A read-only open shows the older text as the Description and stores
// nothing; opened again in the same run it shows it once still. A later
// writable open moves it.
TEST_P(DescriptionMoveTest, AReadOnlyOpenShowsAnOlderTextOnceAndStoresNothing)
{
    Experiment& experiment = Create("read only");
    GelGroup& group = GroupWithGels(experiment, 1);
    const int id = experiment.DatabaseId();
    const int gelId = group.Item(0)->DatabaseId();
    StoreOldText(id, "GEL", gelId, "old gel text");
    StoreOldText(id, "GEL_GROUP", group.Id(), "old group text");
    // The database has its "Description" keys, as after any use of metadata.
    GetMetadataRegistry();
    const int journal = JournalRows();
    const int infoRows = Count("SELECT COUNT(*) FROM tqt_object_info");

    const int groupId = group.Id();
    Experiment* opened = &Reopen(experiment, true);
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open == 0 ? "first read-only open" : "again in the same run");
        if (open == 1) {
            // This session holds the experiment's lock, which a read-only
            // experiment would keep.
            opened->SetReadOnly(false);
            core_.Experiments().Remove(opened, true);
            opened = &Open(id, true);
        }
        EXPECT_EQ(opened->Item(0)->Item(0)->Info().Annotation(), "");
        EXPECT_EQ(Description(gelId, id, kEntityGel, false).size(), 1u);
        EXPECT_EQ(Description(groupId, id, kEntityGroup, false).size(), 1u);
        EXPECT_EQ(JournalRows(), journal);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info"), infoRows);
    }
    EXPECT_EQ(Values(id, "GEL", gelId, "ANNOT"), Strings{"old gel text"});

    opened->SetReadOnly(false);
    opened = &Reopen(*opened);
    EXPECT_EQ(Values(id, "GEL", gelId, "ANNOT"), Strings{""});
    EXPECT_EQ(StoredDescriptionValues(gelId, id, kEntityGel), 1);
    EXPECT_EQ(OperationsOfType("GEL_ANNOT_UPDATE").size(), 1u);
}

// What the faulty move left in a database: an average gel's text both in
// ANNOT and in its Description (as it was made), and Description values
// stored twice (after an open). Each shows once; the first needs its ANNOT
// emptied once, the second no row at all; an edit of the Description stores
// what shows.
TEST_P(DescriptionMoveTest, WhatTheFaultyMoveLeftShowsOnce)
{
    Experiment& experiment = Create("left over");
    GelGroup& group = GroupWithGels(experiment, 3);
    const int id = experiment.DatabaseId();
    const int both = group.Item(0)->DatabaseId();
    const int twice = group.Item(1)->DatabaseId();
    const int mixed = group.Item(2)->DatabaseId();
    const int groupId = group.Id();
    const MetadataValue text{"ctl(Average)", "Pixel-mean based average gel", "", false};
    const MetadataValue other{"ctl(Average)", "another note", "", false};
    StoreOldText(id, "GEL", both, text.comment);
    StoreDescription(both, id, kEntityGel, {text});
    StoreDescription(twice, id, kEntityGel, {text, text});
    StoreDescription(mixed, id, kEntityGel, {text, other, text, other});
    StoreDescription(id, id, kEntityExperiment, {text, text});
    StoreDescription(groupId, id, kEntityGroup, {text, text});
    // Another key keeps every value as stored.
    const int remark = StoredKey("Remark", kEntityGel, kValueTypeMultiLine).GetId();
    ObjectAnnotations& remarks = GetObjectAnnotations(twice, id, kEntityGel);
    remarks.Get(remark);
    ASSERT_TRUE(remarks.SetValues(remark, {MetadataValue{"same", "", "", false}, MetadataValue{"same", "", "", false}},
                                  false));
    const int journal = JournalRows();
    const std::string once = "ctl(Average)|Pixel-mean based average gel|";

    Experiment* opened = &Reopen(experiment);
    EXPECT_EQ(Values(id, "GEL", both, "ANNOT"), Strings{""});
    EXPECT_EQ(OperationsOfType("GEL_ANNOT_UPDATE").size(), 1u);
    EXPECT_EQ(OperationsOfType("MD_ANNOT_MODIFY").size(), 6u) << "the text was stored again";
    struct Row {
        const char* name;
        int object;
        int entity;
        Strings shown;
        int stored;
    };
    const Row rows[] = {
        {"text in ANNOT and Description", both, kEntityGel, {once}, 1},
        {"value stored twice", twice, kEntityGel, {once}, 2},
        {"two values twice each", mixed, kEntityGel, {once, "ctl(Average)|another note|"}, 4},
        {"experiment", id, kEntityExperiment, {once}, 2},
        {"group", groupId, kEntityGroup, {once}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Description(row.object, id, row.entity), row.shown);
        EXPECT_EQ(StoredDescriptionValues(row.object, id, row.entity), row.stored);
    }
    EXPECT_EQ(TextsOf(GetObjectAnnotations(twice, id, kEntityGel).Get(remark)), (Strings{"same||", "same||"}));
    const int moved = JournalRows();
    EXPECT_EQ(moved, journal + 1);
    opened = &Reopen(*opened);
    EXPECT_EQ(JournalRows(), moved);

    // The user's edit of the Description stores the values it shows.
    ObjectAnnotations& annotations = GetObjectAnnotations(twice, id, kEntityGel);
    const MetadataValueList shown = annotations.Get(DescriptionKey(kEntityGel)).values;
    ASSERT_TRUE(annotations.Store(DescriptionKey(kEntityGel), shown, true, nullptr, -1));
    EXPECT_EQ(StoredDescriptionValues(twice, id, kEntityGel), 1);
    EXPECT_EQ(Description(twice, id, kEntityGel), Strings{once});
    EXPECT_TRUE(ui_.errors.empty());
}

TQ_INSTANTIATE_ENGINES(DescriptionMoveTest);

}  // namespace
