// An experiment exported, imported and exported again: both packages are the
// same once ids are numbered in order of appearance, and every current row
// of the source has its twin among the rows of the import.

#include "tests/core/exchange/PackageTestFixture.h"

#include "core/base/LittleEndian.h"
#include "core/exchange/PackageTags.h"
#include "core/database/QueryRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace packagetest;
namespace tag = packagetag;

struct Record {
    uint8_t tag = 0;
    std::string payload;
};

// The records of a package file; empty (with a failure) when it is damaged.
std::vector<Record> ParseRecords(const std::string& bytes)
{
    std::vector<Record> records;
    const std::string magic = tag::kMagic;
    if (bytes.compare(0, magic.size(), magic) != 0) {
        ADD_FAILURE() << "no package magic";
        return records;
    }
    std::size_t at = magic.size();
    while (at < bytes.size()) {
        if (bytes.size() - at < 5) {
            ADD_FAILURE() << "record head cut at byte " << at;
            return {};
        }
        const auto length = LoadU32le(reinterpret_cast<const uint8_t*>(bytes.data()) + at + 1);
        if (length > bytes.size() - at - 5) {
            ADD_FAILURE() << "record at byte " << at << " runs past the end";
            return {};
        }
        records.push_back({static_cast<uint8_t>(bytes[at]), bytes.substr(at + 5, length)});
        at += 5 + length;
    }
    return records;
}

int32_t IntOf(const Record& r)
{
    return r.payload.size() == 4 ? static_cast<int32_t>(LoadU32le(reinterpret_cast<const uint8_t*>(r.payload.data())))
                                 : 0;
}

// A payload as readable text: printable text quoted, short binaries in hex,
// long ones by length and an FNV-1a hash.
std::string Shown(const std::string& bytes)
{
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
        return "\"" + bytes + "\"";
    char b[32];
    if (bytes.size() > 16) {
        uint64_t hash = 14695981039346656037ull;
        for (unsigned char c : bytes)
            hash = (hash ^ c) * 1099511628211ull;
        std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(hash));
        return std::to_string(bytes.size()) + " bytes " + b;
    }
    std::string out;
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

// The first differences of two equally long or unequal line lists.
void ExpectSameLines(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    EXPECT_EQ(a.size(), b.size());
    int shown = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()) && shown < 20; ++i) {
        if (a[i] != b[i]) {
            ADD_FAILURE() << "record " << i << ": " << a[i] << " | " << b[i];
            ++shown;
        }
    }
}

// The kinds of ids a package carries; each is numbered on its own.
enum class IdKind { SuperSpot, Group, Gel, Value };

// A package as text lines, one per record, with every id replaced by its
// number in order of appearance within its kind (0 stays 0: "none"); and,
// per kind, the ids in that order. An information dump is a set of values:
// each becomes one line (its key, a child its parent's key instead of the
// parent's id), sorted. The path of a gel's image file names the file the
// import copied into the experiment's own images folder, so only its
// presence is compared; the experiment's name, annotation, folder and
// images folder are where the import puts it (name and annotation travel
// in the head records), so they are left out of its dump.
struct NormalizedPackage {
    std::vector<std::string> lines;
    std::map<IdKind, std::vector<int32_t>> order;
};

