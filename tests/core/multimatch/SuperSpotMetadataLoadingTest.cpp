// Loading superspots with their annotations on every engine: old-style texts
// move into the "Description" annotation once, and the superspots of an
// experiment built from others take over the annotations of the superspots
// they share spots with.

#include "core/experiment/Experiment.h"
#include "core/multimatch/MultiMatch.h"
#include "core/journal/ObjectInfoStore.h"
#include "core/multimatch/SuperSpot.h"
#include "core/multimatch/SuperSpotMetadataLoading.h"

#include "tests/core/multimatch/MultiMatchTestFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Two different ids, so that a test can tell a value stored or read under the description key from
// one under another key.
constexpr int32_t kDescriptionKey = 7;
constexpr int32_t kOtherKey = 8;

using AnnotationValues = std::vector<SuperSpotAnnotationValue>;

// The metadata layer as the loader sees it: annotations by (superspot, key)
// in memory, and what was asked of it.
class FakeMetadata : public SuperSpotMetadata, public SuperSpotMetadataServices {
public:
    std::optional<int32_t> FindDescriptionKey() override { return kDescriptionKey; }
    // A pair that was never stored or cached gives an empty list, not a failure.
    AnnotationValues ReadValues(int32_t superSpotId, int32_t keyId) override
    {
        const auto found = values.find({superSpotId, keyId});
        return found != values.end() ? found->second : AnnotationValues{};
    }
    bool IsPresent(int32_t superSpotId, int32_t keyId) override { return present.contains({superSpotId, keyId}); }
    // Marks the pair as present and counts the write, so a test can show by the counter that a
    // reload stored nothing more.
    bool Store(int, int32_t, int32_t superSpotId, int32_t keyId, const AnnotationValues& stored) override
    {
        values[{superSpotId, keyId}] = stored;
        present.insert({superSpotId, keyId});
        ++stores;
        return true;
    }
    // Changes the value only: the pair does not become present and the counter stays, so cached
    // values remain distinguishable from stored ones.
    void SetValues(int32_t superSpotId, int32_t keyId, const AnnotationValues& cached) override
    {
        values[{superSpotId, keyId}] = cached;
    }

    void UseCore(Core* core) override { this->core = core; }
    // Logs the call as "id:text|urlSuffix|comment" and then goes through Store, so a description
    // also becomes present and raises the counter. The value takes the comment before the URL
    // suffix, the other way round than the parameters.
    bool SetDescription(int32_t superSpotId, const std::string& text, const std::string& urlSuffix,
                        const std::string& comment) override
    {
        descriptions.push_back(std::to_string(superSpotId) + ":" + text + "|" + urlSuffix + "|" + comment);
        return Store(-1, 0, superSpotId, kDescriptionKey, {{text, comment, urlSuffix, 0}});
    }
    bool HasAnyAnnotation(int32_t superSpotId) override
    {
        // The pairs are (superspot, key), so the part bound as key here is the superspot id, and
        // the key id is ignored.
        for (const auto& [key, id] : present) {
            (void)id;
            if (key == superSpotId)
                return true;
        }
        return false;
    }
    std::vector<int32_t> SuperSpotKeys() override { return {kDescriptionKey, kOtherKey}; }

    std::map<std::pair<int32_t, int32_t>, AnnotationValues> values;
    std::set<std::pair<int32_t, int32_t>> present;
    std::vector<std::string> descriptions;
    int stores = 0;
    Core* core = nullptr;
};

// Gives each test two gels with three stored spots. The fake is not installed by SetUp, so a test
// can write its rows first or load without any metadata layer.
class SuperSpotMetadataLoadingTest : public MultiMatchStoreFixture {
protected:
    void SetUp() override
    {
        MultiMatchStoreFixture::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that call, so it has to be
        // checked before anything is stored.
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeExperiment(2, 3);
    }
    void TearDown() override
    {
        // The fake is a member and dies with the test, so the registered pointers must stop naming
        // it. If Install never ran, both saved pointers are still null.
        SetSuperSpotMetadata(savedMetadata_);
        SetSuperSpotMetadataServices(savedServices_);
        // Clears the flag even when a test stopped before a load did so, or it would change the
        // loads of the next test.
        ExperimentWindowOpening() = false;
        MultiMatchStoreFixture::TearDown();
    }

    // Call this at most once in a test: a second call would save the fake itself as the earlier
    // pointer, and TearDown would then put it back.
    void Install()
    {
        savedMetadata_ = SetSuperSpotMetadata(&fake_);
        savedServices_ = SetSuperSpotMetadataServices(&fake_);
    }

