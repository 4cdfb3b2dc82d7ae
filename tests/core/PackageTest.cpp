// Experiment packages on every engine: export, import into "Imported
// Experiments", damaged and hostile packages, a cancelled export, and the
// set masks of older spot records.

#include "core/DetailedSpot.h"
#include "core/Experiment.h"
#include "core/ExperimentPackage.h"
#include "core/ExperimentStore.h"
#include "core/Gel.h"
#include "core/GelGroup.h"
#include "core/GelImageFile.h"
#include "core/GelLists.h"
#include "core/GroupColour.h"
#include "core/LittleEndian.h"
#include "core/MatchRows.h"
#include "core/OperationJournal.h"
#include "core/PackageMetadata.h"
#include "core/PackageRows.h"
#include "core/SpotRowStore.h"
#include "core/SuperSpot.h"
#include "core/SuperSpotRowStore.h"
#include "core/TransformMesh.h"
#include "core/XmlExperimentExport.h"

#include "tests/core/ExperimentTestFixture.h"
#include "tests/core/ImageFileWriters.h"
#include "tests/core/ReferenceGelAnalysis.h"
#include "tests/support/RecordingProgressScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// Binary mode keeps line ends and zero bytes as they are. A file that cannot be opened yields an
// empty string and no error.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary and closes at the end of the statement, so the bytes are in the file
// before an import reads it.
void WriteAll(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Builds package bytes record by record.
class PackageBytes {
public:
    // The ten bytes of the magic come first, without a tag or a length, so the first record starts
    // at offset 10.
    PackageBytes() : bytes_("EXPERIMENT") {}
    // The payload is four bytes, low byte first. Int('!', 2) therefore adds nine bytes: the tag,
    // the length 4 as four bytes, and the value 2 as four bytes.
    PackageBytes& Int(char tag, int32_t v)
    {
        uint8_t b[4];
        StoreU32le(static_cast<uint32_t>(v), b);
        return Raw(tag, std::string(reinterpret_cast<char*>(b), 4));
    }
    PackageBytes& Text(char tag, const std::string& text) { return Raw(tag, text); }
    // Each record is a tag byte, a four-byte little-endian payload length and the payload. The
    // start is noted before the tag is appended, so RecordStarts points at the tags and the length
    // sits one byte further on. An empty payload is allowed and leaves a record of five bytes.
    PackageBytes& Raw(char tag, const std::string& payload)
    {
        uint8_t b[4];
        StoreU32le(static_cast<uint32_t>(payload.size()), b);
        starts_.push_back(bytes_.size());
        bytes_ += tag;
        bytes_.append(reinterpret_cast<char*>(b), 4);
        bytes_ += payload;
        return *this;
    }
    // Fields go out in a fixed order without names, so adding, dropping or reordering one shifts
    // all that follow. A version-8 payload is 87 bytes and a version-7 one is 91, because of the
    // mask at its end. The outline of the given spot is not written: the point count is 0 whatever
    // the spot holds.
    PackageBytes& Spot(const DetailedSpot& spot, uint32_t setMask = 0)
    {
        // A version-7 record carries the set mask of older packages.
        std::string p;
        auto u32 = [&](uint32_t v) {
            uint8_t b[4];
            StoreU32le(v, b);
            p.append(reinterpret_cast<char*>(b), 4);
        };
        auto u16 = [&](uint16_t v) {
            p += static_cast<char>(v & 0xFF);
            p += static_cast<char>(v >> 8);
        };
        // The mask alone decides the version, so a version-7 record with an empty mask cannot be
        // built here.
        u32(setMask != 0 ? 7 : 8);
        for (float f : {spot.x, spot.y, spot.r})
            u32(std::bit_cast<uint32_t>(f));
        u32(0);                                   // detection level
        u32(std::bit_cast<uint32_t>(spot.r));     // scaled radius
        u32(std::bit_cast<uint32_t>(1.0f));       // outline factor
        u32(std::bit_cast<uint32_t>(spot.intensity));
        p += '\x01';  // active
        u32(spot.flags);
        u32(static_cast<uint32_t>(spot.id));
        u32(0);
        u32(0);  // weighted centre
        for (int i = 0; i < 14; ++i)
            u16(0);  // pixel position, grey levels and features
        u32(0);      // no outline points
        for (int i = 0; i < 3; ++i)
            u16(0);
        if (setMask != 0)
            u32(setMask);
        return Raw('1', p);
    }
    const std::string& Bytes() const { return bytes_; }
    // Where each record begins.
    const std::vector<std::size_t>& RecordStarts() const { return starts_; }

private:
    std::string bytes_;
    std::vector<std::size_t> starts_;
};

// Records what the package hands to the metadata layer.
class RecordingMetadata : public PackageMetadata {
public:
    std::string ExportKeys() override { return "KEYS"; }
    // Superspots answer with an empty text while other entities get a text made of their type and
    // id. The export test counts on this: its expected number of imported annotations includes
    // none for superspots.
    std::string ExportObjectAnnotations(int, int objectId, int entity) override
    {
        return entity == kSuperSpot ? std::string() : "annotation of " + std::to_string(entity) + ":" +
                                                          std::to_string(objectId);
    }
    bool ImportKeys(const std::string& text) override
    {
        imported.push_back("keys " + text);
        return true;
    }
    void ImportObjectAnnotations(int, const std::string& text, int, int, int entity) override
    {
        imported.push_back(std::to_string(entity) + " " + text);
    }
    std::string MetadataXml(int objectId, int, int entity) override
    {
        return "<Metadata><key name=\"Description\"><annot><value>of " + std::to_string(entity) + ":" +
               std::to_string(objectId) + "</value><comment/><suffix/></annot></key></Metadata>\n";
    }
    Strings imported;
};

// The values follow from the arguments alone, so a test can build the same spot again: id 1 at x =
// 4 has y = 5 and intensity 14. The outline depends on id and point count but not on x, which lets
// Describe rebuild it with x = 0 for its comparison. Spot 2 is the picked one, which the XML test
// looks for.
std::unique_ptr<DetailedSpot> MakeSpot(int id, float x, int points)
{
    auto spot = std::make_unique<DetailedSpot>(nullptr, x, x / 2 + 3, 2.5f, 0, 1.0f);
    spot->id = id;
    spot->flags = 0x200 | (id == 2 ? Spot::kPicked : 0u);
    spot->UpdateActive();
    spot->intensity = 10.0f * static_cast<float>(id) + x;
    for (int i = 0; i < points; ++i)
        spot->outline.points.push_back({static_cast<int16_t>(i % 500), static_cast<int16_t>(id + i / 500)});
    return spot;
}

// Each test starts with an empty output folder and a recording metadata layer in place of the
// installed one. The usual path is to describe a source built by BuildSource, export and import
// it, and describe the result; tests of damaged or old packages write their bytes with
// PackageBytes and import those.
class PackageTest : public ExperimentFixture {
protected:
    void SetUp() override
    {
        ExperimentFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        previousMetadata_ = SetPackageMetadata(&metadata_);
    }
    void TearDown() override
    {
        // The earlier layer goes back before the fixture is destroyed, because metadata_ dies with
        // it and the installed pointer would dangle.
        SetPackageMetadata(previousMetadata_);
        ExperimentFixture::TearDown();
    }

    Gel& AddGel(GelGroup& group, const std::string& name, int size = 24)
    {
        // The grey pattern stays between 0 and 199, so it fits the 8-bit samples, and it varies in
        // both directions.
        const auto png = imagefiles::Png(size, size, {0, 8, false}, [](int r, int c) {
            const auto v = static_cast<uint16_t>((r * 7 + c * 3) % 200);
            return imagefiles::Rgb{v, v, v};
        });
        Gel* gel = group.AddGelForFile(sources_.WriteFile(name, std::string(png.begin(), png.end())).string());
        // An ASSERT macro returns without a value and cannot be used in a function that returns a
        // reference, so a failure is thrown and ends the test.
        if (gel == nullptr)
            throw std::runtime_error("gel not added");
        return *gel;
    }

    // Three gels in two groups, spots (one outline beyond 4,085 points),
    // superspots, two matches, an analysis set and nested experiment info.
    Experiment& BuildSource(bool small = false)
    {
        Experiment& e = Create("source");
        GelGroup& g1 = *e.CreateGroup();
        g1.SetName("Control", true);
        std::vector<Gel*> gels{&AddGel(g1, "a.png")};
        if (!small) {
            GelGroup& g2 = *e.CreateGroup();
            g2.SetName("Treated & more", true);
            gels.push_back(&AddGel(g1, "b.png"));
            gels.push_back(&AddGel(g2, "c.png"));
        }
        // All rows of the source are stored under this one operation, which is closed after the
        // last of them at the end of the method.
        const int op = Begin("DETECT_SPOTS", e.DatabaseId());
        // Holds the spots beyond the loop that stores them, because the superspots below are put
        // together from the same objects.
        std::vector<std::vector<std::unique_ptr<DetailedSpot>>> spots(gels.size());
        for (std::size_t g = 0; g < gels.size(); ++g) {
            std::vector<DetailedSpot*> list;
            for (int id = 1; id <= (small ? 2 : 3); ++id) {
                // Spot 2 of the first gel gets 5000 points; the others in the full source get 7 to
                // 9. The x values are 4 x id plus the gel's index, so the same spot id differs
                // from gel to gel and a mix-up of gels shows in Describe.
                const int points = small ? 3 : (g == 0 && id == 2 ? 5000 : 6 + id);
                spots[g].push_back(MakeSpot(id, 4.0f * id + static_cast<float>(g), points));
                list.push_back(spots[g].back().get());
            }
            SpotRowStore(Db()).StoreSpots(op, *gels[g], list, false);
        }
        SuperSpot s1;
        s1.AddSpot(gels[0], spots[0][0].get());
        SuperSpot s2;
        s2.AddSpot(gels[0], spots[0][1].get());
        // In the full source the first superspot joins spot 1 of gels one and two, and the second
        // joins spot 2 of gel one with spot 3 of gel three. Unequal spot ids in one superspot
        // reveal an import that pairs by id instead of by reference.
        if (!small) {
            s1.AddSpot(gels[1], spots[1][0].get());
            s2.AddSpot(gels[2], spots[2][2].get());
        }
        SuperSpot* set[] = {&s1, &s2};
        // The set must be stored before the analysis set is filled below, since the database ids
        // read there belong to the stored superspots.
        SuperSpotRowStore(Db()).StoreSuperSpotSet(op, e.DatabaseId(), set, true);

        MatchRowStore matches(Db());
        // In the small source there is one gel, so this is the first gel as well and the match
        // joins it to itself.
        Gel& last = *gels.back();
        const int m1 = matches.InsertMatch(op, e.DatabaseId(), gels[0]->DatabaseId(), e.DatabaseId(), last.DatabaseId());
        const std::vector<StoredVector> vectors{{1, 1, 1}, {2, 2, 0}};
        matches.InsertVectors(op, m1, vectors);
        TransformMesh forward;
        forward.Allocate(2, 3, 3);
        // The first coordinate, 1.5 x i, differs for each node, so lost or reordered nodes change
        // the text that Describe builds. Node 4, for example, gets 6.0 there, and 16 for both grid
        // coordinates.
        for (std::size_t i = 0; i < forward.nodes.size(); ++i)
            forward.nodes[i] = {1.5 * static_cast<double>(i), 2.0, 16.0 * static_cast<double>(i % 3), 16.0 * static_cast<double>(i / 3)};
        matches.InsertMeshCoords(op, m1, forward, false);
        // The counts are given by hand and have to agree with the vectors inserted above: 1 + 1 +
        // 0 for the two here, and 0 + 0 + 1 for the single vector of the second match.
        matches.StoreMatchInfo(op, m1, {1, 1, 0, 1});
        if (!small) {
            const int m2 = matches.InsertMatch(op, e.DatabaseId(), last.DatabaseId(), e.DatabaseId(), gels[0]->DatabaseId());
            const std::vector<StoredVector> hand{{3, 3, 2}};
            matches.InsertVectors(op, m2, hand);
            matches.StoreMatchInfo(op, m2, {0, 0, 1, 1});
        }

        // Set 4 gets the first superspot as a member and the second as a removed one, so the round
        // trip has to carry both lists and keep them apart.
        const int32_t members[] = {s1.DatabaseId()};
        PackageRows(Db()).StoreAnalysisSetMembers(op, e.DatabaseId(), 4, members, false);
        const int32_t removed[] = {s2.DatabaseId()};
        PackageRows(Db()).StoreAnalysisSetMembers(op, e.DatabaseId(), 4, removed, true);
        const std::string setName = "Up & down";
        Store().InsertObjectInfo(op, 0, e.DatabaseId(), "ANALYS_SET", 4, "NAME", 0, &setName, false);
        // The returned id becomes the parent of the next row, which makes the pair a nested entry.
        // The leaf can be imported correctly only if its parent's new id is known by then.
        const int tree = Store().InsertObjectInfo(op, 0, e.DatabaseId(), "EXPERIMENT", 0, "TEST_TREE", 3, nullptr, true);
        Store().InsertObjectInfo(op, tree, e.DatabaseId(), "EXPERIMENT", 0, "TEST_LEAF", 2.5, nullptr, false);
        const std::string groupRef = std::to_string(e.Item(0)->Id());
        // Both values are database ids of the source. Copied unchanged they would name the
        // source's own group and gel, so an import has to translate them. Describe leaves them
        // out, as they differ by design, and the import test checks them separately.
        Store().InsertObjectInfo(op, 0, e.DatabaseId(), "EXPERIMENT", 0, "GRP_ID", e.Item(0)->Id(), nullptr, true);
        Store().InsertObjectInfo(op, 0, e.DatabaseId(), "EXPERIMENT", 0, "GEL_ID", gels[0]->DatabaseId(), nullptr, true);
        gels[0]->Info().SetTechNotes("notes \"a\"", op);
        OperationJournal(Db()).CloseOperation(op, e.DatabaseId());
        return e;
    }

    // Everything the package carries, with ids replaced by what they name.
    Strings Describe(Experiment& e)
    {
        Strings lines;
        const int id = e.DatabaseId();
        PackageRows rows(Db());
        // Superspots are known here by id, and ids change on import. The loop over the gels
        // collects the members of each as gel and spot names, and the lambda further down prints
        // those names in place of the id. Since the members sit in a set, their order is the same
        // for source and import.
        const std::vector<int32_t> current = rows.CurrentSuperSpotIds(id);
        std::map<int32_t, std::set<std::string>> superSpots;  // id -> "gel:spot"
        std::map<std::pair<int, int>, std::string> gelNames;
        for (int g = 0; g < e.GetCount(); ++g) {
            GelGroup& group = *e.Item(g);
            // The group has to be loaded before its colour is read and its gels are counted.
            group.EnsureLoaded();
            lines.push_back("group " + group.Name() + " colour " + std::to_string(PackGroupColour(group.Colour())));
            for (int i = 0; i < group.GetCount(); ++i) {
                Gel& gel = *group.Item(i);
                gelNames[{gel.GetExperimentId(), gel.DatabaseId()}] = gel.GetName();
                lines.push_back(" gel " + gel.GetName() + " notes " + gel.Info().TechNotes());
                std::vector<std::unique_ptr<DetailedSpot>> spots;
                SpotRowStore(Db()).LoadSpots(id, gel.DatabaseId(), spots);
                for (const auto& s : spots) {
                    lines.push_back("  spot " + std::to_string(s->id) + " " + std::to_string(s->x) + " " +
                                    std::to_string(s->y) + " " + std::to_string(s->intensity) + " " +
                                    std::to_string(s->flags) + " points " + std::to_string(s->outline.Count()) +
                                    (s->outline.points == MakeSpot(s->id, 0, s->outline.Count())->outline.points
                                         ? " as made"
                                         : " changed"));
                }
                for (const auto& [spot, superSpot] : rows.SpotSuperSpots(id, gel.DatabaseId(), current))
                    superSpots[superSpot].insert(gel.GetName() + ":" + std::to_string(spot));
            }
        }
        // A superspot for which no spot was found prints as empty braces, so one that lost its
        // members shows up as a difference and not as a crash.
        auto name = [&](int32_t superSpot) {
            std::string text = "{";
            for (const std::string& s : superSpots[superSpot])
                text += s + " ";
            return text + "}";
        };
        // These lines are not sorted, so the import must also keep the order of the superspots.
        for (int32_t s : current)
            lines.push_back("superspot " + name(s));
        std::vector<StoredMatch> matches;
        MatchRowStore store(Db());
        store.LoadMatches(id, false, matches);
        Strings matchLines;
        for (const StoredMatch& m : matches) {
            std::string line = "match " + gelNames[{m.experiment0, m.gel0}] + "->" + gelNames[{m.experiment1, m.gel1}] +
                               " counts " + std::to_string(m.primaryCount) + std::to_string(m.secondaryCount) +
                               std::to_string(m.handCount);
            std::vector<StoredVector> vectors;
            store.LoadVectors(m.id, vectors);
            for (const StoredVector& v : vectors)
                line += " " + std::to_string(v.spot0Id) + "/" + std::to_string(v.spot1Id) + "/" + std::to_string(v.kind);
            TransformMesh forward, inverse;
            store.LoadMeshCoords(m.id, forward, inverse);
            line += " mesh " + std::to_string(forward.rows) + "x" + std::to_string(forward.columns);
            for (const MeshNode& n : forward.nodes)
                line += " " + std::to_string(n.mappedX) + "," + std::to_string(n.gridY);
            line += " inverse " + std::to_string(inverse.rows);
            matchLines.push_back(line);
        }
        // Matches are sorted by their text, because their order in the database is not part of
        // what a package promises to keep.
        std::sort(matchLines.begin(), matchLines.end());
        lines.insert(lines.end(), matchLines.begin(), matchLines.end());
        // The set number is printed as it is, unlike the ids above, so an import has to keep it.
        // Members marked with a plus are current, those with a minus removed.
        for (int32_t set : rows.ListAnalysisSetIds(id)) {
            std::string line = "set " + std::to_string(set);
            for (int32_t s : rows.LoadAnalysisSetMembers(id, set, false))
                line += " +" + name(s);
            for (int32_t s : rows.LoadAnalysisSetMembers(id, set, true))
                line += " -" + name(s);
            lines.push_back(line);
        }
        for (const char* key : {"TEST_TREE", "TEST_LEAF"})
            for (const std::string& v : Values(id, "EXPERIMENT", 0, key))
                lines.push_back(std::string(key) + "=" + v);
        // A missing set name makes at() throw, which fails the test at this point instead of
        // comparing a shorter list.
        lines.push_back("set name " + Strings(Values(id, "ANALYS_SET", 4, "NAME")).at(0));
        return lines;
    }

    // The stored experiment of that name in the folder, opened.
    Experiment& OpenImported(const std::string& name, int folder)
    {
        // The search is limited to the folder, so an experiment of the same name elsewhere is not
        // taken for the imported one. If none opens, the exception ends the test, since there is
        // no object to return.
        const int id = ExperimentStore(Db()).FindExperimentByName(&name, folder);
        EXPECT_NE(id, 0) << name;
        Experiment* e = core_.OpenExperiment(id);
        if (e == nullptr)
            throw std::runtime_error("imported experiment not opened");
        return *e;
    }

    // A package folder with one valid gel image file "g.tif" beside the
    // package file, whose bytes are returned as its path.
    fs::path HandMadePackage(const std::string& name, const std::string& bytes)
    {
        const fs::path folder = out_ / name;
        fs::create_directories(folder);
        Image16 raw(8, 8);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                *raw.PixelAt(r, c) = static_cast<uint16_t>(r * 100 + c);
        uint64_t offset = 0, size = 0;
        // A false result means that the file was written. The first image is left empty and the 8
        // x 8 raw image alone carries pixels.
        EXPECT_FALSE(WriteGelImageFile((folder / "g.tif").string(), GelImageAttributes{}, Image16(), raw, offset, size));
        const fs::path file = folder / (name + ".exp");
        WriteAll(file, bytes);
        return file;
    }

    static PackageBytes OneGelPackage(const std::string& imageName)
    {
        // The start of a package of version 2 with one group named "G" and one gel; tests append
        // spots, matches or odd records to it. The image name goes in unchecked, which lets a test
        // place any text there.
        PackageBytes p;
        p.Int('!', 2).Text('"', "hand made").Text('#', "").Int('$', 1).Text('%', "G").Int('p', 0x020000FF)
            .Text('&', "").Int('q', 1).Text('\'', imageName).Int('>', 0).Text('(', "").Text('K', "")
            .Raw('/', std::string(1, '\0')).Int('W', 1);
        return p;
    }

    std::vector<std::string> ExperimentNamesIn(int folder)
    {
        // The two sides of the join are the name row and the folder row of one experiment. Rows
        // with valid_to set are superseded and left out, so a renamed experiment appears once,
        // under its present name. The sorting lets tests compare the whole list.
        return Column("SELECT o.value_str FROM tqt_object_info o JOIN tqt_object_info f ON f.exper_id = o.exper_id "
                      "WHERE o.object_type = 'EXPERIMENT' AND o.info_type = 'NAME' AND o.valid_to IS NULL "
                      "AND f.object_type = 'EXPERIMENT' AND f.info_type = 'FOLDER_ID' AND f.valid_to IS NULL "
                      "AND f.value_int = ? ORDER BY o.value_str",
                      {SqlParam::Int(folder)});
    }

    ReferenceGelAnalysis analysis_;
    RecordingMetadata metadata_;
    PackageMetadata* previousMetadata_ = nullptr;
    // The source images have a folder of their own, because several tests count or forbid entries
    // in out_.
    testenv::TempDir sources_;
    testenv::TempDir out_;
};

TEST_P(PackageTest, ExportThenImportGivesAnEqualExperimentNamedAfterTheFile)
{
    Experiment& source = BuildSource();
    // Described before the export, so that the comparison would also notice if exporting changed
    // what the later description is measured against.
    const Strings before = Describe(source);
    ASSERT_TRUE(ExpExchanger(core_).Export(source, (out_ / "gel.run1").string())) << Db().ErrorDetails();
    EXPECT_TRUE(core_.askCalls.empty());
    // The dot in "gel.run1" does not start an extension to be cut off: the whole name is used for
    // the folder and again for the package file inside it.
    const fs::path package = out_ / "gel.run1" / "gel.run1.exp";
    ASSERT_TRUE(fs::exists(package));
    int images = 0;
    for (const auto& entry : fs::directory_iterator(out_ / "gel.run1"))
        images += entry.path().extension() == ".tif" ? 1 : 0;
    EXPECT_EQ(images, 3);
    // Nothing but the package folder is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(out_.Path()), fs::directory_iterator()), 1);

    const int folder = FindOrCreateImportFolder(Db());
    ASSERT_GT(folder, 0);
    // A second call must find the folder it made the first time and not add another.
    EXPECT_EQ(FindOrCreateImportFolder(Db()), folder);
    const std::string name = ExpExchanger::ExperimentNameOf(package.string());
    ASSERT_TRUE(ImportExperimentPackage(core_, package.string(), name, folder)) << Db().ErrorDetails();
    EXPECT_TRUE(ui_.errors.empty());
    Experiment& imported = OpenImported("gel.run1", folder);
    EXPECT_NE(imported.DatabaseId(), source.DatabaseId());
    EXPECT_EQ(Describe(imported), before);
    EXPECT_EQ(OperationsOfType("IMPORT_EXPERIMENT").size(), 1u);
    // The metadata layer saw the keys and the experiment's, groups' and
    // gels' annotations.
    EXPECT_EQ(metadata_.imported.front(), "keys KEYS");
    // One entry for the keys, one for the experiment, two for the groups and three for the gels
    // make seven. The superspots add none, because the recorder exports an empty text for them.
    EXPECT_EQ(metadata_.imported.size(), 1u + 1 + 2 + 3);
    // The GRP_ID / GEL_ID references name the new group and gel.
    EXPECT_EQ(Values(imported.DatabaseId(), "EXPERIMENT", 0, "GRP_ID"), Strings{std::to_string(imported.Item(0)->Id())});
    EXPECT_EQ(Values(imported.DatabaseId(), "EXPERIMENT", 0, "GEL_ID"),
              Strings{std::to_string(imported.Item(0)->Item(0)->DatabaseId())});
    // The gel images were copied into the new experiment's own folder.
    for (Gel* gel : CollectExperimentGels(imported)) {
        EXPECT_EQ(fs::path(gel->FilePath()).parent_path(), images_ / ("exp" + std::to_string(imported.DatabaseId())));
        EXPECT_TRUE(fs::exists(gel->FilePath()));
    }
}

TEST_P(PackageTest, ExportingOntoAnExistingFolderIsRefusedAndChangesNothing)
{
    Experiment& source = BuildSource(true);
    // The export drops ".EXP" in capitals as well and so arrives at "run7", which exists already.
    // The message names the parent folder, and the folder that was there must stay empty.
    fs::create_directories(out_ / "run7");
    EXPECT_FALSE(ExpExchanger(core_).Export(source, (out_ / "run7.EXP").string()));
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, "Cannot create folder in " + out_.Path().string());
    EXPECT_TRUE(fs::is_empty(out_ / "run7"));
}