NormalizedPackage Normalize(const std::vector<Record>& records)
{
    NormalizedPackage out;
    std::map<IdKind, std::map<int32_t, int>> numbers;
    auto number = [&](IdKind kind, int32_t id) {
        if (id == 0)
            return std::string("0");
        auto& known = numbers[kind];
        const auto [it, added] = known.emplace(id, static_cast<int>(known.size()) + 1);
        if (added)
            out.order[kind].push_back(id);
        return "#" + std::to_string(it->second);
    };
    // An integer that names a group or a gel of the package under that key.
    auto integer = [&](const Record& r, const std::string& key) {
        if (key == "GRP_ID" || key == "GROUP_ID")
            return number(IdKind::Group, IntOf(r));
        if (key == "GEL_ID")
            return number(IdKind::Gel, IntOf(r));
        return std::to_string(IntOf(r));
    };
    auto isKey = [](uint8_t t) { return t == tag::kValueKey || t == tag::kGelValueKey; };

    std::size_t i = 0;
    while (i < records.size()) {
        const Record& r = records[i];
        const std::string head = std::string(1, static_cast<char>(r.tag)) + " ";
        if (r.tag == tag::kDumpEntity) {
            out.lines.push_back(head + Shown(r.payload));
            const bool experimentDump = r.payload == "EXPERIMENT";
            std::map<int32_t, std::string> keyOf;  // value id -> key
            std::vector<std::string> values;
            for (++i; i < records.size() && records[i].tag != tag::kDumpEnd;) {
                std::size_t end = i;
                while (end < records.size() && !isKey(records[end].tag) && records[end].tag != tag::kDumpEnd)
                    ++end;
                if (end == records.size() || !isKey(records[end].tag)) {
                    values.push_back("unended value");
                    i = end;
                    break;
                }
                const std::string key = records[end].payload;
                std::string line = key + ":";
                for (std::size_t k = i; k < end; ++k) {
                    const Record& part = records[k];
                    const std::string partHead = std::string(" ") + static_cast<char>(part.tag) + " ";
                    if (part.tag == tag::kValueStart || part.tag == tag::kGelValueStart) {
                        keyOf[IntOf(part)] = key;
                        number(IdKind::Value, IntOf(part));
                    } else if (part.tag == tag::kValueParent || part.tag == tag::kGelValueParent) {
                        const auto parent = keyOf.find(IntOf(part));
                        line += partHead + (parent == keyOf.end() ? "unknown parent" : "parent " + parent->second);
                    } else if (part.tag == tag::kValueInteger || part.tag == tag::kGelValueInteger) {
                        line += partHead + integer(part, key);
                    } else if (key == "FILEPATH") {
                        line += partHead + "<own image file>";
                    } else {
                        line += partHead + Shown(part.payload);
                    }
                }
                const bool placement = experimentDump && (key == "NAME" || key == "ANNOT" || key == "FOLDER_ID" ||
                                                          key == "GELS_PATH");
                if (!placement || line.find(" parent ") != std::string::npos)
                    values.push_back(line);
                i = end + 1;
            }
            std::sort(values.begin(), values.end());
            for (const std::string& value : values)
                out.lines.push_back("  " + value);
            if (i < records.size())
                out.lines.push_back("x " + Shown(records[i].payload));
            ++i;
            continue;
        }
        std::string value;
        switch (r.tag) {
        case tag::kSuperSpot:
        case tag::kSpotSuperSpot:
        case tag::kSetMember:
            value = number(IdKind::SuperSpot, IntOf(r));
            break;
        case tag::kGroupId:
        case tag::kMatchGroupA:
        case tag::kMatchGroupB:
            value = number(IdKind::Group, IntOf(r));
            break;
        case tag::kGelId:
        case tag::kMatchGelA:
        case tag::kMatchGelB:
            value = number(IdKind::Gel, IntOf(r));
            break;
        default:
            value = Shown(r.payload);
            break;
        }
        out.lines.push_back(head + value);
        ++i;
    }
    return out;
}

// Annotations kept per object, as the metadata layer keeps them, so that an
// imported object exports what its source exported.
class StoringMetadata : public PackageMetadata {
public:
    std::string ExportKeys() override { return keys; }
    std::string ExportObjectAnnotations(int, int objectId, int entity) override
    {
        const auto found = annotations.find({entity, objectId});
        return found == annotations.end() ? std::string() : found->second;
    }
    bool ImportKeys(const std::string& text) override
    {
        keys = text;
        return true;
    }
    void ImportObjectAnnotations(int, const std::string& text, int objectId, int, int entity) override
    {
        annotations[{entity, objectId}] = text;
    }
    std::string MetadataXml(int, int, int) override { return {}; }

    std::string keys = "Description;0;\"\"";
    std::map<std::pair<int, int>, std::string> annotations;
};

using IdMap = std::map<int32_t, int32_t>;

class PackageRoundTripTest : public PackageFixture {
protected:
    // Rows of a query, each column as text ("<null>" for NULL).
    std::vector<Strings> Rows(const std::string& sql, int experimentId, int columns)
    {
        std::vector<Strings> rows;
        const QueryOutcome outcome = ForEachRow(Db(), sql, {SqlParam::Int(experimentId)}, [&] {
            Strings row;
            for (int c = 1; c <= columns; ++c) {
                std::string text;
                bool isNull = false;
                if (!Db().ReadText(c, text, &isNull))
                    return false;
                row.push_back(isNull ? "<null>" : text);
            }
            rows.push_back(std::move(row));
            return true;
        });
        EXPECT_EQ(outcome, QueryOutcome::Done) << sql;
        return rows;
    }

