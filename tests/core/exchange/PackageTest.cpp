// Experiment packages on every engine: export, import into "Imported
// Experiments", damaged and hostile packages, a cancelled export, and the
// set masks of older spot records.

#include "core/exchange/UnfinishedImports.h"
#include "tests/core/exchange/PackageTestFixture.h"

#include "core/exchange/PackageTags.h"
#include "core/multimatch/MultiMatch.h"
#include "core/settings/CoreSettings.h"
#include "tests/support/FullDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <set>

#include <sys/stat.h>

namespace {

using namespace packagetest;

class PackageTest : public PackageFixture {
protected:
    // The import of `name` was refused for an id (`what`) defined again by
    // the record at `offset`: the reason says so, and only the empty
    // "[aborted]" experiment marks the attempt.
    void ExpectRefusedForARepeat(const std::string& reason, const std::string& what, std::size_t offset,
                                 const std::string& name, int folder)
    {
        EXPECT_NE(reason.find(what), std::string::npos) << reason;
        EXPECT_NE(reason.find(" is defined a second time by the record at byte " + std::to_string(offset)),
                  std::string::npos)
            << reason;
        const std::string aborted = name + " [aborted]";
        EXPECT_NE(reason.find("'" + aborted + "'"), std::string::npos) << reason;
        EXPECT_EQ(ExperimentStore(Db()).FindExperimentByName(&name, folder), 0) << "imported in part as a success";
        const int id = ExperimentStore(Db()).FindExperimentByName(&aborted, folder);
        ASSERT_NE(id, 0);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE exper_id = ? AND valid_to IS NULL AND NOT "
                        "(object_type = 'EXPERIMENT' AND info_type IN ('NAME','FOLDER_ID','GELS_PATH'))",
                        {SqlParam::Int(id)}),
                  0)
            << "something of the refused package was kept";
        EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_vectors v JOIN tqt_matches m ON v.match_id = m.id WHERE "
                        "m.exper0_id = ? AND v.valid_to IS NULL",
                        {SqlParam::Int(id)}),
                  0)
            << "match vectors of the refused package were kept";
    }

    // One record of each part a package has, as small as each can be, up to
    // the analysis sets.
    static PackageBytes SmallPackageUpToTheSets()
    {
        const auto spot = MakeSpot(1, 3, 0);
        PackageBytes p = OneGelPackage("g.tif");
        p.Int(']', 7).Spot(*spot).Text('v', "GEL").Int('g', 5).Int('u', 1).Text('i', "N").Text('x', "").Int('^', 7);
        p.Int('r', 1).Int('X', 1).Int('s', 1).Int('Y', 1).Raw('J', "\x01").Int('7', 0).Int('8', 0);
        p.Int('9', 1).Int(':', 1).Raw(';', std::string(32, '\0')).Int('9', 0).Int(':', 0).Text('o', "");
        p.Text('v', "EXPERIMENT").Int('b', 8).Int('t', 2).Text('d', "K").Text('x', "");
        return p;
    }
};

TEST_P(PackageTest, ExportThenImportGivesAnEqualExperimentNamedAfterTheFile)
{
    Experiment& source = BuildSource();
    const Strings before = Describe(source);
    ASSERT_TRUE(ExpExchanger(core_).Export(source, (out_ / "gel.run1").string())) << Db().ErrorDetails();
    EXPECT_TRUE(core_.askCalls.empty());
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
    fs::create_directories(out_ / "run7");
    EXPECT_FALSE(ExpExchanger(core_).Export(source, (out_ / "run7.EXP").string()));
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, "Cannot create folder in " + out_.Path().string());
    EXPECT_TRUE(fs::is_empty(out_ / "run7"));
}

TEST_P(PackageTest, ACancelledExportLeavesNothingThatLooksLikeAPackage)
{
    Experiment& source = BuildSource();
    for (int cancelAt = 1; cancelAt <= 6; ++cancelAt) {
        SCOPED_TRACE(cancelAt);
        RecordingProgressScope scope;
        scope.cancelAtYield = cancelAt;
        EXPECT_FALSE(ExpExchanger(core_).Export(source, (out_ / "run").string()));
        EXPECT_TRUE(fs::is_empty(out_.Path()));
    }
}

// The pages of a tmpfs that a file of that size takes.
uint64_t PageRoundedSize(uint64_t bytes)
{
    constexpr uint64_t kPage = 4096;
    return (bytes + kPage - 1) / kPage * kPage;
}

// An export whose gel image could not be written (a full disk) said "Cannot
// save gel" and then put the package folder into place with the gels that
// fit: a package that imports only up to the missing gel.
TEST_P(PackageTest, AnExportOntoAFullDiskFailsAndLeavesNothingThatLooksLikeAPackage)
{
    Experiment& source = BuildSource();
    // What a whole export writes: three gel image files, then the package
    // file as it is put under its name.
    uint64_t whole = 0;
    {
        testenv::DiskSpaceLimit unlimited(std::numeric_limits<uint64_t>::max());
        ASSERT_TRUE(ExpExchanger(core_).Export(source, (out_ / "whole").string()));
        whole = unlimited.Written();
    }
    const uint64_t firstGel = fs::file_size(out_ / "whole" / "a.tif");
    using testenv::FullDiskKind;
    struct Row {
        FullDiskKind kind;
        uint64_t freeBytes;
        std::string said;  // how the warning begins; "" for the package file's
    };
    const Row rows[] = {
        {FullDiskKind::Tmpfs, PageRoundedSize(firstGel), "Cannot save gel: "},
        {FullDiskKind::WriteSeam, 0, "Cannot save gel: a\n(cause[#3]: 'cannot write"},
        {FullDiskKind::WriteSeam, firstGel + 10, "Cannot save gel: b\n(cause[#3]: 'cannot write"},
        {FullDiskKind::WriteSeam, whole - 1, ""},
    };
    for (const Row& row : rows) {
        testenv::FullDisk disk(row.kind, row.freeBytes);
        SCOPED_TRACE(disk.Describe());
        if (!disk.CanRun())
            continue;
        core_.askCalls.clear();
        EXPECT_FALSE(ExpExchanger(core_).Export(source, (disk.Folder() / "run").string()));
        ASSERT_EQ(core_.askCalls.size(), 1u);
        const std::string said =
            row.said.empty() ? "Cannot save " + (disk.Folder() / "run" / "run.exp").string() + "\n(" : row.said;
        EXPECT_EQ(core_.askCalls[0].text.rfind(said, 0), 0u) << core_.askCalls[0].text;
        EXPECT_NE(core_.askCalls[0].text.find("No space left on device"), std::string::npos);
        EXPECT_TRUE(fs::is_empty(disk.Folder())) << "no package folder and no temporary one";
    }
}