TEST_P(PackageTest, ACancelledExportLeavesNothingThatLooksLikeAPackage)
{
    Experiment& source = BuildSource();
    // Cancels at each of the first six yields in turn. The empty folder after each round matters
    // for the next one too: a leftover "run" would make the following export fail because the
    // folder exists, and its false result would no longer show a cancellation.
    for (int cancelAt = 1; cancelAt <= 6; ++cancelAt) {
        SCOPED_TRACE(cancelAt);
        RecordingProgressScope scope;
        scope.cancelAtYield = cancelAt;
        EXPECT_FALSE(ExpExchanger(core_).Export(source, (out_ / "run").string()));
        EXPECT_TRUE(fs::is_empty(out_.Path()));
    }
}

TEST_P(PackageTest, TruncationsAndByteFlipsAtEveryRecordAreCleanErrors)
{
    if (!IsSqlite())
        GTEST_SKIP() << "the sweep reads packages, not engines: SQLite only";
    const auto spot1 = MakeSpot(1, 3, 2);
    const auto spot2 = MakeSpot(2, 5, 0);
    std::string mesh(32, '\0');
    mesh[7] = 0x40;
    PackageBytes p = OneGelPackage("g.tif");
    // One spot record has the current layout and one has a set mask, so that the damage below
    // reaches both readers.
    p.Int(']', 7).Spot(*spot1).Int(']', 0).Spot(*spot2, 0x3);
    p.Text('v', "GEL").Int('g', 5).Text('j', "n").Text('i', "NAME").Int('g', 6).Int('u', 1).Int('h', 5).Text('i', "SUB");
    p.Text('x', "").Int('^', 7);
    p.Int('r', 1).Int('X', 1).Int('s', 1).Int('Y', 1).Raw('J', "\x01").Int('7', 0).Int('8', 1);
    p.Int('9', 1).Int(':', 1).Raw(';', mesh).Int('9', 0).Int(':', 0).Text('o', "");
    p.Text('v', "EXPERIMENT").Int('b', 8).Int('t', 2).Text('d', "GRP_ID").Int('b', 9).Int('c', 8).Int('t', 1);
    p.Text('d', "GEL_ID").Text('x', "");
    p.Text('v', "ANALYS_SET").Int('b', 10).Int('w', 2).Text('e', "S").Text('d', "NAME").Text('x', "");
    p.Int('l', 2).Int('n', 7).Text('y', "").Text('z', "");
    const std::string bytes = p.Bytes();
    const fs::path package = HandMadePackage("sweep", bytes);
    const int folder = FindOrCreateImportFolder(Db());
    // The undamaged package has to import first; otherwise the damaged ones could all stop at the
    // same early error and the sweep would test nothing behind it.
    ASSERT_TRUE(ImportExperimentPackage(core_, package.string(), "whole", folder));
    // The result is left unchecked on purpose, because some damage still gives a readable package,
    // for instance a changed letter in a name. The sweep asks that each import returns and leaves
    // no stray files. Writing to the same path keeps the package folder at two entries.
    auto importBytes = [&](const std::string& b) {
        WriteAll(package, b);
        ImportExperimentPackage(core_, package.string(), "sweep", folder);
    };
    // Every prefix would take thousands of imports; a package can only be
    // cut or damaged in its magic, a tag, a length or a payload, so each
    // record is cut and flipped in each of those places.
    std::set<std::size_t> cuts{0, 5, 9};
    std::set<std::size_t> flips{0, 9};
    for (std::size_t start : p.RecordStarts()) {
        // The length follows the tag byte. Cuts fall before the record, inside its length and in
        // the middle of its payload; flips hit the tag, the highest byte of the length and the
        // payload. Flipping that length byte with 0xA5 turns a length of 4 into 0xA5000004, more
        // than 2.7 billion, far beyond the end of the file.
        const std::size_t length = LoadU32le(reinterpret_cast<const uint8_t*>(bytes.data()) + start + 1);
        for (std::size_t at : {start, start + 3, start + 5 + length / 2})
            cuts.insert(at);
        for (std::size_t at : {start, start + 4, start + 5 + length / 2})
            flips.insert(at);
    }
    for (std::size_t n : cuts) {
        SCOPED_TRACE(n);
        // For an empty last record the payload offset equals the size of the package. Cutting
        // there would give the whole package again, and flipping there would write past its end,
        // hence this test and the one in the next loop.
        if (n < bytes.size())
            importBytes(bytes.substr(0, n));
    }
    for (std::size_t i : flips) {
        SCOPED_TRACE(i);
        if (i >= bytes.size())
            continue;
        std::string flipped = bytes;
        flipped[i] = static_cast<char>(flipped[i] ^ 0xA5);
        importBytes(flipped);
    }
    // Nothing was written outside the package and the images folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(out_.Path()), fs::directory_iterator()), 1);
    // The two entries are the package and its gel image.
    EXPECT_EQ(std::distance(fs::directory_iterator(out_ / "sweep"), fs::directory_iterator()), 2);
}

