// Keys and annotations of every annotated entity travel in an experiment
// package into a fresh database, and the XML export carries them.
#include "core/match/MatchAnalysis.h"
#include "core/operation/OperationManager.h"
#include "model/metadata/MetadataKeyText.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/MetadataServices.h"
#include "model/metadata/ObjectAnnotations.h"
#include "tests/core/exchange/PackageTestFixture.h"
#include "tests/core/gel/UnmovedWarp.h"

namespace {

using namespace packagetest;

// A suffix that shifted every later record while suffixes went unquoted.
const std::string kSuffix = "P1;x=\"2\"";

// Adds the metadata services to the package fixture and can replace the database under the running
// core, so that a package written from one database is imported into another. Tests that stay in
// one database leave fresh_ null.
class MetadataPackageTest : public PackageFixture {
protected:
    void SetUp() override
    {
        PackageFixture::SetUp();
        // Without this return the metadata services would be installed on a core that the base
        // SetUp did not finish preparing.
        if (IsSkipped() || HasFatalFailure())
            return;
        InstallMetadataServices();
        // Drops what an earlier test may have cached, so keys and annotations are read through the
        // core set next.
        ClearMetadataCaches();
        SetMetadataCore(&core_);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp skipped or failed, so these steps must also
        // work after an early return. The caches are emptied while the core is still set, and the
        // core is withdrawn before the base fixture tears down.
        ClearMetadataCaches();
        SetMetadataCore(nullptr);
        UninstallMetadataServices();
        // The fresh database goes before the core's connection does: no
        // open transaction may hold it.
        if (fresh_ && core_.Database() != nullptr && core_.Database()->IsOpen()) {
            EXPECT_TRUE(core_.Database()->Commit());
        }
        PackageFixture::TearDown();
    }

    // A key "Note <entity>" with a selected "*" option, and one value of it
    // on the object.
    void Annotate(int entity, int objectId, int experimentId)
    {
        // Makes names such as "Note 2" for entity 2, so a value that ends up on the wrong kind of
        // object shows in the compared text.
        MetadataKey key("Note " + std::to_string(entity), entity, kValueTypeMultiSelect);
        key.SetUrlPrefix("http://x/?id=");
        // The star, semicolon and quote have to come through the package's text form unchanged;
        // KeyTexts compares them before and after.
        key.DefaultValues() = {{"star*", "", "", true}, {"plain", "c;\"", "", false}};
        ASSERT_TRUE(key.Create());
        // File puts the key into the registry. The id is taken from the filed key, while the local
        // one ends with this function.
        const int keyId = GetMetadataRegistry().File(key).GetId();
        ObjectAnnotations& annotations = GetObjectAnnotations(objectId, experimentId, entity);
        annotations.Get(keyId);
        // The comment holds quotes, a semicolon and a CR LF, characters that also delimit fields
        // and records in the package text, so a missing escape would split this value.
        ASSERT_TRUE(annotations.SetValues(
            keyId, {MetadataValue{"value " + std::to_string(entity), "a \"c\"; d\r\ne", kSuffix, false}}, false));
    }

    // The object's annotations as "key=text|comment|suffix" lines.
    static Strings Lines(int objectId, int experimentId, int entity)
    {
        Strings lines;
        MetadataRegistry& registry = GetMetadataRegistry();
        ObjectAnnotations& annotations = GetObjectAnnotations(objectId, experimentId, entity);
        // Goes through the entity's keys from the registry; a key the object has no values for
        // adds no line. For the experiment's note the result is "Note 2=value 2|", then the
        // comment, "|" and the suffix.
        for (const auto& [keyId, key] : registry.KeysOfEntity(entity)) {
            for (const MetadataValue& v : annotations.Get(keyId).values)
                lines.push_back(key.GetName() + "=" + v.text + "|" + v.comment + "|" + v.urlSuffix);
        }
        return lines;
    }