// An import whose gel images could not be stored in the experiment's folder
// (a full disk) succeeded: its gels pointed into the package folder.
TEST_P(PackageTest, AnImportWhoseImagesCannotBeStoredEndsAbortedWithNothingKept)
{
    Experiment& source = BuildSource();
    ASSERT_TRUE(ExpExchanger(core_).Export(source, (out_ / "pkg").string()));
    const fs::path package = out_ / "pkg" / "pkg.exp";
    // The stored image of a gel is as large as its file in the package.
    const uint64_t firstGel = fs::file_size(out_ / "pkg" / "a.tif");
    const int folder = FindOrCreateImportFolder(Db());
    using testenv::FullDiskKind;
    testenv::ForEachFullDisk({{FullDiskKind::Tmpfs, PageRoundedSize(firstGel)},
                              {FullDiskKind::WriteSeam, 0},
                              {FullDiskKind::WriteSeam, firstGel + 10}},
                             [&](const testenv::FullDisk& disk, int row) {
        const std::string name = "full" + std::to_string(row);
        Db().SetDefaultImagesPath(disk.Folder().string());
        EXPECT_TRUE(Db().Commit());
        core_.askCalls.clear();
        std::string reason;
        EXPECT_FALSE(ImportExperimentPackage(core_, package.string(), name, folder, &reason));
        EXPECT_NE(reason.find("could not be stored in the experiment's folder"), std::string::npos) << reason;
        ASSERT_FALSE(core_.askCalls.empty());
        EXPECT_EQ(core_.askCalls[0].text.rfind("Cannot save gel: ", 0), 0u) << core_.askCalls[0].text;
        const std::string aborted = name + " [aborted]";
        const Strings names = ExperimentNamesIn(folder);
        EXPECT_EQ(std::count(names.begin(), names.end(), aborted), 1);
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << "nothing under the plain name";
        const int id = ExperimentStore(Db()).FindExperimentByName(&aborted, folder);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE exper_id = ? AND object_type = 'GEL' "
                        "AND valid_to IS NULL",
                        {SqlParam::Int(id)}),
                  0)
            << "no gel is kept";
        // No image is left in the experiment's folder: neither a half-written
        // one nor the whole images of the gels stored before the disk filled.
        for (const auto& entry : fs::recursive_directory_iterator(disk.Folder()))
            EXPECT_TRUE(entry.is_directory()) << entry.path();
    });
    Db().SetDefaultImagesPath(images_.string());
    EXPECT_TRUE(Db().Commit());
}

TEST_P(PackageTest, ByteFlipsInEveryRecordAreCleanErrors)
{
    if (!IsSqlite())
        GTEST_SKIP() << "the sweep reads packages, not engines: SQLite only";
    const auto spot1 = MakeSpot(1, 3, 2);
    const auto spot2 = MakeSpot(2, 5, 0);
    std::string mesh(32, '\0');
    mesh[7] = 0x40;
    PackageBytes p = OneGelPackage("g.tif");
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
    ASSERT_TRUE(ImportExperimentPackage(core_, package.string(), "whole", folder));
    auto importBytes = [&](const std::string& b) {
        WriteAll(package, b);
        // a damaged package may import or be refused; the sweep checks what is left behind
        static_cast<void>(ImportExperimentPackage(core_, package.string(), "sweep", folder));
    };
    // Flipping every byte would take a thousand imports; a package can only
    // be damaged in its magic, a tag, a length or a payload, so each record
    // is flipped in each of those places (cuts: the every-prefix sweep).
    std::set<std::size_t> flips{0, 9};
    for (std::size_t start : p.RecordStarts()) {
        const std::size_t length = LoadU32le(reinterpret_cast<const uint8_t*>(bytes.data()) + start + 1);
        for (std::size_t at : {start, start + 4, start + 5 + length / 2})
            flips.insert(at);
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
    EXPECT_EQ(std::distance(fs::directory_iterator(out_ / "sweep"), fs::directory_iterator()), 2);
}

TEST_P(PackageTest, EveryPrefixOfASmallPackageStopsCleanly)
{
    if (!IsSqlite())
        GTEST_SKIP() << "the sweep reads packages, not engines: SQLite only";
    // Every import commits several times, and this runs one import per
    // byte.
    PackageBytes p = SmallPackageUpToTheSets();
    p.Int('l', 2).Int('n', 7).Text('y', "").Text('z', "");
    const std::string bytes = p.Bytes();
    const fs::path package = HandMadePackage("cut", bytes);
    std::set<std::size_t> boundaries(p.RecordStarts().begin(), p.RecordStarts().end());
    boundaries.insert(bytes.size());
    const std::size_t magic = std::string(packagetag::kMagic).size();
    const int folder = FindOrCreateImportFolder(Db());
    int stopped = 0;
    int complete = 0;
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        WriteAll(package, bytes.substr(0, n));
        std::string reason;
        const bool imported = ImportExperimentPackage(core_, package.string(), "cut", folder, &reason);
        // A cut between two records leaves a shorter package that reads to
        // its end; any other cut stops the reader, and says why.
        if (boundaries.count(n) == 0 || n < magic) {
            EXPECT_FALSE(imported);
        }
        EXPECT_EQ(reason.empty(), imported) << reason;
        if (!imported && n >= magic) {
            EXPECT_NE(reason.find("byte"), std::string::npos) << "the reason names the offset: " << reason;
        }
        if (n >= magic)
            (imported ? complete : stopped) += 1;
    }
    EXPECT_TRUE(ui_.errors.empty());
    // Without the whole magic nothing is stored; every other stop is an
    // experiment named "<name> [aborted]".
    const Strings names = ExperimentNamesIn(folder);
    const auto aborted = std::count_if(names.begin(), names.end(), [](const std::string& name) {
        return name.rfind("cut [aborted]", 0) == 0;
    });
    EXPECT_EQ(aborted, stopped);
    EXPECT_EQ(names.size(), bytes.size() - magic);
    EXPECT_EQ(complete + stopped, static_cast<int>(bytes.size() - magic));
    // Nothing was written beside the package; the images went to the
    // experiments' own folders.
    EXPECT_EQ(std::distance(fs::directory_iterator(out_.Path()), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(out_ / "cut"), fs::directory_iterator()), 2);
    for (const auto& entry : fs::directory_iterator(images_))
        EXPECT_EQ(entry.path().filename().string().rfind("exp", 0), 0u) << entry.path();
}