    // An old-style text of a superspot (no experiment).
    void WriteOldText(int32_t superSpotId, const std::string& key, const std::string& text)
    {
        const int operation = Begin("MODIFY_SPOT_ANNOT");
        Store().InsertObjectInfo(operation, 0, 0, "SUPER_SPOT", superSpotId, key, 0, &text, false);
        EXPECT_TRUE(Db().Commit());
    }
    // A metadata annotation row of a superspot under a key.
    void WriteAnnotationRow(int32_t superSpotId, int32_t keyId)
    {
        // Writes the database row alone. The fake does not read the database, so a test that needs
        // it to know the annotation must also call Store on it.
        const int operation = Begin("MD_ANNOT_MODIFY");
        const std::string empty;
        Store().InsertObjectInfo(operation, keyId, 0, "SUPERSPOT", superSpotId, "MD_VALUE_DEF", 0, &empty, false);
        EXPECT_TRUE(Db().Commit());
    }
    int CurrentOldTexts()
    {
        return Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'SUPER_SPOT' AND valid_to IS NULL");
    }

    FakeMetadata fake_;
    SuperSpotMetadata* savedMetadata_ = nullptr;
    SuperSpotMetadataServices* savedServices_ = nullptr;
};

TEST_P(SuperSpotMetadataLoadingTest, OldTextsBecomeOneDescriptionOnceAlsoAfterReopening)
{
    auto a = Made({{0, 1}, {1, 1}});
    auto b = Made({{0, 2}});
    StoreSet({a.get(), b.get()});
    WriteOldText(a->DatabaseId(), "NAME", "Actin");
    WriteOldText(a->DatabaseId(), "URL", "P60709");
    // The apostrophe and the double quotes must come through the database and the move unchanged.
    WriteOldText(a->DatabaseId(), "ANNOT", "it's \"beta\"");
    Install();

    MultiMatch& multiMatch = Reloaded();
    EXPECT_EQ(fake_.core, experiment_->GetOwnerCore());
    // Three rows end in a single call: NAME becomes the text, URL the suffix and ANNOT the
    // comment. Superspot b has no texts and gets no call.
    EXPECT_EQ(fake_.descriptions,
              std::vector<std::string>{std::to_string(a->DatabaseId()) + ":Actin|P60709|it's \"beta\""});
    EXPECT_EQ(CurrentOldTexts(), 0);
    // All three old rows are ended under one operation, not one operation for each row.
    EXPECT_EQ(OperationsOfType("SPT_ANNOT_UPDATE").size(), 1u);
    SuperSpot* loaded = multiMatch.FindSuperSpot(a->DatabaseId());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->AnnotationKeyId(), kDescriptionKey);
    EXPECT_EQ(loaded->Name(), "Actin");
    EXPECT_EQ(loaded->Url(), "P60709");
    EXPECT_EQ(loaded->Annotation(), "it's \"beta\"");
    EXPECT_EQ(multiMatch.FindSuperSpot(b->DatabaseId())->Name(), "");

    // Reopening finds no old text any more.
    Reloaded();
    // Both counts still stand at one, so the second load neither set a description nor began
    // another update operation.
    EXPECT_EQ(fake_.descriptions.size(), 1u);
    EXPECT_EQ(OperationsOfType("SPT_ANNOT_UPDATE").size(), 1u);
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(SuperSpotMetadataLoadingTest, WithoutTheMetadataLayerOldTextsStayStoredAndShown)
{
    auto a = Made({{0, 1}});
    StoreSet({a.get()});
    WriteOldText(a->DatabaseId(), "NAME", "Actin");
    MultiMatch& multiMatch = Reloaded();
    EXPECT_EQ(multiMatch.FindSuperSpot(a->DatabaseId())->Name(), "Actin");
    // Install was not called, so no description key is known and the superspot reports -1, while
    // its name still comes from the old row.
    EXPECT_EQ(multiMatch.FindSuperSpot(a->DatabaseId())->AnnotationKeyId(), -1);
    EXPECT_EQ(CurrentOldTexts(), 1);
    EXPECT_TRUE(OperationsOfType("SPT_ANNOT_UPDATE").empty());
}