    // Every key as its records, sorted (ids differ between databases).
    static Strings KeyTexts()
    {
        Strings texts;
        for (int e = 0; e < kMetadataEntityCount; ++e) {
            for (const auto& [id, key] : GetMetadataRegistry().KeysOfEntity(e)) {
                (void)id;
                std::string text;
                AppendKeyRecords(text, key, "\n");
                texts.push_back(text);
            }
        }
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    // Opens a new, empty database of the same engine on the core.
    void SwitchToFreshDatabase()
    {
        // Made from the same test parameter as the first database, so the export and the import
        // run on the same engine.
        fresh_ = std::make_unique<dbtest::ScratchDatabase>(GetParam());
        // For SQLite it is enough to point the configuration at the new file. The other engines
        // need the database created through DatabaseManager before it can be opened.
        if (IsSqlite()) {
            config_.WriteString("Access file path", fresh_->File().string());
        } else {
            config_.WriteString("DB Server", fresh_->ConnectionString());
            auto creator = DatabaseManager::Create();
            ASSERT_TRUE(creator->CreateNewDatabase(&core_, "", "", "", "", "", "", false, true, false, "", 0));
        }
        EXPECT_TRUE(core_.OpenDatabase(true));
        ASSERT_TRUE(core_.Database() != nullptr && core_.Database()->IsOpen());
        // The caches still hold keys and ids of the first database, which mean nothing in the new
        // one and would hide keys the import has to create.
        ClearMetadataCaches();
        core_.askCalls.clear();
        const fs::path images = fresh_->Dir() / "images";
        fs::create_directories(images);
        // Gives the new database an image folder inside its own scratch directory; the commit that
        // follows keeps the setting from staying in an open transaction.
        Db().SetDefaultImagesPath(images.string());
        EXPECT_TRUE(Db().Commit());
    }

    // Null until SwitchToFreshDatabase runs. As a member of the derived class it is destroyed
    // before core_ in the base, which is why TearDown commits first.
    std::unique_ptr<dbtest::ScratchDatabase> fresh_;
};

// Annotates one object of each of four entities, moves the experiment through a package and finds
// the objects again by position, since their ids may differ in the fresh database.
TEST_P(MetadataPackageTest, KeysAndAnnotationsOfAllFourEntitiesSurviveAPackageIntoAFreshDatabase)
{
    Experiment& source = BuildSource(true);
    GelGroup& group = *source.Item(0);
    Gel& gel = *group.Item(0);
    const std::vector<int32_t> superSpots = PackageRows(Db()).CurrentSuperSpotIds(source.DatabaseId());
    ASSERT_EQ(superSpots.size(), 2u);
    const int experimentId = source.DatabaseId();
    Annotate(kEntityExperiment, experimentId, experimentId);
    Annotate(kEntityGroup, group.Id(), experimentId);
    Annotate(kEntityGel, gel.DatabaseId(), experimentId);
    // Only the second superspot gets a note, so the import must keep their order: the first one is
    // expected without any lines at the end. Superspots take experiment id 0 because their rows
    // carry none.
    Annotate(kEntitySuperSpot, superSpots[1], 0);
    // Taken before the switch, which clears the registry and leaves the first database behind.
    const Strings keysBefore = KeyTexts();
    const Strings expected{"Note 2=value 2|a \"c\"; d\r\ne|" + kSuffix};

    fs::create_directories(out_ / "p");
    ASSERT_TRUE(ExpExchanger(core_).Export(source, (out_ / "p" / "source").string()))
        << (core_.askCalls.empty() ? "" : core_.askCalls.back().text) << (ui_.errors.empty() ? "" : ui_.errors.back().details);
    const fs::path package = out_ / "p" / "source" / "source.exp";

    SwitchToFreshDatabase();
    const int folder = FindOrCreateImportFolder(Db());
    ASSERT_TRUE(ImportExperimentPackage(core_, package.string(), "source", folder)) << Db().ErrorDetails();
    Experiment& imported = OpenImported("source", folder);
    const int newId = imported.DatabaseId();

    // Every key, "*" options included, is in the fresh registry.
    EXPECT_EQ(KeyTexts(), keysBefore);
    EXPECT_EQ(Lines(newId, newId, kEntityExperiment), expected);
    // The groups, and below them the gels, have to be loaded before GetCount and Item can be
    // relied on.
    imported.EnsureLoaded();
    ASSERT_GT(imported.GetCount(), 0);
    GelGroup& newGroup = *imported.Item(0);
    newGroup.EnsureLoaded();
    ASSERT_GT(newGroup.GetCount(), 0);
    EXPECT_EQ(Lines(newGroup.Id(), newId, kEntityGroup),
              Strings{"Note 3=value 3|a \"c\"; d\r\ne|" + kSuffix});
    EXPECT_EQ(Lines(newGroup.Item(0)->DatabaseId(), newId, kEntityGel),
              Strings{"Note 4=value 4|a \"c\"; d\r\ne|" + kSuffix});
    const std::vector<int32_t> newSuperSpots = PackageRows(Db()).CurrentSuperSpotIds(newId);
    // Guards the indexes 0 and 1 used below.
    ASSERT_EQ(newSuperSpots.size(), 2u);
    EXPECT_EQ(Lines(newSuperSpots[1], 0, kEntitySuperSpot), Strings{"Note 5=value 5|a \"c\"; d\r\ne|" + kSuffix});
    EXPECT_TRUE(Lines(newSuperSpots[0], 0, kEntitySuperSpot).empty());

    // The XML export carries them too.
    const fs::path xml = out_ / "imported.xml";
    ASSERT_TRUE(XmlExperimentExporter().Export(imported, xml.string()));
    const std::string document = ReadAll(xml);
    // The export writes a space as &#32; and a quote as &#34;, so "Note 2" is searched for as
    // Note&#32;2.
    for (const char* name : {"Note&#32;2", "Note&#32;3", "Note&#32;4", "Note&#32;5"})
        EXPECT_NE(document.find(std::string("<key name='") + name + "'"), std::string::npos) << name;
    EXPECT_NE(document.find("<suffix>P1;x=&#34;2&#34;</suffix>"), std::string::npos);
    EXPECT_TRUE(ui_.errors.empty());
}

// Reads the older form in which the last field has no quotes, and checks that the current form
// quotes all four fields.
TEST_P(MetadataPackageTest, OlderAnnotationTextsWithAnUnquotedSuffixStillRead)
{
    Experiment& source = Create("old");
    const int id = source.DatabaseId();
    MetadataKey key("Remark", kEntityExperiment, kValueTypeMultiLine);
    key.DefaultValues() = {{"", "", "", true}};
    ASSERT_TRUE(key.Create());
    GetMetadataRegistry().File(key);
    PackageMetadata* metadata = GetPackageMetadata();
    ASSERT_NE(metadata, nullptr);
    const int operation = Begin("IMPORT_EXPERIMENT", id);
    // The first record matches the key "Remark" although it is written with a small r, and its
    // bare P9 becomes the suffix. The second names a key the registry lacks and is passed over
    // without stopping the import.
    metadata->ImportObjectAnnotations(operation, "\"remark\";\"v\";\"c\";P9\n\"Unknown\";\"x\";\"\";\n", id, id,
                                      kEntityExperiment);
    EXPECT_EQ(Lines(id, id, kEntityExperiment), Strings{"Remark=v|c|P9"});
    // Cut short: nothing of that object is stored.
    metadata->ImportObjectAnnotations(operation, "\"Remark\";\"w\";\"c\";\"S\"\n\"Remark\";\"z\"", id, id,
                                      kEntityExperiment);
    // The record with "w" is complete, but it is dropped together with the cut one after it, and
    // the earlier "v" stays.
    EXPECT_EQ(Lines(id, id, kEntityExperiment), Strings{"Remark=v|c|P9"});
    EXPECT_EQ(metadata->ExportObjectAnnotations(id, id, kEntityExperiment), "\"Remark\";\"v\";\"c\";\"P9\"\n");
    // The annotation belongs to experiment id, so asking for the same object under another
    // experiment gives an empty text.
    EXPECT_EQ(metadata->ExportObjectAnnotations(id, id + 1000, kEntityExperiment), "");
}

// The three texts of an annotation are written as multi-line texts, their
// line breaks as <br/>, but the document type declared them text only:
// xmllint --valid refused the export of every experiment with an average
// gel ("No declaration for element br"), whose description has two lines.
TEST_P(MetadataPackageTest, TheXmlExportWithAverageGelsAndMultiLineAnnotationsIsValid)
{
    // The check needs an external validator, so a machine without it skips the test instead of
    // failing it.
    if (!fs::exists("/usr/bin/xmllint"))
        GTEST_SKIP() << "xmllint is not installed (tools/setup installs libxml2-utils)";
    // The analysis layer's warp: each gel's pixels unmoved on the average's frame.
    matchanalysis::Services services;
    services.computeWarpForMatch = [](CoreServices*, PairMatch& match, Gel& warped) { WarpUnmoved(match, warped); };
    // SetServices hands back the services that were installed, which are kept here to be put back
    // after the averaging.
    matchanalysis::Services previous = matchanalysis::SetServices(std::move(services));

    Experiment& source = BuildSource();
    source.SetAllOperationsAllowed(true);
    source.Settings().EnsureLoaded();
    source.Settings().Live().CreateAverageGelImages = true;
    const bool averaged = OperationManager::CreateAverageGels(source);
    matchanalysis::SetServices(std::move(previous));
    ASSERT_TRUE(averaged);
    GelGroup& group = *source.Item(0);
    // The average gel is placed first in its group, so Item(1), annotated further down, is one of
    // the ordinary gels.
    ASSERT_TRUE(group.Item(0)->IsAverageGel());
    const int experimentId = source.DatabaseId();
    // The average gel's text is its Description's comment.
    MetadataRegistry& registry = GetMetadataRegistry();
    const auto key = registry.FindKey("Description", kEntityGel);
    ASSERT_TRUE(registry.LastFindSucceeded());
    const MetadataValueList& values =
        GetObjectAnnotations(group.Item(0)->DatabaseId(), experimentId, kEntityGel).Get(key->first).values;
    ASSERT_EQ(values.size(), 1u);
    // Makes sure the description really has a line break; without one the export would hold no
    // <br/> from the average gel.
    ASSERT_NE(values[0].comment.find('\n'), std::string::npos) << "the average gel's description has two lines";
    Annotate(kEntityExperiment, experimentId, experimentId);
    Annotate(kEntityGel, group.Item(1)->DatabaseId(), experimentId);

    const fs::path xml = out_ / "averaged.xml";
    ASSERT_TRUE(ExportExperiment(core_, source, xml.string()));
    // The comment set by Annotate is expected with its CR LF turned into a single <br/>, and its
    // spaces and quotes as character references.
    const std::string document = ReadAll(xml);
    // The texts stay as they are written: their line breaks as <br/>.
    EXPECT_NE(document.find("<comment>a&#32;&#34;c&#34;;&#32;d<br/>e</comment>"), std::string::npos);
    EXPECT_NE(document.find("average&#32;gel&#32;for&#32;group"), std::string::npos);
    EXPECT_NE(document.find(".<br/>&#32;Average&#32;spot&#32;percentage"), std::string::npos)
        << document.substr(0, 6000);
    // --valid checks the document against its document type, --noout suppresses the printed tree,
    // and 2>&1 joins the messages to the normal output.
    const std::string command = "/usr/bin/xmllint --valid --noout '" + xml.string() + "' 2>&1";
    // Finding the texts above does not show that their elements are declared; the exit code 0
    // does. The start of the document is printed on failure to help find the cause.
    EXPECT_EQ(std::system(command.c_str()), 0) << document.substr(0, 6000);
}

// Runs the package tests with the engine as parameter, which the fixture passes on when it makes
// the fresh database.
TQ_INSTANTIATE_ENGINES(MetadataPackageTest);

}  // namespace