// A package cut exactly between two records read to its end and was taken
// for a complete, shorter experiment. Where the records announce what
// follows, the import now ends "[aborted]" and keeps nothing; the rows
// marked Shorter are the cuts that no record of the package can tell from a
// complete package.
TEST_P(PackageTest, EveryRecordBoundaryOfASmallPackageImportsWholeOrEndsAbortedWithNothingKept)
{
    if (!IsSqlite())
        GTEST_SKIP() << "the cuts test the reader, not the engines: SQLite only";
    PackageBytes p = SmallPackageUpToTheSets();
    p.Text('v', "ANALYS_SET").Int('b', 9).Int('w', 2).Text('e', "Set").Text('d', "NAME").Text('x', "");
    p.Int('l', 2).Int('n', 7).Text('y', "").Text('z', "");
    const std::string bytes = p.Bytes();
    std::vector<std::size_t> cuts = p.RecordStarts();
    cuts.push_back(bytes.size());

    enum class Outcome { Aborted, Shorter, Whole };
    struct Row {
        const char* cutBefore;  // the first record left out
        Outcome outcome;
    };
    const Row rows[] = {
        {"'!' version", Outcome::Aborted},
        {"'\"' name", Outcome::Aborted},
        {"'#' annotation", Outcome::Aborted},
        {"'$' group position", Outcome::Shorter},  // a package may have no groups
        {"'%' group name", Outcome::Aborted},
        {"'p' group colour", Outcome::Aborted},
        {"'&' group annotation", Outcome::Aborted},
        {"'q' group id", Outcome::Aborted},
        {"''' gel file", Outcome::Shorter},  // a group may have no gels
        {"'>' gel time", Outcome::Aborted},
        {"'(' gel annotation", Outcome::Aborted},
        {"'K' technical notes", Outcome::Aborted},
        {"'/' average byte", Outcome::Aborted},
        {"'W' gel id", Outcome::Aborted},
        {"']' spot's superspot", Outcome::Shorter},  // a gel may have no spots
        {"'1' spot", Outcome::Aborted},
        {"'v' gel dump", Outcome::Shorter},  // older packages have no gel dumps
        {"'g' gel value", Outcome::Aborted},
        {"'u' gel value integer", Outcome::Aborted},
        {"'i' gel value key", Outcome::Aborted},
        {"'x' gel dump end", Outcome::Aborted},
        {"'^' superspot", Outcome::Aborted},
        {"'r' match", Outcome::Aborted},
        {"'X' match gel A", Outcome::Aborted},
        {"'s' match group B", Outcome::Aborted},
        {"'Y' match gel B", Outcome::Aborted},
        {"'J' vector kind", Outcome::Aborted},
        {"'7' vector spot A", Outcome::Aborted},
        {"'8' vector spot B", Outcome::Aborted},
        {"'9' mesh rows", Outcome::Aborted},
        {"':' mesh columns", Outcome::Aborted},
        {"';' forward mesh", Outcome::Aborted},
        {"'9' inverse mesh rows", Outcome::Aborted},
        {"':' inverse mesh columns", Outcome::Aborted},
        {"'o' match end", Outcome::Aborted},
        {"'v' experiment dump", Outcome::Aborted},
        {"'b' experiment value", Outcome::Aborted},
        {"'t' experiment value integer", Outcome::Aborted},
        {"'d' experiment value key", Outcome::Aborted},
        {"'x' experiment dump end", Outcome::Aborted},
        {"'v' analysis-set dump", Outcome::Shorter},  // older packages have none
        {"'b' analysis-set value", Outcome::Aborted},
        {"'w' analysis-set object", Outcome::Aborted},
        {"'e' analysis-set value text", Outcome::Aborted},
        {"'d' analysis-set value key", Outcome::Aborted},
        {"'x' analysis-set dump end", Outcome::Aborted},
        {"'l' announced set", Outcome::Aborted},
        {"'n' set member", Outcome::Aborted},
        {"'y' added members end", Outcome::Aborted},
        {"'z' removed members end", Outcome::Aborted},
        {"nothing: the whole package", Outcome::Whole},
    };
    ASSERT_EQ(std::size(rows), cuts.size());
    const fs::path package = HandMadePackage("cut", bytes);
    const int folder = FindOrCreateImportFolder(Db());
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        SCOPED_TRACE(std::string("cut before ") + rows[i].cutBefore);
        WriteAll(package, bytes.substr(0, cuts[i]));
        const std::string name = "cut " + std::to_string(i);
        const bool imported = ImportExperimentPackage(core_, package.string(), name, folder);
        EXPECT_EQ(imported, rows[i].outcome != Outcome::Aborted);
        const std::string stored = imported ? name : name + " [aborted]";
        const int id = ExperimentStore(Db()).FindExperimentByName(&stored, folder);
        ASSERT_NE(id, 0);
        const SqlParams experiment{SqlParam::Int(id)};
        const int groups = Count("SELECT COUNT(*) FROM tqt_object_info WHERE exper_id = ? AND object_type = "
                                 "'GEL_GROUP' AND info_type = 'POSITION' AND valid_to IS NULL",
                                 experiment);
        const int spots = Count("SELECT COUNT(*) FROM tqt_spots WHERE exper_id = ? AND valid_to IS NULL", experiment);
        const int values = Count("SELECT COUNT(*) FROM tqt_object_info WHERE exper_id = ? AND valid_to IS NULL AND "
                                 "NOT (object_type = 'EXPERIMENT' AND info_type IN ('NAME','FOLDER_ID','GELS_PATH'))",
                                 experiment);
        const int sets =
            Count("SELECT COUNT(*) FROM tqt_superspot_sets WHERE exper_id = ? AND valid_to IS NULL", experiment) +
            Count("SELECT COUNT(*) FROM tqt_analysis_sets WHERE exper_id = ? AND valid_to IS NULL", experiment);
        // A match's vectors and mesh rows come before its counts: a cut
        // among them leaves a match the gels' deletion cannot find by them.
        const SqlParams matchesOf{SqlParam::Int(id), SqlParam::Int(id)};
        const int matchRows =
            Count("SELECT COUNT(*) FROM tqt_vectors v JOIN tqt_matches m ON v.match_id = m.id WHERE (m.exper0_id = "
                  "? OR m.exper1_id = ?) AND v.valid_to IS NULL",
                  matchesOf) +
            Count("SELECT COUNT(*) FROM tqt_mesh_coords c JOIN tqt_matches m ON c.match_id = m.id WHERE "
                  "(m.exper0_id = ? OR m.exper1_id = ?) AND c.valid_to IS NULL",
                  matchesOf);
        // The gel image files the import stored in the experiment's folder.
        std::vector<fs::path> images;
        std::error_code error;
        for (fs::recursive_directory_iterator it(images_ / ("exp" + std::to_string(id)), error), end;
             !error && it != end; it.increment(error)) {
            if (!it->is_directory())
                images.push_back(it->path());
        }
        if (rows[i].outcome == Outcome::Aborted) {
            // Nothing of an aborted import is kept, not even the files.
            EXPECT_EQ(groups, 0);
            EXPECT_EQ(spots, 0);
            EXPECT_EQ(values, 0);
            EXPECT_EQ(sets, 0);
            EXPECT_EQ(matchRows, 0);
            EXPECT_TRUE(images.empty()) << images.front();
        } else if (rows[i].outcome == Outcome::Whole) {
            EXPECT_EQ(images.size(), 1u) << "the gel's stored image";
            EXPECT_EQ(groups, 1);
            EXPECT_EQ(spots, 1);
            EXPECT_GT(sets, 0);
            EXPECT_GT(matchRows, 0);
        }
    }
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(PackageTest, DamagedLengthsAnywhereStopTheImportAsAborted)
{
    const auto spot = MakeSpot(1, 3, 2);
    struct Row {
        const char* name;
        std::string bytes;
    };
    const Row rows[] = {
        {"a negative text length", OneGelPackage("g.tif").WithLength('K', 0xFFFFFFFFu, "notes").Bytes()},
        {"a text length past the end", OneGelPackage("g.tif").WithLength('K', 1000, "notes").Bytes()},
        {"a huge spot record", OneGelPackage("g.tif").Int(']', 0).WithLength('1', 0x7FFFFFF0u, "xx").Bytes()},
        {"a negative spot record", OneGelPackage("g.tif").Int(']', 0).WithLength('1', 0x80000000u, "").Bytes()},
        {"a spot record past the end", OneGelPackage("g.tif").Int(']', 0).WithLength('1', 5000, "short").Bytes()},
        {"a negative mesh", OneGelPackage("g.tif")
                                .Int(']', 0)
                                .Spot(*spot)
                                .Int('r', 1)
                                .Int('X', 1)
                                .Int('s', 1)
                                .Int('Y', 1)
                                .Int('9', 1)
                                .Int(':', 1)
                                .WithLength(';', 0xFFFFFFE0u, "")
                                .Bytes()},
        {"a mesh length past the end", OneGelPackage("g.tif")
                                           .Int('r', 1)
                                           .Int('X', 1)
                                           .Int('s', 1)
                                           .Int('Y', 1)
                                           .Int('9', 1)
                                           .Int(':', 1)
                                           .WithLength(';', 32, "1234")
                                           .Bytes()},
        {"a huge unknown record", OneGelPackage("g.tif").WithLength('Q', 0x7FFFFFFFu, "").Bytes()},
        {"a negative length in a dump", OneGelPackage("g.tif")
                                            .Text('v', "EXPERIMENT")
                                            .Int('b', 1)
                                            .WithLength('e', 0xFFFFFFFFu, "v")
                                            .Text('d', "KEY")
                                            .Bytes()},
        {"a length field cut after two bytes", OneGelPackage("g.tif").Bytes() + std::string("K\x01\x00", 3)},
    };
    const int folder = FindOrCreateImportFolder(Db());
    std::size_t imports = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path file = HandMadePackage("bad", row.bytes);
        EXPECT_FALSE(ImportExperimentPackage(core_, file.string(), "bad", folder));
        EXPECT_EQ(ExperimentNamesIn(folder).size(), ++imports);
        fs::remove_all(out_ / "bad");
    }
    for (const std::string& name : ExperimentNamesIn(folder))
        EXPECT_EQ(name.rfind("bad [aborted]", 0), 0u) << name;
    EXPECT_TRUE(ui_.errors.empty());
    EXPECT_TRUE(fs::is_empty(out_.Path()));
}