    static std::string Mapped(const IdMap& map, const std::string& id)
    {
        if (id == "<null>" || id == "0")
            return id;
        const auto found = map.find(std::stoi(id));
        return found == map.end() ? "unmapped " + id : "#" + std::to_string(found->second);
    }
};

// Source ids and import ids of one kind, both numbered by their place in
// their own package.
IdMap Numbering(const NormalizedPackage& package, IdKind kind)
{
    IdMap map;
    const auto found = package.order.find(kind);
    if (found != package.order.end())
        for (std::size_t i = 0; i < found->second.size(); ++i)
            map[found->second[i]] = static_cast<int32_t>(i + 1);
    return map;
}

// Every row of `source` must be in `imported` as often (rows as joined text).
void ExpectTwins(const std::string& table, const std::vector<std::string>& source,
                 const std::vector<std::string>& imported)
{
    SCOPED_TRACE(table);
    const std::multiset<std::string> have(imported.begin(), imported.end());
    std::multiset<std::string> left = have;
    EXPECT_FALSE(source.empty()) << "the source has no rows to compare";
    for (const std::string& row : source) {
        const auto found = left.find(row);
        if (found == left.end())
            ADD_FAILURE() << "no twin in the import for " << row;
        else
            left.erase(found);
    }
}

TEST_P(PackageRoundTripTest, ExportImportExportGivesTheSamePackageAndTwinRows)
{
    Experiment& source = BuildSource();
    StoringMetadata metadata;
    SetPackageMetadata(&metadata);
    metadata.annotations[{PackageMetadata::kExperiment, source.DatabaseId()}] = "Description;\"run 7\";";
    metadata.annotations[{PackageMetadata::kGroup, source.Item(1)->Id()}] = "Description;\"treated\";";
    metadata.annotations[{PackageMetadata::kGel, source.Item(0)->Item(1)->DatabaseId()}] = "Description;\"b\";";
    const std::vector<int32_t> current = PackageRows(Db()).CurrentSuperSpotIds(source.DatabaseId());
    ASSERT_EQ(current.size(), 2u);
    metadata.annotations[{PackageMetadata::kSuperSpot, current[1]}] = "Description;\"spot 2\";";

    // The import is named after the package file, so both packages carry
    // the same name.
    fs::create_directories(out_ / "first");
    fs::create_directories(out_ / "second");
    ASSERT_TRUE(ExpExchanger(core_).Export(source, (out_ / "first" / "source").string()));
    const fs::path first = out_ / "first" / "source" / "source.exp";
    const int folder = FindOrCreateImportFolder(Db());
    ASSERT_TRUE(ImportExperimentPackage(core_, first.string(), "source", folder)) << Db().ErrorDetails();
    Experiment& imported = OpenImported("source", folder);
    ASSERT_TRUE(ExpExchanger(core_).Export(imported, (out_ / "second" / "source").string()));
    EXPECT_TRUE(core_.askCalls.empty());

    const NormalizedPackage a = Normalize(ParseRecords(ReadAll(first)));
    const NormalizedPackage b = Normalize(ParseRecords(ReadAll(out_ / "second" / "source" / "source.exp")));
    EXPECT_GT(a.lines.size(), 50u);
    ExpectSameLines(a.lines, b.lines);
    // The gel image files beside both packages are the same bytes.
    for (const auto& entry : fs::directory_iterator(first.parent_path())) {
        if (entry.path().extension() != ".tif")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(ReadAll(entry.path()), ReadAll(out_ / "second" / "source" / entry.path().filename()));
    }

    // Rows, table by table, with the ids of each side replaced by their
    // number in that side's package.
    auto compare = [&](const std::string& table, const std::string& sql, int columns,
                       const std::function<std::string(const Strings&, const NormalizedPackage&, int)>& render) {
        std::vector<std::string> rows[2];
        const NormalizedPackage* packages[2] = {&a, &b};
        const int ids[2] = {source.DatabaseId(), imported.DatabaseId()};
        for (int side = 0; side < 2; ++side)
            for (const Strings& row : Rows(sql, ids[side], columns))
                rows[side].push_back(render(row, *packages[side], ids[side]));
        ExpectTwins(table, rows[0], rows[1]);
    };
    auto joined = [](std::initializer_list<std::string> parts) {
        std::string line;
        for (const std::string& p : parts)
            line += p + "|";
        return line;
    };

    compare("tqt_groups", "SELECT id, src_exper_id, src_group_id FROM tqt_groups WHERE exper_id = ?", 3,
            [&](const Strings& r, const NormalizedPackage& p, int) {
                return joined({Mapped(Numbering(p, IdKind::Group), r[0]), r[1], r[2]});
            });
    compare("tqt_gels", "SELECT id FROM tqt_gels WHERE exper_id = ?", 1,
            [&](const Strings& r, const NormalizedPackage& p, int) {
                return joined({Mapped(Numbering(p, IdKind::Gel), r[0])});
            });
    compare("tqt_spots",
            "SELECT gel_id, id, actv, x, y, r, intn, flags, LENGTH(data) FROM tqt_spots"
            " WHERE exper_id = ? AND valid_to IS NULL",
            9, [&](const Strings& r, const NormalizedPackage& p, int) {
                return joined({Mapped(Numbering(p, IdKind::Gel), r[0]), r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]});
            });
    compare("tqt_spot_superspots",
            "SELECT gel_id, spot_id, ss_id FROM tqt_spot_superspots WHERE exper_id = ? AND valid_to IS NULL", 3,
            [&](const Strings& r, const NormalizedPackage& p, int) {
                return joined({Mapped(Numbering(p, IdKind::Gel), r[0]), r[1],
                               Mapped(Numbering(p, IdKind::SuperSpot), r[2])});
            });
    compare("tqt_superspot_sets",
            "SELECT ss_set_id, id, ss_id FROM tqt_superspot_sets WHERE exper_id = ? AND valid_to IS NULL", 3,
            [&](const Strings& r, const NormalizedPackage& p, int) {
                return joined({r[0], r[1], Mapped(Numbering(p, IdKind::SuperSpot), r[2])});
            });
    compare("tqt_superspots",
            "SELECT s.id FROM tqt_superspots s WHERE s.id IN"
            " (SELECT ss_id FROM tqt_superspot_sets WHERE exper_id = ? AND valid_to IS NULL)",
            1, [&](const Strings& r, const NormalizedPackage& p, int) {
                return joined({Mapped(Numbering(p, IdKind::SuperSpot), r[0])});
            });
    // A match is known by its two gels; its vectors and mesh nodes by the
    // match.
    const std::string matchOfRow = "(SELECT m.gel0_id FROM tqt_matches m WHERE m.id = t.match_id),"
                                   " (SELECT m.gel1_id FROM tqt_matches m WHERE m.id = t.match_id)";
    const std::string ownMatches = " t.match_id IN (SELECT id FROM tqt_matches WHERE exper0_id = ?)";
    compare("tqt_matches",
            "SELECT gel0_id, gel1_id, exper1_id - exper0_id FROM tqt_matches WHERE exper0_id = ?", 3,
            [&](const Strings& r, const NormalizedPackage& p, int) {
                const IdMap gels = Numbering(p, IdKind::Gel);
                return joined({Mapped(gels, r[0]), Mapped(gels, r[1]), r[2]});
            });
    compare("tqt_vectors",
            "SELECT " + matchOfRow + ", spot0_id, spot1_id, vec_type FROM tqt_vectors t WHERE" + ownMatches +
                " AND t.valid_to IS NULL",
            5, [&](const Strings& r, const NormalizedPackage& p, int) {
                const IdMap gels = Numbering(p, IdKind::Gel);
                return joined({Mapped(gels, r[0]), Mapped(gels, r[1]), r[2], r[3], r[4]});
            });
    compare("tqt_mesh_coords",
            "SELECT " + matchOfRow + ", row_id, col_id, inverse, x0, y0, x1, y1 FROM tqt_mesh_coords t WHERE" +
                ownMatches + " AND t.valid_to IS NULL",
            9, [&](const Strings& r, const NormalizedPackage& p, int) {
                const IdMap gels = Numbering(p, IdKind::Gel);
                return joined({Mapped(gels, r[0]), Mapped(gels, r[1]), r[2], r[3], r[4], r[5], r[6], r[7], r[8]});
            });
    compare("tqt_analysis_sets",
            "SELECT anset_id, ss_id, removed FROM tqt_analysis_sets WHERE exper_id = ? AND valid_to IS NULL", 3,
            [&](const Strings& r, const NormalizedPackage& p, int) {
                return joined({r[0], Mapped(Numbering(p, IdKind::SuperSpot), r[1]), r[2]});
            });
    // Information: the object a value belongs to and the ids it names are
    // mapped; a child names its parent's key. The import gives the
    // experiment its own name, folder and images folder and each gel its
    // own image path, and each operation counts its own rows.
    compare("tqt_object_info",
            "SELECT t.object_type, t.object_id, t.info_type, t.value_str, t.value_int, t.value_real,"
            " (SELECT p.info_type FROM tqt_object_info p WHERE p.id = t.object_info_id)"
            " FROM tqt_object_info t WHERE t.exper_id = ? AND t.valid_to IS NULL AND t.object_type <> 'OPERATION'"
            " AND NOT (t.object_type = 'EXPERIMENT' AND t.info_type IN ('NAME','FOLDER_ID','GELS_PATH'))"
            " AND NOT (t.object_type = 'GEL' AND t.info_type = 'FILEPATH')",
            7, [&](const Strings& r, const NormalizedPackage& p, int experimentId) {
                const std::string& type = r[0];
                std::string object = r[1];
                if (type == "GEL")
                    object = Mapped(Numbering(p, IdKind::Gel), object);
                else if (type == "GEL_GROUP")
                    object = Mapped(Numbering(p, IdKind::Group), object);
                else if (type == "SUPERSPOT")
                    object = Mapped(Numbering(p, IdKind::SuperSpot), object);
                else if (object == std::to_string(experimentId))
                    object = "own";
                std::string number = r[4];
                if (r[2] == "GRP_ID" || r[2] == "GROUP_ID")
                    number = Mapped(Numbering(p, IdKind::Group), number);
                else if (r[2] == "GEL_ID")
                    number = Mapped(Numbering(p, IdKind::Gel), number);
                return joined({type, object, r[2], r[3], number, r[5], r[6]});
            });
}

