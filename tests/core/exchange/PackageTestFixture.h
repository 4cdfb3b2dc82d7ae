/*
 * Builds experiment packages and the database content behind them, then turns a stored experiment
 * into lines of text that can be compared. PackageBytes appends tagged, length-prefixed records
 * for packages made by hand, while PackageFixture fills a database with a source experiment
 * through the row stores. SetUp registers a recording metadata object in place of the current one
 * and TearDown puts the earlier one back, so both must run around each test. BuildSource writes
 * its rows under one journal operation, in dependency order: gels, spots, superspots, matches,
 * then analysis sets and object information. Describe reads such rows back and names superspots by
 * their gels and spots, so two experiments with different database ids can give equal text.
 */
#pragma once

// What the package tests share: package bytes built record by record, a
// metadata double, spots with outlines, and an experiment fixture with three
// gels, superspots, matches, analysis sets and nested information.
#include "core/analysisset/AnalysisSetRowStore.h"
#include "core/spot/DetailedSpot.h"
#include "core/experiment/Experiment.h"
#include "core/exchange/ExperimentPackage.h"
#include "core/experiment/ExperimentStore.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/GelImageFile.h"
#include "core/gel/GelLists.h"
#include "core/helpers/GroupColour.h"
#include "core/base/LittleEndian.h"
#include "core/match/MatchRows.h"
#include "core/journal/OperationJournal.h"
#include "core/exchange/PackageMetadata.h"
#include "core/exchange/PackageRows.h"
#include "core/spot/SpotRowStore.h"
#include "core/multimatch/SuperSpot.h"
#include "core/multimatch/SuperSpotRowStore.h"
#include "core/match/TransformMesh.h"
#include "core/exchange/XmlExperimentExport.h"

#include "tests/core/experiment/ExperimentTestFixture.h"
#include "tests/core/image/ImageFileWriters.h"
#include "tests/core/gel/ReferenceGelAnalysis.h"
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