TEST_P(PackageTest, HostileImageNamesStopTheImportAsAborted)
{
    const int folder = FindOrCreateImportFolder(Db());
    const Strings names = {"../g.tif", "/etc/passwd", "sub/g.tif", "..", "bad.exp", ""};
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const std::string packageName = i == 4 ? "bad" : "p" + std::to_string(i);
        const fs::path file = HandMadePackage(packageName, OneGelPackage(names[i]).Bytes());
        EXPECT_FALSE(ImportExperimentPackage(core_, file.string(), "hostile", folder));
    }
    const Strings expected = {"hostile [aborted]", "hostile [aborted] 2", "hostile [aborted] 3",
                              "hostile [aborted] 4", "hostile [aborted] 5", "hostile [aborted] 6"};
    EXPECT_EQ(ExperimentNamesIn(folder), expected);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_gels"), 0);
}

TEST_P(PackageTest, APackageOfAnotherVersionIsRefusedAtOnce)
{
    const int folder = FindOrCreateImportFolder(Db());
    PackageBytes p;
    p.Int('!', 3).Int('$', 1).Text('%', "never");
    const fs::path file = HandMadePackage("v3", p.Bytes());
    EXPECT_FALSE(ImportExperimentPackage(core_, file.string(), "v3", folder));
    EXPECT_EQ(ExperimentNamesIn(folder), Strings{"v3 [aborted]"});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_groups"), 0);
    // Without the magic nothing is stored at all.
    const fs::path noMagic = HandMadePackage("nomagic", "EXPERIMEN");
    EXPECT_FALSE(ImportExperimentPackage(core_, noMagic.string(), "nomagic", folder));
    EXPECT_EQ(ExperimentNamesIn(folder), Strings{"v3 [aborted]"});
}