TEST_P(SuperSpotMetadataLoadingTest, OwnTextsComeFromEitherObjectTypeAndTheDescriptionKeyAndNoOtherRow)
{
    auto a = Made({{0, 1}});
    auto b = Made({{0, 2}});
    StoreSet({a.get(), b.get()});
    const std::string aId = std::to_string(a->DatabaseId());
    struct Text {
        const char* name;
        int32_t parent;
        int experiment;  // 0: none; 1: this experiment
        const char* type;
        const SuperSpot* owner;
        const char* infoType;
        const char* value;
    };
    // The three rows of a must be read: either object type with parent 0 and no experiment, or the
    // description key as parent whatever the type. The rows of b must not: one names an
    // experiment, the other has both a foreign key and a foreign type.
    const Text texts[] = {
        {"old type", 0, 0, "SUPER_SPOT", a.get(), "NAME", "A"},
        {"new type", 0, 0, "SUPERSPOT", a.get(), "URL", "U"},
        {"below the description key, any type", kDescriptionKey, 0, "GEL", a.get(), "ANNOT", "K"},
        {"another experiment's row", 0, 1, "SUPER_SPOT", b.get(), "NAME", "not read"},
        {"another type", kOtherKey, 0, "GEL", b.get(), "URL", "not read"},
    };
    const int operation = Begin("MODIFY_SPOT_ANNOT");
    for (const Text& text : texts) {
        SCOPED_TRACE(text.name);
        const std::string value = text.value;
        Store().InsertObjectInfo(operation, text.parent, text.experiment != 0 ? experiment_->DatabaseId() : 0,
                                 text.type, text.owner->DatabaseId(), text.infoType, 0, &value, false);
    }
    EXPECT_TRUE(Db().Commit());
    Install();

    MultiMatch& multiMatch = Reloaded();
    // One entry proves two things: the three accepted rows were merged for a, and b was given no
    // description at all, not even an empty one.
    EXPECT_EQ(fake_.descriptions, std::vector<std::string>{aId + ":A|U|K"});
    EXPECT_EQ(multiMatch.FindSuperSpot(b->DatabaseId())->Name(), "");
    EXPECT_EQ(multiMatch.FindSuperSpot(b->DatabaseId())->Url(), "");
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(SuperSpotMetadataLoadingTest, AnExperimentWithoutASetMakesNoSuperSpot)
{
    Install();
    // The gels have stored spots here but no set was ever stored, so loading must end with a count
    // of zero and no error.
    EXPECT_EQ(Reloaded().GetSuperSpotCount(), 0);
    EXPECT_TRUE(fake_.descriptions.empty());
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(SuperSpotMetadataLoadingTest, AVirtualExperimentsSuperSpotTakesOverTheAnnotationsOfLinkedOnes)
{
    // Two earlier superspots (ended sets) share spot 1 of gel 0 with the
    // current one; each carries a value of the Description key.
    auto first = Made({{0, 1}});
    StoreSet({first.get()});
    auto second = Made({{0, 1}, {1, 1}});
    StoreSet({second.get()});
    auto current = Made({{0, 1}, {1, 2}});
    StoreSet({current.get()});
    // Each linked superspot gets an annotation row in the database and the matching value in the
    // fake, as neither is derived from the other.
    for (SuperSpot* linked : {first.get(), second.get()}) {
        WriteAnnotationRow(linked->DatabaseId(), kDescriptionKey);
        ASSERT_TRUE(fake_.Store(-1, 0, linked->DatabaseId(), kDescriptionKey,
                                {{"from " + std::to_string(linked->DatabaseId()), "", "", 0}}));
    }
    // Forgets the two Store calls made as preparation, so that the counter shows only what loading
    // writes.
    fake_.stores = 0;
    Install();
    experiment_->SetBuiltFromOthers(true);

    // While the window opens, only the superspot's own annotations count.
    ExperimentWindowOpening() = true;
    MultiMatch& multiMatch = Reloaded();
    // The test set the flag and does not clear it, so the load itself must have done that. This is
    // why the next reload may take over annotations.
    EXPECT_FALSE(ExperimentWindowOpening());
    EXPECT_FALSE(fake_.IsPresent(current->DatabaseId(), kDescriptionKey));

    Reloaded();
    const AnnotationValues taken = fake_.ReadValues(current->DatabaseId(), kDescriptionKey);
    ASSERT_EQ(taken.size(), 2u);
    // The values follow the age of their superspots, the one stored first coming first.
    EXPECT_EQ(taken[0].text, "from " + std::to_string(first->DatabaseId()));
    EXPECT_EQ(taken[1].text, "from " + std::to_string(second->DatabaseId()));
    EXPECT_FALSE(fake_.IsPresent(current->DatabaseId(), kOtherKey));
    // Both values were written by a single Store call for the one key; the other key had nothing
    // to take over and caused no write.
    EXPECT_EQ(fake_.stores, 1);
    // With two values under the key, the first one supplies the name. The reference comes from the
    // earlier reload and is still used after a later one.
    EXPECT_EQ(multiMatch.FindSuperSpot(current->DatabaseId())->Name(), taken[0].text);

    // Once it has its own, it keeps them.
    Reloaded();
    // The superspot now has a present annotation, so another load must not collect from the linked
    // ones again.
    EXPECT_EQ(fake_.stores, 1);
    EXPECT_TRUE(ui_.errors.empty());
}

// Tests written with TEST_P run only once they are instantiated with parameters, which here are
// the engines.
TQ_INSTANTIATE_ENGINES(SuperSpotMetadataLoadingTest);

}  // namespace