TEST_P(PackageTest, HostileImageNamesStopTheImportAsAborted)
{
    const int folder = FindOrCreateImportFolder(Db());
    const Strings names = {"../g.tif", "/etc/passwd", "sub/g.tif", "..", "bad.exp", ""};
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        // For "bad.exp" the package itself is called "bad", so the image name points at the
        // package file, which exists but is no image. The other names leave the package folder, go
        // into a subfolder or are empty.
        const std::string packageName = i == 4 ? "bad" : "p" + std::to_string(i);
        const fs::path file = HandMadePackage(packageName, OneGelPackage(names[i]).Bytes());
        EXPECT_FALSE(ImportExperimentPackage(core_, file.string(), "hostile", folder));
    }
    // A stopped import leaves its experiment behind with a mark in the name. Later ones get a
    // running number, starting at 2, because the name is already taken in that folder. No gel row
    // may remain from any of them.
    const Strings expected = {"hostile [aborted]", "hostile [aborted] 2", "hostile [aborted] 3",
                              "hostile [aborted] 4", "hostile [aborted] 5", "hostile [aborted] 6"};
    EXPECT_EQ(ExperimentNamesIn(folder), expected);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_gels"), 0);
}

TEST_P(PackageTest, APackageOfAnotherVersionIsRefusedAtOnce)
{
    const int folder = FindOrCreateImportFolder(Db());
    PackageBytes p;
    // The group record after the version must not be reached, which the empty groups table
    // confirms. The experiment row itself does exist by then and stays with the aborted mark.
    p.Int('!', 3).Int('$', 1).Text('%', "never");
    const fs::path file = HandMadePackage("v3", p.Bytes());
    EXPECT_FALSE(ImportExperimentPackage(core_, file.string(), "v3", folder));
    EXPECT_EQ(ExperimentNamesIn(folder), Strings{"v3 [aborted]"});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_groups"), 0);
    // Without the magic nothing is stored at all.
    const fs::path noMagic = HandMadePackage("nomagic", "EXPERIMEN");
    // Nine of the ten magic bytes are not enough. The list of names is the same as before, so this
    // import did not get as far as creating an experiment.
    EXPECT_FALSE(ImportExperimentPackage(core_, noMagic.string(), "nomagic", folder));
    EXPECT_EQ(ExperimentNamesIn(folder), Strings{"v3 [aborted]"});
}