// Every id a package defines, defined a second time: the package is damaged
// and refused with the repeating record's byte offset, like any other
// damage; nothing of it is kept but the empty "[aborted]" experiment. The
// same package with a fresh id imports whole.
TEST_P(PackageTest, APackageThatDefinesAnIdTwiceIsRefusedWithTheRecordsOffset)
{
    const auto secondGel = [](PackageBytes& p, int32_t id) {
        p.Text('\'', "g.tif").Int('>', 0).Text('(', "").Text('K', "").Raw('/', std::string(1, '\0')).Int('W', id);
    };
    struct Row {
        const char* name;
        const char* what;  // as the refusal names the id
        std::function<void(PackageBytes&)> before;
        std::function<void(PackageBytes&, int32_t)> define;  // the record that defines the id again
        std::function<void(PackageBytes&)> after;
        int32_t fresh;  // an id that is not defined yet
    };
    const auto nothing = [](PackageBytes&) {};
    const Row rows[] = {
        {"a second gel with the first gel's id", "gel id 1 of group 1", nothing,
         [&](PackageBytes& p, int32_t id) { secondGel(p, id); }, nothing, 2},
        {"a second group with the first group's id", "group id 1", nothing,
         [](PackageBytes& p, int32_t id) {
             p.Int('$', 2).Text('%', "H").Int('p', 0x0200FF00).Text('&', "").Int('q', id);
         },
         nothing, 2},
        {"a spot id twice in a gel", "spot id 1 of gel",
         [](PackageBytes& p) { p.Int(']', 0).Spot(*MakeSpot(1, 3, 0)).Int(']', 0); },
         [](PackageBytes& p, int32_t id) { p.Spot(*MakeSpot(id, 9, 0)); }, nothing, 2},
        {"a superspot id twice", "superspot id 7", [](PackageBytes& p) { p.Int('^', 7); },
         [](PackageBytes& p, int32_t id) { p.Int('^', id); }, nothing, 8},
        {"a value id twice in the experiment's information", "value id 8",
         [](PackageBytes& p) { p.Text('v', "EXPERIMENT").Int('b', 8).Int('t', 2).Text('d', "K"); },
         [](PackageBytes& p, int32_t id) { p.Int('b', id); },
         [](PackageBytes& p) { p.Int('t', 3).Text('d', "L").Text('x', ""); }, 9},
        {"a value id twice in a gel's information", "value id 5 of a gel's information",
         [](PackageBytes& p) { p.Text('v', "GEL").Int('g', 5).Int('u', 1).Text('i', "N"); },
         [](PackageBytes& p, int32_t id) { p.Int('g', id); },
         // Today's packages, whose gels have dumps, end with the experiment's.
         [](PackageBytes& p) { p.Int('u', 2).Text('i', "M").Text('x', "").Text('v', "EXPERIMENT").Text('x', ""); },
         6},
        {"an analysis set id twice", "analysis set id 4",
         [](PackageBytes& p) { p.Text('v', "ANALYS_SET").Text('x', "").Int('l', 4).Text('y', "").Text('z', ""); },
         [](PackageBytes& p, int32_t id) { p.Int('l', id); },
         [](PackageBytes& p) { p.Text('y', "").Text('z', ""); }, 5},
    };
    const int folder = FindOrCreateImportFolder(Db());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        // The first definition of every row's id is 1 for gels and groups
        // (OneGelPackage), else made by `before`; `define` ends with the
        // record that holds the id.
        PackageBytes damaged = OneGelPackage("g.tif");
        row.before(damaged);
        row.define(damaged, row.fresh - 1);
        const std::size_t repeat = damaged.RecordStarts().back();  // the record with the id
        row.after(damaged);
        const fs::path file = HandMadePackage("twice", damaged.Bytes());
        const std::string name = "twice " + std::to_string(i);
        std::string reason;
        EXPECT_FALSE(ImportExperimentPackage(core_, file.string(), name, folder, &reason));
        ExpectRefusedForARepeat(reason, row.what, repeat, name, folder);
        fs::remove_all(out_ / "twice");

        PackageBytes sound = OneGelPackage("g.tif");
        row.before(sound);
        row.define(sound, row.fresh);
        row.after(sound);
        const fs::path good = HandMadePackage("fresh", sound.Bytes());
        EXPECT_TRUE(ImportExperimentPackage(core_, good.string(), "fresh " + std::to_string(i), folder, &reason))
            << reason;
        fs::remove_all(out_ / "fresh");
    }
}

// Regression: a package whose second gel repeated the first gel's id
// imported "successfully" with 3 of its 6 matches, the second gel's taking
// the first's place and its own lost, and nothing was said.
TEST_P(PackageTest, AnExportedPackageWhoseSecondGelRepeatsTheFirstGelsIdIsRefused)
{
    Experiment& source = BuildSource();
    ASSERT_TRUE(ExpExchanger(core_).Export(source, (out_ / "repeat").string()));
    const fs::path package = out_ / "repeat" / "repeat.exp";
    std::string bytes = ReadAll(package);
    // The records, walked by their lengths: the two 'W' records of the
    // first group's gels.
    std::vector<std::size_t> gelIds;
    for (std::size_t at = 10; at + 5 <= bytes.size();) {
        const uint32_t length = LoadU32le(reinterpret_cast<const uint8_t*>(bytes.data() + at + 1));
        if (bytes[at] == 'W')
            gelIds.push_back(at);
        at += 5 + length;
    }
    ASSERT_EQ(gelIds.size(), 3u);
    bytes.replace(gelIds[1] + 5, 4, bytes.substr(gelIds[0] + 5, 4));
    WriteAll(package, bytes);

    const int folder = FindOrCreateImportFolder(Db());
    std::string reason;
    EXPECT_FALSE(ImportExperimentPackage(core_, package.string(), "repeat", folder, &reason));
    ExpectRefusedForARepeat(reason, "gel id", gelIds[1], "repeat", folder);
    EXPECT_EQ(ExperimentNamesIn(folder), Strings{"repeat [aborted]"});
}