// Three gels of one name (from three folders) came back as gelA, gelA_2 and
// gelA_3: the export gives their image files names of their own, and the
// import names each gel after its file.
TEST_P(PackageRoundTripTest, GelsOfOneNameKeepTheirNamesAndImagesThroughARoundTrip)
{
    Experiment& source = Create("same names");
    GelGroup& group = *source.CreateGroup();
    for (int i = 0; i < 3; ++i) {
        // Each gel its own picture, so that a swap would show.
        const auto png = imagefiles::Png(20 + i, 18, {0, 8, false}, [i](int r, int c) {
            const auto v = static_cast<uint16_t>((r * (5 + i) + c * 3 + 40 * i) % 220);
            return imagefiles::Rgb{v, v, v};
        });
        const std::string path =
            sources_.WriteFile("run" + std::to_string(i) + "-gelA.png", std::string(png.begin(), png.end())).string();
        const fs::path folder = fs::path(path).parent_path() / ("run" + std::to_string(i));
        fs::create_directories(folder);
        fs::rename(path, folder / "gelA.png");
        ASSERT_NE(group.AddGelForFile((folder / "gelA.png").string()), nullptr);
    }
    ASSERT_TRUE(ExpExchanger(core_).Export(source, (out_ / "same").string()));
    const int folder = FindOrCreateImportFolder(Db());
    ASSERT_TRUE(ImportExperimentPackage(core_, (out_ / "same" / "same.exp").string(), "same", folder))
        << Db().ErrorDetails();
    Experiment& imported = OpenImported("same", folder);
    ASSERT_EQ(imported.GetCount(), 1);
    GelGroup& back = *imported.Item(0);
    ASSERT_EQ(back.GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Gel& before = *group.Item(i);
        Gel& after = *back.Item(i);
        EXPECT_EQ(after.GetName(), "gelA");
        GelImageLock a(before);
        GelImageLock b(after);
        ASSERT_TRUE(a.Ok() && b.Ok());
        const Image16& x = before.RawImage();
        const Image16& y = after.RawImage();
        ASSERT_EQ(y.width, x.width);
        ASSERT_EQ(y.height, x.height);
        bool same = true;
        for (int r = 0; r < x.height && same; ++r)
            for (int c = 0; c < x.width && same; ++c)
                same = *x.PixelAt(r, c) == *y.PixelAt(r, c);
        EXPECT_TRUE(same) << "the gel came back with another image";
    }
    EXPECT_TRUE(core_.askCalls.empty());
}

TQ_INSTANTIATE_ENGINES(PackageRoundTripTest);

}  // namespace
