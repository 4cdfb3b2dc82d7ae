// Writes the first corpus of every fuzz target into OUT/<target>/: small
// valid files from the test writers (scan files, TIFF family, BAS pairs,
// common images), an exported experiment package and batch files. The
// committed corpus in tests/fuzz/corpus/ grew from these; run it again only
// to start a new target's corpus:
//
//   build/test/bench/fuzz/fuzz_seeds OUT

#include "bench/fuzz/FuzzCore.h"
#include "bench/fuzz/FuzzMetadata.h"
#include "core/base/Image16.h"
#include "core/database/DatabaseManager.h"
#include "core/exchange/ExperimentPackage.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/gel/GelImageFile.h"
#include "core/image/ColourSchemeFile.h"
#include "core/image/ColourTables.h"
#include "core/match/MatchRows.h"
#include "core/spot/DetailedSpot.h"
#include "core/spot/SpotRowStore.h"
#include "model/metadata/MetadataKey.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/ObjectAnnotations.h"
#include "tests/core/image/ImageFileWriters.h"
#include "tests/support/BasFileWriter.h"
#include "tests/support/SegmentWriter.h"
#include "tests/support/TiffWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Set once by main, before any writer runs; the writers build their paths below it.
fs::path out;

// Creates the target's folder on demand and replaces a file of the same name, so a second run
// rewrites its seeds instead of appending to them. Binary mode keeps line ends and zero bytes
// exactly as given, which the batch and BAS seeds depend on.
void Write(const std::string& target, const std::string& name, const std::string& bytes)
{
    fs::create_directories(out / target);
    std::ofstream(out / target / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// For the writers that return byte vectors; the copy is made by length, so zero bytes inside the
// file survive.
void Write(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes)
{
    Write(target, name, std::string(bytes.begin(), bytes.end()));
}

void ScanFiles()
{
    using testscan::ScanSpec;
    // Byte order times pixel size gives four files: little8.1sc, little16.1sc, big8.1sc and
    // big16.1sc.
    for (const bool big : {false, true})
        for (const int bytes : {1, 2}) {
            ScanSpec spec;
            spec.bigEndian = big;
            spec.bytesPerPixel = bytes;
            spec.nx = 6;
            spec.ny = 5;
            // Only the two-byte files set a scanner maximum and a grey response table, whose last
            // entry equals that maximum; the one-byte files keep the defaults of the spec.
            if (bytes == 2) {
                spec.scannerMaxpix = 65535;
                spec.grayResponse = {0, 100, 200, 65535};
            }
            Write("scanfile_scan", std::string(big ? "big" : "little") + std::to_string(bytes * 8) + ".1sc",
                  testscan::ScanFileBytes(spec));
        }
}

void TiffFamily()
{
    using testscan::TiffWriter;
    // The names follow the TIFF byte order marks: "mm" for big-endian, "ii" for little-endian.
    for (const bool big : {false, true})
        for (const int bits : {8, 16}) {
            TiffWriter w(big);
            std::vector<uint32_t> values;
            // 24 samples in steps of 9, the largest 23 * 9 = 207, so the same values fit both the
            // 8-bit and the 16-bit image.
            for (uint32_t i = 0; i < 6 * 4; ++i)
                values.push_back(i * 9);
            w.Image(6, 4, bits, 1, values, 2);
            // Tag 262 set to 1 means black is zero. Tags 282 and 283 give 300/1 in both directions
            // and 296 set to 2 makes the unit an inch, so the image claims 300 dpi.
            w.Short(262, {1});
            w.Rational(282, 300, 1);
            w.Rational(283, 300, 1);
            w.Short(296, {2});
            if (bits == 16)
                w.Short(33445, {2});  // Molecular Dynamics square-root coding
            Write("scanfile_tiff", std::string(big ? "mm" : "ii") + std::to_string(bits) + ".tif", w.Bytes());
        }
}

void Bas()
{
    using namespace testscan;
    BasImageSpec spec;
    const std::string data = BasDataBytes(spec);
    // Each BAS seed is one leading byte (0 for inf, 1 for pcb), the header text, a zero byte and
    // then the pixel data. The zero bytes are added as counted characters; inside a plain string
    // literal they would end the string early.
    Write("scanfile_bas", "inf", std::string(1, '\x00') + InfHeaderText(spec) + '\0' + data);
    Write("scanfile_bas", "inf-crlf", std::string(1, '\x00') + InfHeaderText(spec, "FLA_IMAGE_FILE", "\r\n") + '\0' + data);
    Write("scanfile_bas", "pcb", std::string(1, '\x01') + PcbHeaderText(spec) + '\0' + data);
    // The pixel data was built before this change, so both pcb seeds share their data bytes and
    // can differ only in the header.
    spec.rotation = 90;
    Write("scanfile_bas", "pcb-rotated", std::string(1, '\x01') + PcbHeaderText(spec) + '\0' + data);
}

void CommonImages()
{
    using namespace imagefiles;
    const auto ramp = GreyRamp;
    // The first two numbers in the braces are the PNG colour type (0 grey, 3 palette, 6 RGBA) and
    // the bit depth; the flag selects interlacing.
    Write("image_png", "grey8.png", Png(7, 5, {0, 8, false}, ramp));
    Write("image_png", "grey16.png", Png(7, 5, {0, 16, false}, ramp));
    Write("image_png", "palette-interlaced.png", Png(7, 5, {3, 8, true}, ramp));
    Write("image_png", "rgba.png", Png(7, 5, {6, 8, false}, ramp));
    // At 2 bits a row of 7 pixels takes 14 bits, so each row ends in a partly used byte.
    Write("image_png", "grey2.png", Png(7, 5, {0, 2, false}, ramp));
    Write("image_jpeg", "grey.jpg", Jpeg(9, 7, true, ramp));
    Write("image_jpeg", "rgb.jpg", Jpeg(9, 7, false, ramp));
    Write("image_tiff", "grey8.tif", Tiff(7, 5, {1, 8, false, false}, ramp));
    Write("image_tiff", "grey16-white.tif", Tiff(7, 5, {1, 16, true, false}, ramp));
    Write("image_tiff", "rgb-tiled.tif", Tiff(7, 5, {3, 8, false, true}, ramp));
    int n = 0;
    // The files are numbered by their place in this list, not by bit depth: bmp3.bmp is the entry
    // that starts with 8. A new entry belongs at the end, or the later names move.
    for (const BmpOptions& o : {BmpOptions{1}, BmpOptions{4, false, true}, BmpOptions{8, true, true},
                                BmpOptions{16, false, false, false, true}, BmpOptions{24, false, false, true},
                                BmpOptions{32, false, false, false, true}})
        Write("image_bmp", "bmp" + std::to_string(++n) + ".bmp", Bmp(7, 5, o, ramp));
    Write("image_gif", "plain.gif", Gif(7, 5, false, ramp));
    Write("image_gif", "interlaced.gif", Gif(7, 5, true, ramp));
}

// Derives every value from id and x, so the spots of one gel differ. For id 1 and x 1.5 the
// intensity is 10 + 1.5 = 11.5 and the outline runs diagonally from (1, 1) to (6, 6), the cast
// dropping the fraction. The caller owns the spot.
std::unique_ptr<DetailedSpot> MakeSpot(int id, float x)
{
    auto spot = std::make_unique<DetailedSpot>(nullptr, x, x / 2 + 3, 2.5f, 0, 1.0f);
    spot->id = id;
    spot->UpdateActive();
    spot->intensity = 10.0f * static_cast<float>(id) + x;
    for (int i = 0; i < 6; ++i)
        spot->outline.points.push_back({static_cast<int16_t>(x + i), static_cast<int16_t>(id + i)});
    return spot;
}

// The program's own gel image files: a small gel with a thumbnail, one
// without, and one of an older file version.
void GelImageFiles()
{
    // Rows come before columns in the parameters. It writes through WriteGelImageFile instead of
    // Write, so it has to create the target folder itself.
    const auto write = [](const std::string& name, int rows, int columns, bool thumbnail) {
        Image16 raw;
        static_cast<void>(raw.Create(rows, columns, columns));  // the seeds' sizes are valid
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < columns; ++j)
                raw.RowAt(i)[j] = static_cast<uint16_t>(i * 1000 + j * 37);
        // Stays default-constructed when no thumbnail is wanted; the same call below then writes
        // the file without one.
        Image16 small;
        if (thumbnail) {
            static_cast<void>(small.Create(2, 3, 3));  // a valid size
            small.Fill(500);
        }
        GelImageAttributes attributes;
        // A constant instead of the clock, so the time of the run does not enter the seed.
        attributes.modificationTime = 1700000000;
        attributes.imageMinimum = 0;
        // The value of the last pixel, the largest the loop above produces: 5 * 1000 + 4 * 37 =
        // 5148 for 6 rows and 5 columns. It has to follow any change of the pixel formula.
        attributes.imageMaximum = static_cast<uint16_t>((rows - 1) * 1000 + (columns - 1) * 37);
        attributes.physicalWidth = 25400;
        attributes.physicalHeight = 25400;
        fs::create_directories(out / "gel_image_file");
        uint64_t offset = 0;
        uint64_t bytes = 0;
        // A true result means failure here. The message goes to stderr and the run goes on with
        // the next seed. The offset and byte count are required outputs that nothing reads.
        if (WriteGelImageFile((out / "gel_image_file" / name).string(), attributes, small, raw, offset, bytes))
            std::fprintf(stderr, "fuzz_seeds: cannot write the seed %s\n", name.c_str());
    };
    write("gel-with-thumbnail.tif", 6, 5, true);
    write("gel-without-thumbnail.tif", 3, 4, false);
}

void ColourSchemes()
{
    Write("colour_scheme", "built-in.tqc", EncodeColourScheme(BuiltInSeparators()));
    // A short list with separators at 0 and 100. The first has two equal colours, the second two
    // different ones, white and red.
    ColourSeparatorList two;
    two.push_back(std::make_unique<ColourSeparator>(0, PackColour(0, 0, 0), PackColour(0, 0, 0)));
    two.push_back(std::make_unique<ColourSeparator>(100, PackColour(255, 255, 255), PackColour(255, 0, 0)));
    Write("colour_scheme", "two-separators.tqc", EncodeColourScheme(two));
}

// A key of the entity with a selected option and one value of it on the
// object, so that the package carries key and annotation records.
bool Annotate(int entity, int objectId, int experimentId)
{
    MetadataKey key("Note " + std::to_string(entity), entity, kValueTypeMultiSelect);
    key.SetUrlPrefix("http://example.org/?id=");
    // These values and the one set below hold a star, quotes, semicolons and a line break, so the
    // exported records have to carry such characters.
    key.DefaultValues() = {{"star*", "", "", true}, {"plain", "c;\"", "", false}};
    if (!key.Create())
        return false;
    // The id is taken from the key the registry returns, not from the local key.
    const int keyId = GetMetadataRegistry().File(key).GetId();
    ObjectAnnotations& annotations = GetObjectAnnotations(objectId, experimentId, entity);
    annotations.Get(keyId);
    return annotations.SetValues(
        keyId, {MetadataValue{"value " + std::to_string(entity), "a \"c\"; d\r\ne", "P1;x=\"2\"", false}}, false);
}

// Builds a complete experiment in the fuzz database, exports it and keeps only the package file as
// a seed. The order matters: gels need their image files, spots and matches need the gels, and the
// annotations need the ids of experiment, group and gel. Any refused step that is checked returns
// false, and main then ends with 1.
bool Package()
{
    Core* core = FuzzDatabaseCore();
    if (core == nullptr)
        return false;
    // Has to run before Annotate, which works through the metadata registry and the object
    // annotations.
    InstallFuzzMetadata(*core);
    const fs::path sources = out / "package-sources";
    fs::create_directories(sources);
    Experiment* e = core->CreateExperiment("seed", 0, 0, false);
    if (e == nullptr)
        return false;
    std::vector<Gel*> gels;
    for (int g = 0; g < 2; ++g) {
        GelGroup* group = e->CreateGroup();
        if (!group->SetName(g == 0 ? "Control" : "Treated", true))
            return false;
        // The first group gets two gels and the second one. The names count across groups, so
        // Treated holds gel3.png.
        for (int i = 0; i < 2 - g; ++i) {
            const std::string name = "gel" + std::to_string(gels.size() + 1) + ".png";
            const auto png = imagefiles::Png(4, 4, {0, 8, false}, imagefiles::GreyRamp);
            std::ofstream(sources / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
            gels.push_back(group->AddGelForFile((sources / name).string()));
        }
    }
    DatabaseManager& db = *core->Database();
    // The spots, the match and its vectors are all stored under this one operation, so it is
    // opened before the first of them and committed after the last.
    const int op = db.BeginOperation("DETECT_SPOTS", e->DatabaseId());
    for (Gel* gel : gels) {
        // Keeps the spots alive while the list hands plain pointers to the store; both vectors end
        // with the gel's turn in the loop.
        std::vector<std::unique_ptr<DetailedSpot>> owned;
        std::vector<DetailedSpot*> list;
        for (int id = 1; id <= 2; ++id) {
            owned.push_back(MakeSpot(id, 1.5f * static_cast<float>(id)));
            list.push_back(owned.back().get());
        }
        // Setup: a refusal was reported and shows in the rows measured.
        (void)SpotRowStore(db).StoreSpots(op, *gel, list, false);
    }
    MatchRowStore matches(db);
    // Matches the first Control gel with the only Treated gel. Index 2 exists because the loops
    // above add 2 + 1 gels.
    const int m = matches.InsertMatch(op, e->DatabaseId(), gels[0]->DatabaseId(), e->DatabaseId(), gels[2]->DatabaseId());
    if (!matches.InsertVectors(op, m, std::vector<StoredVector>{{1, 1, 1}, {2, 2, 0}}))
        return false;
    // Setup: a refusal was reported and shows in the rows measured.
    (void)db.Commit();
    // The entity number has to fit the object passed with it: 2 goes with the experiment, 3 with
    // the group and 4 with the gel.
    if (!Annotate(2, e->DatabaseId(), e->DatabaseId()) || !Annotate(3, gels[0]->Group()->Id(), e->DatabaseId()) ||
        !Annotate(4, gels[0]->DatabaseId(), e->DatabaseId()))
        return false;
    // Setup: a refusal was reported and shows in the rows measured.
    (void)db.Commit();
    if (!ExpExchanger(*core).Export(*e, (out / "package").string()))
        return false;
    std::ifstream in(out / "package" / "package.exp", std::ios::binary);
    // The empty braces are the end-of-stream iterator, so the whole file is read. The folders
    // removed next are only working space and not part of the corpus.
    Write("exchange_package", "experiment-with-metadata.exp", std::string(std::istreambuf_iterator<char>(in), {}));
    fs::remove_all(out / "package");
    fs::remove_all(sources);
    return true;
}

// The three scripts differ in form as well as in commands: the first uses plain line feeds, the
// second CRLF and a comment line, the third lower case, extra spaces, an unknown word and a GROUP
// without a name.
void Batches()
{
    Write("exchange_batch", "new-group-gel", "NEW seed\nGROUP Control\nGEL missing.tif\nPROCESS\nEXPORT table.txt\nQUIT\n");
    Write("exchange_batch", "open-clear", "# comment\r\nOPEN seed\r\nCLEARMATCHMATRIX\r\nCLEARSPOTS\r\nDELETE seed\r\n");
    Write("exchange_batch", "unknown", "  new  a b \nFROB x\nGROUP\n");
}

}  // namespace

// Ends with 2 for a wrong number of arguments, 1 when the package fails and 0 otherwise. Package
// runs last, so the other seeds are already written when it fails.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUT\n");
        return 2;
    }
    out = argv[1];
    ScanFiles();
    TiffFamily();
    Bas();
    CommonImages();
    Batches();
    GelImageFiles();
    ColourSchemes();
    if (!Package()) {
        std::fprintf(stderr, "fuzz_seeds: the package could not be exported\n");
        return 1;
    }
    return 0;
}