TEST_P(PackageTest, LegacySetMaskFivePutsTheSpotInSetsOneAndThree)
{
    const int folder = FindOrCreateImportFolder(Db());
    PackageBytes p = OneGelPackage("g.tif");
    const auto spot1 = MakeSpot(1, 3, 0);
    const auto spot2 = MakeSpot(2, 5, 0);
    p.Int(']', 0).Spot(*spot1, 0x5).Int(']', 0).Spot(*spot2, 0x1);
    // Superspot texts of older packages become one "Description" value;
    // every package carries the URL under '`' and the comment under 'a'.
    p.Text('_', "T1").Text('`', "T2").Text('a', "say \"hi\"").Int('^', 77);
    const fs::path file = HandMadePackage("legacy", p.Bytes());
    ASSERT_TRUE(ImportExperimentPackage(core_, file.string(), "legacy", folder)) << Db().ErrorDetails();
    Experiment& e = OpenImported("legacy", folder);
    EXPECT_EQ(SetIds(e.DatabaseId()), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(SetMembers(e.DatabaseId(), 1, false).size(), 2u);
    EXPECT_EQ(SetMembers(e.DatabaseId(), 3, false).size(), 1u);
    EXPECT_EQ(Values(e.DatabaseId(), "ANALYS_SET", 1, "NAME"), Strings{"Set 1"});
    EXPECT_EQ(Values(e.DatabaseId(), "ANALYS_SET", 3, "NAME"), Strings{"Set 3"});
    EXPECT_EQ(Values(e.DatabaseId(), "ANALYS_SET", 3, "FLAG"), Strings{"132"});
    // The superspots of the set masks left the current set again.
    EXPECT_EQ(PackageRows(Db()).CurrentSuperSpotIds(e.DatabaseId()).size(), 1u);
    EXPECT_EQ(metadata_.imported, Strings{"5 Description;\"T1\";\"say \"\"hi\"\"\";\"T2\";"});
    std::vector<std::unique_ptr<DetailedSpot>> spots;
    SpotRowStore(Db()).LoadSpots(e.DatabaseId(), e.Item(0)->Item(0)->DatabaseId(), spots);
    EXPECT_EQ(spots.size(), 2u);
}

TEST_P(PackageTest, UnknownTagsArePassedOverAndDanglingReferencesDropWhatNeedsThem)
{
    const int folder = FindOrCreateImportFolder(Db());
    PackageBytes p = OneGelPackage("g.tif");
    p.Text('\x05', "unknown").Text('Q', "unknown too");
    // A match to a gel the package never defined, an analysis-set member
    // that is no superspot, and a value whose parent was never seen.
    p.Int('r', 1).Int('X', 1).Int('s', 9).Int('Y', 9).Raw('J', "\x01").Int('7', 0).Int('8', 0).Text('o', "");
    p.Text('v', "EXPERIMENT").Int('b', 50).Int('c', 49).Int('t', 1).Text('d', "ORPHAN").Text('x', "");
    p.Text('v', "GEL").Int('b', 51).Int('w', 3).Int('t', 1).Text('d', "FOREIGN").Text('x', "");
    p.Text('v', "EXPERIMENT").Int('b', 52).Int('w', 3).Int('t', 1).Text('d', "OTHER_OBJECT").Text('x', "");
    p.Int('l', 2).Int('n', 999).Text('y', "").Text('z', "");
    const fs::path file = HandMadePackage("odd", p.Bytes());
    ASSERT_TRUE(ImportExperimentPackage(core_, file.string(), "odd", folder));
    Experiment& e = OpenImported("odd", folder);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_matches"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_analysis_sets"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE info_type IN ('ORPHAN','FOREIGN','OTHER_OBJECT')"), 0);
    ASSERT_EQ(e.GetCount(), 1);
    e.Item(0)->EnsureLoaded();
    EXPECT_EQ(e.Item(0)->Name(), "G");
    EXPECT_EQ(e.Item(0)->GetCount(), 1);
}

// The mark of an unfinished import is the program's own: a package that
// carries the key, at the top of the experiment's values or nested below
// another, imports whole without it (and without what hangs below it), and
// the next start reports no unfinished import.
TEST_P(PackageTest, APackageCannotBringTheMarkOfAnUnfinishedImport)
{
    const int folder = FindOrCreateImportFolder(Db());
    PackageBytes p = OneGelPackage("g.tif");
    p.Text('v', "EXPERIMENT");
    p.Int('b', 60).Int('t', 1).Text('d', "KEPT_PARENT");
    p.Int('b', 61).Int('c', 60).Text('e', "").Text('d', "IMPORT_UNFINISHED");
    p.Int('b', 62).Int('c', 61).Int('t', 2).Text('d', "BELOW_THE_MARK");
    p.Int('b', 63).Text('e', "").Text('d', "IMPORT_UNFINISHED");
    p.Text('x', "");
    const fs::path file = HandMadePackage("marked", p.Bytes());
    ASSERT_TRUE(ImportExperimentPackage(core_, file.string(), "marked", folder));
    const std::string name = "marked";
    const int id = ExperimentStore(Db()).FindExperimentByName(&name, folder);
    ASSERT_GT(id, 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE exper_id = ? AND info_type = 'KEPT_PARENT' AND "
                    "valid_to IS NULL",
                    {SqlParam::Int(id)}),
              1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE exper_id = ? AND info_type IN "
                    "('IMPORT_UNFINISHED','BELOW_THE_MARK') AND valid_to IS NULL",
                    {SqlParam::Int(id)}),
              0);
    EXPECT_TRUE(FindUnfinishedImports(Db()).empty());
}