namespace packagetest {

namespace fs = std::filesystem;

using Strings = std::vector<std::string>;

// Binary mode keeps every byte as stored, with no newline translation. A file that cannot be
// opened gives an empty string.
inline std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const fs::path& path, const std::string& bytes)
{
    // The stream is a temporary, so it is closed at the end of this statement and the bytes can be
    // read back as soon as the function returns. Earlier content is dropped by trunc.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Builds package bytes record by record.
class PackageBytes {
public:
    // The ten header bytes come before the first record, so the first entry of RecordStarts() is
    // 10.
    PackageBytes() : bytes_("EXPERIMENT") {}
    // The value is stored as its 32-bit pattern, low byte first, so negative numbers keep their
    // two's complement form. Int('!', 2) appends nine bytes: the tag, 04 00 00 00 for the length
    // and 02 00 00 00 for the value.
    PackageBytes& Int(char tag, int32_t v)
    {
        uint8_t b[4];
        StoreU32le(static_cast<uint32_t>(v), b);
        return Raw(tag, std::string(reinterpret_cast<char*>(b), 4));
    }
    PackageBytes& Text(char tag, const std::string& text) { return Raw(tag, text); }
    // A record whose length field says `length`, whatever follows.
    PackageBytes& WithLength(char tag, uint32_t length, const std::string& payload)
    {
        uint8_t b[4];
        StoreU32le(length, b);
        // The offset is taken before the tag is appended, so it points at the tag byte. With an
        // Int record first, the starts are 10 and then 19.
        starts_.push_back(bytes_.size());
        bytes_ += tag;
        bytes_.append(reinterpret_cast<char*>(b), 4);
        bytes_ += payload;
        return *this;
    }
    // Derives the length field from the payload, so the record is consistent; WithLength is the
    // way to make the two disagree.
    PackageBytes& Raw(char tag, const std::string& payload)
    {
        return WithLength(tag, static_cast<uint32_t>(payload.size()), payload);
    }
    // Serialises a spot as a '1' record. A zero setMask gives version 8 with an 87-byte payload;
    // any other value gives version 7 with the mask as four extra bytes at the end, 91 in all.
    // Field order and widths are the format itself, so a field added or resized here shifts
    // everything after it.
    PackageBytes& Spot(const DetailedSpot& spot, uint32_t setMask = 0)
    {
        // A version-7 record carries the set mask of older packages.
        std::string p;
        // Floats go through here as their bit patterns: 1.0f is 0x3F800000 and is written as 00 00
        // 80 3F.
        auto u32 = [&](uint32_t v) {
            uint8_t b[4];
            StoreU32le(v, b);
            p.append(reinterpret_cast<char*>(b), 4);
        };
        auto u16 = [&](uint16_t v) {
            p += static_cast<char>(v & 0xFF);
            p += static_cast<char>(v >> 8);
        };
        u32(setMask != 0 ? 7 : 8);
        for (float f : {spot.x, spot.y, spot.r})
            u32(std::bit_cast<uint32_t>(f));
        u32(0);                                   // detection level
        u32(std::bit_cast<uint32_t>(spot.r));     // scaled radius
        u32(std::bit_cast<uint32_t>(1.0f));       // outline factor
        u32(std::bit_cast<uint32_t>(spot.intensity));
        // Written as 1 for every spot, whatever active state the spot passed in has.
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
    // Refers to the builder's own string, so it changes with later records and must not be used
    // after the builder is gone.
    const std::string& Bytes() const { return bytes_; }
    // Where each record begins.
    const std::vector<std::size_t>& RecordStarts() const { return starts_; }

private:
    std::string bytes_;
    // Gets one entry per record, in file order, because every appending method ends in WithLength.
    std::vector<std::size_t> starts_;
};

// Records what the package hands to the metadata layer.
class RecordingMetadata : public PackageMetadata {
public:
    std::string ExportKeys() override { return "KEYS"; }
    std::string ExportObjectAnnotations(int, int objectId, int entity) override
    {
        // The text holds the entity number and object id, which lets a test tell whose annotation
        // it is looking at. Superspots give an empty string, which covers the case of an object
        // without annotations.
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
        // Keeps the entity and the text only; the other integer arguments do not show up in the
        // entry.
        imported.push_back(std::to_string(entity) + " " + text);
    }
    std::string MetadataXml(int objectId, int, int entity) override
    {
        return "<Metadata><key name=\"Description\"><annot><value>of " + std::to_string(entity) + ":" +
               std::to_string(objectId) + "</value><comment/><suffix/></annot></key></Metadata>\n";
    }
    // One entry per import call, in call order, with key imports marked by the prefix "keys ".
    Strings imported;
};

// Derives everything from its arguments, so the same call gives the same spot again. With id 1 and
// x 4 the intensity is 14; id 2 is the one that also carries kPicked.
inline std::unique_ptr<DetailedSpot> MakeSpot(int id, float x, int points)
{
    auto spot = std::make_unique<DetailedSpot>(nullptr, x, x / 2 + 3, 2.5f, 0, 1.0f);
    spot->id = id;
    spot->flags = 0x200 | (id == 2 ? Spot::kPicked : 0u);
    spot->UpdateActive();
    spot->intensity = 10.0f * static_cast<float>(id) + x;
    // Points run in rows of 500, which keeps the coordinates small: 5000 points for id 2 fill rows
    // 2 to 11. The outline depends on id and count but not on x, and Describe relies on that to
    // rebuild it.
    for (int i = 0; i < points; ++i)
        spot->outline.points.push_back({static_cast<int16_t>(i % 500), static_cast<int16_t>(id + i / 500)});
    return spot;
}

class PackageFixture : public ExperimentFixture {
protected:
    void SetUp() override
    {
        ExperimentFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so its outcome has to be
        // checked before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        previousMetadata_ = SetPackageMetadata(&metadata_);
    }
    void TearDown() override
    {
        // Restored while metadata_ still exists, so the registered pointer does not outlive the
        // object it points to.
        SetPackageMetadata(previousMetadata_);
        ExperimentFixture::TearDown();
    }

    // Writes a grey PNG whose pixels follow from row and column, then adds it to the group. Pixel
    // (10, 20) is 130, and (23, 23) wraps from 230 to 30. Gels of equal size get the same picture
    // whatever their name.
    Gel& AddGel(GelGroup& group, const std::string& name, int size = 24)
    {
        const auto png = imagefiles::Png(size, size, {0, 8, false}, [](int r, int c) {
            const auto v = static_cast<uint16_t>((r * 7 + c * 3) % 200);
            return imagefiles::Rgb{v, v, v};
        });
        Gel* gel = group.AddGelForFile(sources_.WriteFile(name, std::string(png.begin(), png.end())).string());
        // Throws because a gtest ASSERT cannot be used in a function that returns a value, and
        // there is no gel to refer to.
        if (gel == nullptr)
            throw std::runtime_error("gel not added");
        return *gel;
    }

    // Three gels in two groups, spots (one outline beyond 4,085 points),
    // superspots, two matches, an analysis set and nested experiment info.
    Experiment& BuildSource(bool small = false)
    {
        // The small form has one group, one gel and two spots with three outline points each, and
        // leaves out the second match.
        Experiment& e = Create("source");
        GelGroup& g1 = *e.CreateGroup();
        EXPECT_TRUE(g1.SetName("Control", true));
        std::vector<Gel*> gels{&AddGel(g1, "a.png")};
        if (!small) {
            GelGroup& g2 = *e.CreateGroup();
            EXPECT_TRUE(g2.SetName("Treated & more", true));
            gels.push_back(&AddGel(g1, "b.png"));
            gels.push_back(&AddGel(g2, "c.png"));
        }
        const int op = Begin("DETECT_SPOTS", e.DatabaseId());
        // Owns the spots for the rest of the function. The lists and superspots below hold plain
        // pointers into it, so it must stay alive until they are stored.
        std::vector<std::vector<std::unique_ptr<DetailedSpot>>> spots(gels.size());
        for (std::size_t g = 0; g < gels.size(); ++g) {
            std::vector<DetailedSpot*> list;
            for (int id = 1; id <= (small ? 2 : 3); ++id) {
                const int points = small ? 3 : (g == 0 && id == 2 ? 5000 : 6 + id);
                // The gel index is added to x, so equal spot ids differ between gels: spot 3 of
                // the second gel has x 13 and intensity 43.
                spots[g].push_back(MakeSpot(id, 4.0f * id + static_cast<float>(g), points));
                list.push_back(spots[g].back().get());
            }
            EXPECT_TRUE(SpotRowStore(Db()).StoreSpots(op, *gels[g], list, false));
        }
        // In the full form s1 joins spot 1 of the first two gels, and s2 joins spot 2 of the first
        // gel with spot 3 of the third. In the small form each holds a single spot.
        SuperSpot s1;
        s1.AddSpot(gels[0], spots[0][0].get());
        SuperSpot s2;
        s2.AddSpot(gels[0], spots[0][1].get());
        if (!small) {
            s1.AddSpot(gels[1], spots[1][0].get());
            s2.AddSpot(gels[2], spots[2][2].get());
        }
        SuperSpot* set[] = {&s1, &s2};
        EXPECT_TRUE(SuperSpotRowStore(Db()).StoreSuperSpotSet(op, e.DatabaseId(), set, true));

        MatchRowStore matches(Db());
        // In the small form this is the first gel again, so the match runs from that gel to
        // itself.
        Gel& last = *gels.back();
        const int m1 = matches.InsertMatch(op, e.DatabaseId(), gels[0]->DatabaseId(), e.DatabaseId(), last.DatabaseId());
        const std::vector<StoredVector> vectors{{1, 1, 1}, {2, 2, 0}};
        EXPECT_TRUE(matches.InsertVectors(op, m1, vectors));
        TransformMesh forward;
        forward.Allocate(2, 3, 3);
        // Each node gets values computed from its index, three nodes to a grid row: index 4
        // becomes {6, 2, 16, 16}.
        for (std::size_t i = 0; i < forward.nodes.size(); ++i)
            forward.nodes[i] = {1.5 * static_cast<double>(i), 2.0, 16.0 * static_cast<double>(i % 3), 16.0 * static_cast<double>(i / 3)};
        EXPECT_TRUE(matches.InsertMeshCoords(op, m1, forward, false));
        EXPECT_TRUE(matches.StoreMatchInfo(op, m1, {1, 1, 0, 1}));
        if (!small) {
            // Runs the opposite way to the first match. It uses spot id 3, which the small form
            // does not create.
            const int m2 = matches.InsertMatch(op, e.DatabaseId(), last.DatabaseId(), e.DatabaseId(), gels[0]->DatabaseId());
            const std::vector<StoredVector> hand{{3, 3, 2}};
            EXPECT_TRUE(matches.InsertVectors(op, m2, hand));
            EXPECT_TRUE(matches.StoreMatchInfo(op, m2, {0, 0, 1, 1}));
        }

        // The superspots are stored by now, which their database ids depend on. Set 4 gets s1 as a
        // member and s2 with the removed flag, so both states are present.
        const int32_t members[] = {s1.DatabaseId()};
        AnalysisSetRowStore(Db()).StoreAnalysisSetMembers(op, e.DatabaseId(), 4, members, false);
        const int32_t removed[] = {s2.DatabaseId()};
        AnalysisSetRowStore(Db()).StoreAnalysisSetMembers(op, e.DatabaseId(), 4, removed, true);
        // The ampersand, like the one in the second group's name and the quotes in the notes, is a
        // character that XML output has to escape.
        const std::string setName = "Up & down";
        Store().InsertObjectInfo(op, 0, e.DatabaseId(), "ANALYS_SET", 4, "NAME", 0, &setName, false);
        // The returned row id is the second argument of the next call, which places TEST_LEAF
        // under TEST_TREE. Calls with 0 there add top-level entries.
        const int tree = Store().InsertObjectInfo(op, 0, e.DatabaseId(), "EXPERIMENT", 0, "TEST_TREE", 3, nullptr, true);
        Store().InsertObjectInfo(op, tree, e.DatabaseId(), "EXPERIMENT", 0, "TEST_LEAF", 2.5, nullptr, false);
        const std::string groupRef = std::to_string(e.Item(0)->Id());
        // These two values are ids of the first group and first gel, not plain numbers. Describe
        // does not print them.
        Store().InsertObjectInfo(op, 0, e.DatabaseId(), "EXPERIMENT", 0, "GRP_ID", e.Item(0)->Id(), nullptr, true);
        Store().InsertObjectInfo(op, 0, e.DatabaseId(), "EXPERIMENT", 0, "GEL_ID", gels[0]->DatabaseId(), nullptr, true);
        gels[0]->Info().SetTechNotes("notes \"a\"", op);
        // Closed last, since every row above was written under this operation.
        EXPECT_TRUE(OperationJournal(Db()).CloseOperation(op, e.DatabaseId()));
        return e;
    }

    // Everything the package carries, with ids replaced by what they name.
    Strings Describe(Experiment& e)
    {
        Strings lines;
        const int id = e.DatabaseId();
        PackageRows rows(Db());
        const std::vector<int32_t> current = rows.CurrentSuperSpotIds(id);
        std::map<int32_t, std::set<std::string>> superSpots;  // id -> "gel:spot"
        // Keyed by experiment and gel id together, because a match names each of its ends by both.
        std::map<std::pair<int, int>, std::string> gelNames;
        for (int g = 0; g < e.GetCount(); ++g) {
            GelGroup& group = *e.Item(g);
            group.EnsureLoaded();
            lines.push_back("group " + group.Name() + " colour " + std::to_string(PackGroupColour(group.Colour())));
            for (int i = 0; i < group.GetCount(); ++i) {
                Gel& gel = *group.Item(i);
                gelNames[{gel.GetExperimentId(), gel.DatabaseId()}] = gel.GetName();
                lines.push_back(" gel " + gel.GetName() + " notes " + gel.Info().TechNotes());
                std::vector<std::unique_ptr<DetailedSpot>> spots;
                SpotRowStore(Db()).LoadSpots(id, gel.DatabaseId(), spots);
                for (const auto& s : spots) {
                    // The outline is compared with one rebuilt from the spot's id and point count,
                    // so thousands of points shrink to "as made" or "changed". Passing x as 0 is
                    // fine because the outline does not use it.
                    lines.push_back("  spot " + std::to_string(s->id) + " " + std::to_string(s->x) + " " +
                                    std::to_string(s->y) + " " + std::to_string(s->intensity) + " " +
                                    std::to_string(s->flags) + " points " + std::to_string(s->outline.Count()) +
                                    (s->outline.points == MakeSpot(s->id, 0, s->outline.Count())->outline.points
                                         ? " as made"
                                         : " changed"));
                }
                // Collects members across all gels, so name() below gives full results only once
                // the group loop has finished.
                for (const auto& [spot, superSpot] : rows.SpotSuperSpots(id, gel.DatabaseId(), current))
                    superSpots[superSpot].insert(gel.GetName() + ":" + std::to_string(spot));
            }
        }
        // Names a superspot by its members in sorted order: spot 1 in gels A and B gives "{A:1 B:1
        // }". An id with no members collected gives "{}".
        auto name = [&](int32_t superSpot) {
            std::string text = "{";
            for (const std::string& s : superSpots[superSpot])
                text += s + " ";
            return text + "}";
        };
        for (int32_t s : current)
            lines.push_back("superspot " + name(s));
        std::vector<StoredMatch> matches;
        MatchRowStore store(Db());
        EXPECT_TRUE(store.LoadMatches(id, false, matches));
        Strings matchLines;
        for (const StoredMatch& m : matches) {
            // The three counts are joined without separators, so 1, 1 and 0 print as "110". An end
            // whose gel was not visited above prints an empty name.
            std::string line = "match " + gelNames[{m.experiment0, m.gel0}] + "->" + gelNames[{m.experiment1, m.gel1}] +
                               " counts " + std::to_string(m.primaryCount) + std::to_string(m.secondaryCount) +
                               std::to_string(m.handCount);
            std::vector<StoredVector> vectors;
            EXPECT_TRUE(store.LoadVectors(m.id, vectors));
            for (const StoredVector& v : vectors)
                line += " " + std::to_string(v.spot0Id) + "/" + std::to_string(v.spot1Id) + "/" + std::to_string(v.kind);
            TransformMesh forward, inverse;
            EXPECT_TRUE(store.LoadMeshCoords(m.id, forward, inverse));
            line += " mesh " + std::to_string(forward.rows) + "x" + std::to_string(forward.columns);
            for (const MeshNode& n : forward.nodes)
                line += " " + std::to_string(n.mappedX) + "," + std::to_string(n.gridY);
            line += " inverse " + std::to_string(inverse.rows);
            matchLines.push_back(line);
        }
        // Sorting by text makes the result independent of the order in which matches were loaded.
        std::sort(matchLines.begin(), matchLines.end());
        lines.insert(lines.end(), matchLines.begin(), matchLines.end());
        // Set ids are printed as they are, so two descriptions agree only if the set numbers do. A
        // plus marks current members and a minus those flagged as removed.
        for (int32_t set : SetIds(id)) {
            std::string line = "set " + std::to_string(set);
            for (int32_t s : SetMembers(id, set, false))
                line += " +" + name(s);
            for (int32_t s : SetMembers(id, set, true))
                line += " -" + name(s);
            lines.push_back(line);
        }
        for (const char* key : {"TEST_TREE", "TEST_LEAF"})
            for (const std::string& v : Values(id, "EXPERIMENT", 0, key))
                lines.push_back(std::string(key) + "=" + v);
        // Needs a name stored for analysis set 4; without one, at(0) throws.
        lines.push_back("set name " + Strings(Values(id, "ANALYS_SET", 4, "NAME")).at(0));
        return lines;
    }

    std::vector<int32_t> SetIds(int experimentId)
    {
        std::vector<int32_t> ids;
        AnalysisSetRowStore(Db()).ListAnalysisSetIds(experimentId, ids);
        return ids;
    }

    // The set's current members with that removed flag, ascending.
    std::vector<int32_t> SetMembers(int experimentId, int setId, bool removed)
    {
        std::vector<int32_t> members;
        AnalysisSetRowStore(Db()).LoadAnalysisSetMembers(experimentId, setId, removed, members);
        std::sort(members.begin(), members.end());
        return members;
    }

    // The stored experiment of that name in the folder, opened.
    Experiment& OpenImported(const std::string& name, int folder)
    {
        const int id = ExperimentStore(Db()).FindExperimentByName(&name, folder);
        // A missing experiment is reported here by name, but the test goes on; the exception below
        // is what stops it when nothing could be opened.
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
        // Each name gets its own folder, so "x" ends up as x/x.exp under out_ with its image next
        // to it.
        const fs::path folder = out_ / name;
        fs::create_directories(folder);
        Image16 raw(8, 8);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                *raw.PixelAt(r, c) = static_cast<uint16_t>(r * 100 + c);
        // The call requires both variables, but their values are not used afterwards. A result
        // that tests false is the expected outcome.
        uint64_t offset = 0, size = 0;
        EXPECT_FALSE(WriteGelImageFile((folder / "g.tif").string(), GelImageAttributes{}, Image16(), raw, offset, size));
        const fs::path file = folder / (name + ".exp");
        WriteAll(file, bytes);
        return file;
    }

    static PackageBytes OneGelPackage(const std::string& imageName)
    {
        PackageBytes p;
        // Returned as a builder, so a test can append more records after 'W'. Passing "g.tif"
        // refers to the image HandMadePackage writes. The '/' payload is built with an explicit
        // count, because a "\0" literal would turn into an empty string and lose its one byte.
        p.Int('!', 2).Text('"', "hand made").Text('#', "").Int('$', 1).Text('%', "G").Int('p', 0x020000FF)
            .Text('&', "").Int('q', 1).Text('\'', imageName).Int('>', 0).Text('(', "").Text('K', "")
            .Raw('/', std::string(1, '\0')).Int('W', 1);
        return p;
    }

    std::vector<std::string> ExperimentNamesIn(int folder)
    {
        // Joins the table to itself on the experiment id, one row for the name and one for the
        // folder, and takes only rows whose valid_to is null. Sorting by name gives a fixed order,
        // and experiments that share a name each appear.
        return Column("SELECT o.value_str FROM tqt_object_info o JOIN tqt_object_info f ON f.exper_id = o.exper_id "
                      "WHERE o.object_type = 'EXPERIMENT' AND o.info_type = 'NAME' AND o.valid_to IS NULL "
                      "AND f.object_type = 'EXPERIMENT' AND f.info_type = 'FOLDER_ID' AND f.valid_to IS NULL "
                      "AND f.value_int = ? ORDER BY o.value_str",
                      {SqlParam::Int(folder)});
    }

    ReferenceGelAnalysis analysis_;
    // Registered by address in SetUp, and also where tests read what an import handed over.
    RecordingMetadata metadata_;
    PackageMetadata* previousMetadata_ = nullptr;
    testenv::TempDir sources_;
    testenv::TempDir out_;
};

}  // namespace packagetest