TEST_P(PackageTest, LegacySetMaskFivePutsTheSpotInSetsOneAndThree)
{
    const int folder = FindOrCreateImportFolder(Db());
    PackageBytes p = OneGelPackage("g.tif");
    const auto spot1 = MakeSpot(1, 3, 0);
    const auto spot2 = MakeSpot(2, 5, 0);
    // Bit n of the mask stands for set n + 1: 0x5 has bits 0 and 2 and gives sets 1 and 3, while
    // 0x1 gives set 1. Set 1 therefore ends with two members and set 3 with one.
    p.Int(']', 0).Spot(*spot1, 0x5).Int(']', 0).Spot(*spot2, 0x1);
    // Superspot texts of older packages become one "Description" value.
    p.Text('_', "T1").Text('a', "T2").Text('`', "say \"hi\"").Int('^', 77);
    const fs::path file = HandMadePackage("legacy", p.Bytes());
    ASSERT_TRUE(ImportExperimentPackage(core_, file.string(), "legacy", folder)) << Db().ErrorDetails();
    Experiment& e = OpenImported("legacy", folder);
    PackageRows rows(Db());
    EXPECT_EQ(rows.ListAnalysisSetIds(e.DatabaseId()), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(rows.LoadAnalysisSetMembers(e.DatabaseId(), 1, false).size(), 2u);
    EXPECT_EQ(rows.LoadAnalysisSetMembers(e.DatabaseId(), 3, false).size(), 1u);
    EXPECT_EQ(Values(e.DatabaseId(), "ANALYS_SET", 1, "NAME"), Strings{"Set 1"});
    EXPECT_EQ(Values(e.DatabaseId(), "ANALYS_SET", 3, "NAME"), Strings{"Set 3"});
    EXPECT_EQ(Values(e.DatabaseId(), "ANALYS_SET", 3, "FLAG"), Strings{"132"});
    // The superspots of the set masks left the current set again.
    EXPECT_EQ(rows.CurrentSuperSpotIds(e.DatabaseId()).size(), 1u);
    // The leading 5 is the entity number that the recorder puts before the text. The three texts
    // are not joined in the order of their records: the one written last comes second. Each is put
    // in quotes, and quotes inside a text are doubled.
    EXPECT_EQ(metadata_.imported, Strings{"5 Description;\"T1\";\"say \"\"hi\"\"\";\"T2\";"});
    std::vector<std::unique_ptr<DetailedSpot>> spots;
    SpotRowStore(Db()).LoadSpots(e.DatabaseId(), e.Item(0)->Item(0)->DatabaseId(), spots);
    EXPECT_EQ(spots.size(), 2u);
}

TEST_P(PackageTest, UnknownTagsArePassedOverAndDanglingReferencesDropWhatNeedsThem)
{
    const int folder = FindOrCreateImportFolder(Db());
    PackageBytes p = OneGelPackage("g.tif");
    // The length in the record header lets a reader step over a tag it does not know, so neither
    // record may disturb those that follow.
    p.Text('\x05', "unknown").Text('Q', "unknown too");
    // A match to a gel the package never defined, an analysis-set member
    // that is no superspot, and a value whose parent was never seen.
    p.Int('r', 1).Int('X', 1).Int('s', 9).Int('Y', 9).Raw('J', "\x01").Int('7', 0).Int('8', 0).Text('o', "");
    p.Text('v', "EXPERIMENT").Int('b', 50).Int('c', 49).Int('t', 1).Text('d', "ORPHAN").Text('x', "");
    // The object number 3 in this entry and the next names nothing that the package defined, so
    // neither value may be stored for some other object.
    p.Text('v', "GEL").Int('b', 51).Int('w', 3).Int('t', 1).Text('d', "FOREIGN").Text('x', "");
    p.Text('v', "EXPERIMENT").Int('b', 52).Int('w', 3).Int('t', 1).Text('d', "OTHER_OBJECT").Text('x', "");
    p.Int('l', 2).Int('n', 999).Text('y', "").Text('z', "");
    const fs::path file = HandMadePackage("odd", p.Bytes());
    ASSERT_TRUE(ImportExperimentPackage(core_, file.string(), "odd", folder));
    Experiment& e = OpenImported("odd", folder);
    // Each broken reference drops the item that depends on it, and the import still succeeds: the
    // group and its gel must be there at the end.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_matches"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_analysis_sets"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE info_type IN ('ORPHAN','FOREIGN','OTHER_OBJECT')"), 0);
    ASSERT_EQ(e.GetCount(), 1);
    e.Item(0)->EnsureLoaded();
    EXPECT_EQ(e.Item(0)->Name(), "G");
    EXPECT_EQ(e.Item(0)->GetCount(), 1);
}

TEST_P(PackageTest, TheXmlExportIsAValidDocumentWithEscapedNames)
{
    Experiment& source = BuildSource();
    // The extension selects the XML format without regard to case. In "result.xml.exp" below only
    // the last extension counts, so that call writes a package.
    const fs::path xml = out_ / "result.XML";
    ASSERT_TRUE(ExportExperiment(core_, source, xml.string()));
    const std::string text = ReadAll(xml);
    // Searching backwards from position 0 can match at the very beginning only, so this tests how
    // the text starts.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\n<!DOCTYPE Experiment [\n", 0), 0u);
    // Blanks and the ampersand in the group name are written as numeric character references, 32
    // and 38. The position looked for below belongs to spot 1 of the first gel, where x is 4 x 1 +
    // 0, and the picked mark comes from spot 2.
    EXPECT_NE(text.find("<GroupName>Treated&#32;&#38;&#32;more</GroupName>"), std::string::npos);
    EXPECT_NE(text.find("<Superspot id=\"Superspot.0\" euid=\"EU-NONE\"\n/>"), std::string::npos);
    EXPECT_NE(text.find("<Xpos>4.000000</Xpos>"), std::string::npos);
    EXPECT_NE(text.find("isPicked=\"1\""), std::string::npos);
    EXPECT_NE(text.find("<Vector spot0id=\"Spot."), std::string::npos);
    // This text comes from the recording metadata layer, so finding it shows that its XML was put
    // into the document.
    EXPECT_NE(text.find("<value>of 3:"), std::string::npos);
    // result.xml.exp and a name without extension write packages.
    EXPECT_TRUE(ExportExperiment(core_, source, (out_ / "result.xml.exp").string()));
    EXPECT_TRUE(fs::exists(out_ / "result.xml" / "result.xml.exp"));
    if (!fs::exists("/usr/bin/xmllint"))
        GTEST_SKIP() << "xmllint is not installed: the document was not validated";
    // The validator checks the document against the DTD that the file carries in its own head. The
    // path is quoted for the shell, and an exit status of 0 means that the document is valid.
    const std::string command = "/usr/bin/xmllint --valid --noout '" + xml.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << text.substr(0, 4000);
}

TEST_P(PackageTest, AnXmlFileThatCannotBeOpenedIsReported)
{
    Experiment& source = BuildSource(true);
    // The folder "missing" does not exist, so opening the file fails. One message with the full
    // path has to reach the user, in addition to the false result.
    EXPECT_FALSE(ExportExperiment(core_, source, (out_ / "missing" / "x.xml").string()));
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, "Cannot open " + (out_ / "missing" / "x.xml").string() + " for saving");
}

// Tests written with TEST_P run only for the parameters they are instantiated with; here these are
// the database engines.
TQ_INSTANTIATE_ENGINES(PackageTest);

}  // namespace