// A package's settings reach the experiment only as the settings pages
// would take them. A border of 32000 pixels used to import as it was, and
// the next PROCESS asked for an 8.2 GB image and ended the program.
TEST_P(PackageTest, SettingsOutOfRangeAreNamedAndKeepTheirDefaultsWhileTheRestImports)
{
    const int folder = FindOrCreateImportFolder(Db());
    auto real = [](double value) {
        const uint64_t bits = std::bit_cast<uint64_t>(value);
        uint8_t b[8];
        StoreU32le(static_cast<uint32_t>(bits), b);
        StoreU32le(static_cast<uint32_t>(bits >> 32), b + 4);
        return std::string(reinterpret_cast<char*>(b), 8);
    };
    PackageBytes p = OneGelPackage("g.tif");
    p.Text('v', "EXPERIMENT").Int('b', 10).Text('d', "CORE_SETTINGS");
    p.Int('b', 11).Int('c', 10).Raw('f', real(32000)).Text('d', "ST_BORDER_TO_ADD");
    p.Int('b', 12).Int('c', 10).Raw('f', real(5)).Text('d', "ST_MEDIAN_FILT_R");
    p.Int('b', 13).Int('c', 10).Raw('f', real(40)).Text('d', "SM_LOG_GRID_SIZE");
    p.Int('b', 14).Int('c', 10).Raw('f', real(70)).Text('d', "SD_RADIUS_LIMIT");
    p.Text('x', "");
    const fs::path file = HandMadePackage("wide", p.Bytes());
    ASSERT_TRUE(ImportExperimentPackage(core_, file.string(), "wide", folder)) << Db().ErrorDetails();

    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_TRUE(core_.askCalls[0].warning);
    EXPECT_EQ(core_.askCalls[0].text,
              "Settings of the package that are out of range keep their defaults:\n"
              "'Border' must lie between 0 and 1000. The package says 32000.\n"
              "'Logarithm of grid size' must lie between 3 and 12. The package says 40.");

    Experiment& e = OpenImported("wide", folder);
    CoreSettings& settings = e.Settings();
    settings.EnsureLoaded();
    EXPECT_TRUE(settings.RefusedOnLoad().empty()) << "the refused rows were ended by the import";
    EXPECT_EQ(settings.Live().BorderToAdd, 0);
    EXPECT_EQ(settings.Live().MeshLogGridSize, 6);
    EXPECT_EQ(settings.Live().MedianFilterRadius, 5) << "values in range stay";
    EXPECT_FLOAT_EQ(settings.Live().RadiusLimit, 7.0f);
    EXPECT_EQ(Values(e.DatabaseId(), "EXPERIMENT", 0, "ST_BORDER_TO_ADD"), Strings{});
    ASSERT_EQ(e.GetCount(), 1);
    e.Item(0)->EnsureLoaded();
    EXPECT_EQ(e.Item(0)->GetCount(), 1) << "the gel imported";
}

// "a.tif", "a.gel.tif", "a.TIF" and "a.id9.tif" all name their gel "a", and
// one import is one operation: all four used to be stored as the one file
// "a.id<op>.tif", which held the last gel's pixels.
TEST_P(PackageTest, GelImageFilesWhoseGelsShareANameAreStoredApart)
{
    const int folder = FindOrCreateImportFolder(Db());
    const Strings names = {"a.tif", "a.gel.tif", "a.TIF", "a.id9.tif"};
    const fs::path packageFolder = out_ / "same";
    fs::create_directories(packageFolder);
    PackageBytes p;
    p.Int('!', 2).Text('"', "same names").Text('#', "").Int('$', 1).Text('%', "G").Int('p', 0x020000FF)
        .Text('&', "").Int('q', 1);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Each image says which file it came from in its pixels.
        Image16 raw(4, 5);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 5; ++c)
                *raw.PixelAt(r, c) = static_cast<uint16_t>(1000 * (i + 1) + r * 5 + c);
        uint64_t offset = 0, size = 0;
        ASSERT_FALSE(WriteGelImageFile((packageFolder / names[i]).string(), GelImageAttributes{}, Image16(), raw,
                                       offset, size));
        p.Text('\'', names[i]).Int('>', 0).Text('(', "").Text('K', "").Raw('/', std::string(1, '\0'))
            .Int('W', static_cast<int32_t>(i + 1));
    }
    const fs::path file = packageFolder / "same.exp";
    WriteAll(file, p.Bytes());
    ASSERT_TRUE(ImportExperimentPackage(core_, file.string(), "same", folder)) << Db().ErrorDetails();

    Experiment& e = OpenImported("same", folder);
    const std::vector<Gel*> gels = CollectExperimentGels(e);
    ASSERT_EQ(gels.size(), names.size());
    std::set<std::string> paths;
    for (std::size_t i = 0; i < gels.size(); ++i) {
        SCOPED_TRACE(names[i]);
        Gel& gel = *gels[i];
        EXPECT_EQ(gel.GetName(), "a") << "the name stays as the package gave it";
        paths.insert(gel.FilePath());
        EXPECT_EQ(fs::path(gel.FilePath()).parent_path(), images_ / ("exp" + std::to_string(e.DatabaseId())));
        GelImageLock image(gel);
        ASSERT_TRUE(image.Ok());
        ASSERT_EQ(gel.RawImage().width, 5);
        EXPECT_EQ(*gel.RawImage().PixelAt(3, 4), static_cast<int>(1000 * (i + 1) + 19)) << gel.FilePath();
    }
    EXPECT_EQ(paths.size(), names.size()) << "one stored file per gel";
}

