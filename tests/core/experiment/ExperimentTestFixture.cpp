/*
 * Sets up an images folder for experiment tests, makes experiments, groups and gels through the
 * program's own operations, and reads stored rows back as text. SetUp has to succeed first,
 * because the helpers work through the core, database and store of the journal fixture. The
 * creating helpers throw when they get null, since they return references.
 */
#include "tests/core/experiment/ExperimentTestFixture.h"

#include "core/gel/Gel.h"
#include "core/journal/ObjectInfoStore.h"
#include "core/operation/OperationManager.h"

void ExperimentFixture::SetUp()
{
    JournalFixture::SetUp();
    // A skip or fatal failure in the base set-up returns only from that function, so it must be
    // checked here before the scratch folder and database are used.
    if (IsSkipped() || HasFatalFailure())
        return;
    images_ = scratch_->Dir() / "images";
    std::filesystem::create_directories(images_);
    Db().SetDefaultImagesPath(images_.string());
    EXPECT_TRUE(Db().Commit());
}

Experiment& ExperimentFixture::Create(const std::string& name, int folderId)
{
    Experiment* experiment = core_.CreateExperiment(name, folderId, 0, false);
    EXPECT_NE(experiment, nullptr) << Db().ErrorDetails();
    if (experiment == nullptr)
        throw std::runtime_error("experiment not created");
    return *experiment;
}

GelGroup& ExperimentFixture::GroupWithGels(Experiment& experiment, int gels)
{
    GelGroup* group = experiment.CreateGroup();
    EXPECT_NE(group, nullptr);
    if (group == nullptr)
        throw std::runtime_error("group not created");
    for (int i = 0; i < gels; ++i)
        EXPECT_NE(group->AddGelForFile("/scans/gel" + std::to_string(i) + ".tif"), nullptr);
    // The scans do not exist: each gel was told "Cannot save gel" and keeps
    // its path. These tests are about rows, not images.
    core_.askCalls.clear();
    return *group;
}

std::vector<std::string> ExperimentFixture::Values(int experimentId, const std::string& objectType, int objectId,
                                                   const std::string& key)
{
    ObjectInfoQuery query;
    query.experiment = experimentId;
    query.objectType = objectType;
    query.objectId = objectId;
    query.infoType = key;
    std::vector<std::string> values;
    // Numbers are cast to whole ones, so a fraction is lost: 2.25 would read as "2".
    for (const ObjectInfoRow& row : Store().ReadObjectInfo(query))
        values.push_back(row.kind == ObjectInfoRow::Text ? row.text : std::to_string(static_cast<long long>(row.number)));
    return values;
}

std::vector<std::string> ExperimentFixture::OperationsOfType(const std::string& type)
{
    return Column("SELECT id FROM tqt_operations WHERE oper_type = ? ORDER BY id", {SqlParam::Text(type)});
}

void ExperimentFixture::StoreWorkMark(int experimentId, int operation)
{
    // The operation id doubles as the stored value. An insert that gives no positive id fails the
    // test with the database's own message.
    EXPECT_GT(Store().InsertObjectInfo(operation, 0, experimentId, "EXPERIMENT", 0, "TEST_WORK", operation, nullptr,
                                       true),
              0)
        << Db().ErrorDetails();
}