TEST_P(PackageTest, TheXmlExportIsAValidDocumentWithEscapedNames)
{
    Experiment& source = BuildSource();
    const fs::path xml = out_ / "result.XML";
    ASSERT_TRUE(ExportExperiment(core_, source, xml.string()));
    const std::string text = ReadAll(xml);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\n<!DOCTYPE Experiment [\n", 0), 0u);
    EXPECT_NE(text.find("<GroupName>Treated&#32;&#38;&#32;more</GroupName>"), std::string::npos);
    EXPECT_NE(text.find("<Superspot id=\"Superspot.0\" euid=\"EU-NONE\"\n/>"), std::string::npos);
    EXPECT_NE(text.find("<Xpos>4.000000</Xpos>"), std::string::npos);
    EXPECT_NE(text.find("isPicked=\"1\""), std::string::npos);
    EXPECT_NE(text.find("<Vector spot0id=\"Spot."), std::string::npos);
    EXPECT_NE(text.find("<value>of 3:"), std::string::npos);
    // result.xml.exp and a name without extension write packages.
    EXPECT_TRUE(ExportExperiment(core_, source, (out_ / "result.xml.exp").string()));
    EXPECT_TRUE(fs::exists(out_ / "result.xml" / "result.xml.exp"));
    if (!fs::exists("/usr/bin/xmllint"))
        GTEST_SKIP() << "xmllint is not installed: the document was not validated";
    const std::string command = "/usr/bin/xmllint --valid --noout '" + xml.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << text.substr(0, 4000);
}

// A name holding a control character was written as "&#1;", which XML 1.0
// forbids, so no parser read the document.
TEST_P(PackageTest, AControlCharacterInANameIsDroppedFromTheXmlExport)
{
    Experiment& source = Create(std::string("a\x01" "b"));
    const fs::path xml = out_ / "control.xml";
    ASSERT_TRUE(ExportExperiment(core_, source, xml.string()));
    EXPECT_NE(ReadAll(xml).find("<ExperimentName>ab</ExperimentName>"), std::string::npos);
    if (!fs::exists("/usr/bin/python3"))
        GTEST_SKIP() << "python3 is not installed: the document was not parsed";
    const fs::path script = out_ / "parse.py";
    WriteAll(script, "import sys, xml.dom.minidom\n"
                     "d = xml.dom.minidom.parse(sys.argv[1])\n"
                     "n = d.getElementsByTagName('ExperimentName')[0].firstChild.data\n"
                     "sys.exit(0 if n == 'ab' else 3)\n");
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + xml.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// Keeps each superspot's "Description" values as the metadata layer stores
// them.
class KeptSuperSpotTexts : public SuperSpotMetadata {
public:
    std::optional<int32_t> FindDescriptionKey() override { return 1; }
    std::vector<SuperSpotAnnotationValue> ReadValues(int32_t superSpotId, int32_t) override
    {
        return values[superSpotId];
    }
    bool IsPresent(int32_t, int32_t) override { return true; }
    bool Store(int, int32_t, int32_t superSpotId, int32_t, const std::vector<SuperSpotAnnotationValue>& v) override
    {
        values[superSpotId] = v;
        return true;
    }
    void SetValues(int32_t superSpotId, int32_t, const std::vector<SuperSpotAnnotationValue>& v) override
    {
        values[superSpotId] = v;
    }
    std::map<int32_t, std::vector<SuperSpotAnnotationValue>> values;
};

const char kSuperSpotUrl[] = "https://example.org/P60709";
// How the import hands the texts of a superspot to the metadata layer: its
// "Description" value with text, comment and URL suffix.
const char kImportedSuperSpotTexts[] = "5 Description;\"Actin\";\"cut twice\";\"https://example.org/P60709\";";

// The setters filled each other's text, and the package import read the
// URL record as the comment.
TEST_P(PackageTest, SuperspotUrlAndCommentSurviveStoreReloadExportAndImport)
{
    KeptSuperSpotTexts kept;
    SuperSpotMetadata* saved = SetSuperSpotMetadata(&kept);
    Experiment& source = BuildSource(true);
    MultiMatch& superSpots = source.GetMultiMatch();
    ASSERT_TRUE(superSpots.EnsureLoaded());
    const std::vector<int32_t> ids = PackageRows(Db()).CurrentSuperSpotIds(source.DatabaseId());
    ASSERT_FALSE(ids.empty());
    SuperSpot* superSpot = superSpots.FindSuperSpot(ids.front());
    ASSERT_NE(superSpot, nullptr);
    EXPECT_TRUE(superSpot->SetAnnotationName(-1, "Actin"));
    EXPECT_TRUE(superSpot->SetAnnotationUrl(-1, kSuperSpotUrl));
    EXPECT_TRUE(superSpot->SetAnnotationComment(-1, "cut twice"));

    SuperSpot reloaded;
    reloaded.SetDatabaseId(ids.front());
    reloaded.ReadAnnotations();
    EXPECT_EQ(reloaded.Name(), "Actin");
    EXPECT_EQ(reloaded.Url(), kSuperSpotUrl);
    EXPECT_EQ(reloaded.Annotation(), "cut twice");

    ASSERT_TRUE(ExportExperiment(core_, source, (out_ / "texts.exp").string()));
    const int folder = FindOrCreateImportFolder(Db());
    ASSERT_TRUE(ImportExperimentPackage(core_, (out_ / "texts" / "texts.exp").string(), "texts", folder));
    EXPECT_EQ(std::count(metadata_.imported.begin(), metadata_.imported.end(), kImportedSuperSpotTexts), 1);
    SetSuperSpotMetadata(saved);
}

// A package written before the mend (the URL under '`', the comment under
// 'a') reads back the same way.
TEST_P(PackageTest, AnEarlierPackageReadsTheSuperspotUrlAndCommentInTheirPlaces)
{
    const fs::path fixture = fs::path(TQ_SOURCE_DIR) / "tests/core/exchange/fixtures/superspot-texts";
    const int folder = FindOrCreateImportFolder(Db());
    ASSERT_TRUE(ImportExperimentPackage(core_, (fixture / "superspot-texts.exp").string(), "earlier", folder));
    EXPECT_EQ(std::count(metadata_.imported.begin(), metadata_.imported.end(), kImportedSuperSpotTexts), 1);
}

TEST_P(PackageTest, AnXmlFileThatCannotBeOpenedIsReported)
{
    Experiment& source = BuildSource(true);
    const std::string missing = (out_ / "missing" / "x.xml").string();
    EXPECT_FALSE(ExportExperiment(core_, source, missing));
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, "Cannot open " + missing + " for saving\n(cannot create a file beside '" +
                                          missing + "': No such file or directory)");

    // A named pipe under the name is not replaced.
    const fs::path pipe = out_ / "pipe.xml";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    core_.askCalls.clear();
    EXPECT_FALSE(ExportExperiment(core_, source, pipe.string()));
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, "Cannot open " + pipe.string() + " for saving\n(cannot write '" + pipe.string() +
                                          "': not a regular file)");
    EXPECT_EQ(fs::symlink_status(pipe).type(), fs::file_type::fifo);
}

// A row the database refuses during an import (a full disk) is reported
// when it happens; the import then does not count as done: it answers false
// with the reason, and the experiment ends under its "[aborted]" name
// rather than as an imported one short of what the package holds.
TEST_P(PackageTest, AnImportThatMetADatabaseErrorEndsAbortedInsteadOfImported)
{
    Experiment& source = BuildSource();
    ASSERT_TRUE(ExpExchanger(core_).Export(source, (out_ / "refused").string()));
    const fs::path package = out_ / "refused" / "refused.exp";
    const int folder = FindOrCreateImportFolder(Db());
    fakeodbc::Script& faults = ReopenWithFaults();
    ui_.errors.clear();
    faults.FailNth("INSERT INTO tqt_spots", 1, {"HY000", 13, "database or disk is full"});
    std::string reason;
    EXPECT_FALSE(ImportExperimentPackage(core_, package.string(), "refused", folder, &reason));
    EXPECT_NE(reason.find("the database refused part of it"), std::string::npos) << reason;
    EXPECT_FALSE(ui_.errors.empty());
    const Strings names = ExperimentNamesIn(folder);
    EXPECT_EQ(std::count(names.begin(), names.end(), "refused"), 0) << "nothing under the plain name";
    EXPECT_EQ(std::count(names.begin(), names.end(), "refused [aborted]"), 1);
}

TQ_INSTANTIATE_ENGINES(PackageTest);

}  // namespace
