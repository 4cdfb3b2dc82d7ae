// Gels in a stored experiment: their image files, their attribute records
// and the gel operations, on every engine.

#include "core/base/LazyObject.h"
#include "core/database/DatabaseManager.h"
#include "core/gel/DescriptionAnnotation.h"
#include "core/gel/Gel.h"
#include "core/gel/GelImageFile.h"
#include "core/gel/GelImageSource.h"
#include "core/gel/GelImageStore.h"
#include "core/gel/GelLists.h"
#include "core/journal/OperationCodes.h"
#include "core/operation/OperationManager.h"

#include "tests/core/experiment/ExperimentTestFixture.h"
#include "tests/core/image/ImageFileWriters.h"
#include "tests/core/gel/ReferenceGelAnalysis.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using imagefiles::Rgb;
using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

// The sides differ, so a quarter turn can be recognised by the width alone.
constexpr int kWidth = 60;
constexpr int kHeight = 40;

// A dark gel with a few bright spots: loaded without inversion, x256.
Rgb Spots(int row, int column)
{
    // The picture is cut into cells of 8 rows by 10 columns, and a third of them carry a spot in
    // their lower right part. Spots have values from 120 to 219, the ground from 10 to 14. The
    // pattern has no symmetry that would hide a flip or a turn.
    const bool spot = (row / 8 + column / 10) % 3 == 0 && row % 8 > 2 && column % 10 > 3;
    const auto v = static_cast<uint16_t>(spot ? 120 + (row * column) % 100 : 10 + (row + column) % 5);
    return {v, v, v};
}

Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint16_t> PixelsOf(Gel& gel)
{
    // The pixels are available while the lock lives, so they are copied out here. If locking fails
    // the result is empty. Rows are copied by width, which leaves out any padding, so two images
    // compare equal by content alone.
    GelImageLock lock(gel);
    const Image16& raw = gel.RawImage();
    std::vector<uint16_t> pixels;
    for (int i = 0; lock.Ok() && i < raw.height; ++i)
        pixels.insert(pixels.end(), raw.RowAt(i), raw.RowAt(i) + raw.width);
    return pixels;
}

class GelStoreTest : public ExperimentFixture {
protected:
    void Drop(Experiment& experiment) { core_.Experiments().Remove(&experiment, true); }

    // Drops the experiment and opens it again from the database.
    Experiment& Reopen(Experiment& experiment)
    {
        // The number is read before the drop, after which the reference must not be used. The same
        // holds for groups and gels of the old experiment: callers fetch them again from the one
        // returned.
        const int id = experiment.DatabaseId();
        Drop(experiment);
        Experiment* opened = core_.OpenExperiment(id);
        // Throws because the fatal assertions of gtest work only in functions that return void.
        if (opened == nullptr)
            throw std::runtime_error("experiment not opened");
        return *opened;
    }

    // Source images lie in a folder of their own, so that the experiment's image folder contains
    // just what the program wrote.
    std::string Source(const std::string& name, const Bytes& bytes) const
    {
        return sources_.WriteFile(name, std::string(bytes.begin(), bytes.end())).string();
    }

    // Adds an 8-bit grey image of the spot pattern; the file name without its extension becomes
    // the gel's name.
    Gel& AddPng(GelGroup& group, const std::string& name)
    {
        Gel* gel = group.AddGelForFile(Source(name, imagefiles::Png(kWidth, kHeight, {0, 8, false}, Spots)));
        if (gel == nullptr)
            throw std::runtime_error("gel not added");
        return *gel;
    }

    std::string LastOperation(const std::string& type)
    {
        // Relies on the list being in the order of the operations, the latest at the end.
        const Strings ids = OperationsOfType(type);
        return ids.empty() ? std::string() : ids.back();
    }

    std::string FilePathOf(Experiment& experiment, Gel& gel)
    {
        const Strings values = Values(experiment.DatabaseId(), "GEL", gel.DatabaseId(), "FILEPATH");
        // One current value is expected. Any other count gives a text such as "<0 values>", which
        // equals no path and shows the count in the failure message.
        return values.size() == 1 ? values[0] : std::string("<") + std::to_string(values.size()) + " values>";
    }

    fs::path ExperimentFolder(Experiment& experiment) const
    {
        return images_ / ("exp" + std::to_string(experiment.DatabaseId()));
    }

    ReferenceGelAnalysis analysis_;
    testenv::TempDir sources_;
};

TEST_P(GelStoreTest, AddingAPngWritesTheOperationsGelImageFileThatLibtiffReads)
{
    Experiment& experiment = Create("E1");
    GelGroup& g1 = *experiment.CreateGroup();
    Gel& gel = AddPng(g1, "spots.png");
    // The file name contains the number of the operation that wrote it, so the number has to be
    // looked up first.
    const std::string op = LastOperation("ADD_GEL");
    ASSERT_FALSE(op.empty());
    const fs::path expected = ExperimentFolder(experiment) / ("spots.id" + op + ".tif");
    EXPECT_EQ(FilePathOf(experiment, gel), expected.string());
    EXPECT_EQ(Values(experiment.DatabaseId(), "GEL", gel.DatabaseId(), "NAME"), Strings{"spots"});
    EXPECT_EQ(Values(experiment.DatabaseId(), "GEL", gel.DatabaseId(), "ORIG_FILE_PATH"),
              Strings{(sources_.Path() / "spots.png").string()});
    ASSERT_TRUE(fs::exists(expected));
    // A message to the user would mean that something went wrong. The text of the first one is
    // fetched only when the check fails, so an empty list is no problem.
    EXPECT_TRUE(core_.askCalls.empty()) << core_.askCalls.front().text;

    const std::vector<uint16_t> pixels = PixelsOf(gel);
    ASSERT_EQ(pixels.size(), size_t{kWidth * kHeight});
    // The 8-bit value 10 becomes 10 * 256 = 2560.
    EXPECT_EQ(pixels[0], Spots(0, 0).b * 256);

    TIFF* tif = TIFFOpen(expected.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, samples = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    EXPECT_EQ(width, uint32_t{kWidth});
    EXPECT_EQ(height, uint32_t{kHeight});
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(samples, 1);
    std::vector<uint16_t> fromLibtiff;
    std::vector<uint16_t> row(kWidth);
    // The file is read a second time by a library that knows nothing of the gel records, and both
    // ways must give the same pixels.
    for (uint32_t i = 0; i < height; ++i) {
        ASSERT_EQ(TIFFReadScanline(tif, row.data(), i, 0), 1);
        fromLibtiff.insert(fromLibtiff.end(), row.begin(), row.end());
    }
    EXPECT_EQ(TIFFReadDirectory(tif), 0);
    TIFFClose(tif);
    EXPECT_EQ(fromLibtiff, pixels);

    // An extra check for machines that have the tool; without it the rest of the test still
    // counts.
    if (std::system("command -v tiffinfo >/dev/null 2>&1") == 0) {
        const std::string out = (sources_ / "info.txt").string();
        ASSERT_EQ(std::system(("tiffinfo '" + expected.string() + "' >'" + out + "' 2>&1").c_str()), 0);
        const Bytes text = ReadAll(out);
        const std::string info(text.begin(), text.end());
        EXPECT_NE(info.find("Bits/Sample: 16"), std::string::npos) << info;
        EXPECT_EQ(info.find("TIFF Directory"), info.rfind("TIFF Directory")) << info;
    }
}

TEST_P(GelStoreTest, ReadingBackMapsThePixelsAndRestoresTheAttributes)
{
    Experiment& experiment = Create("E1");
    Gel& gel = AddPng(*experiment.CreateGroup(), "spots.png");
    const std::vector<uint16_t> pixels = PixelsOf(gel);
    // Everything to be compared is copied before the reopening, which ends the use of this gel.
    // The check that follows makes sure that the two limits are real values and not equal
    // defaults.
    const uint16_t minimum = gel.ImageMinimum(), maximum = gel.ImageMaximum();
    ASSERT_LT(minimum, maximum);
    const int32_t time = gel.ImageModificationTime();
    const std::string path = FilePathOf(experiment, gel);

    Experiment& reopened = Reopen(experiment);
    Gel& back = *reopened.Item(0)->Item(0);
    EXPECT_EQ(back.FilePath(), path);
    EXPECT_EQ(back.ImageMinimum(), minimum);
    EXPECT_EQ(back.ImageMaximum(), maximum);
    EXPECT_EQ(back.ImageModificationTime(), time);
    // The 60 x 40 image has a thumbnail three times as large, with the proportions kept.
    EXPECT_EQ(back.Thumbnail().width, 180);
    EXPECT_EQ(back.Thumbnail().height, 120);
    EXPECT_EQ(back.RawImage().pixels, nullptr);  // mapped on demand
    {
        // The inner block ends the lock before the check further down that the pixels are unmapped
        // again.
        GelImageLock lock(back);
        ASSERT_TRUE(lock.Ok());
        EXPECT_FALSE(back.RawImage().owned);  // a view of the file
    }
    EXPECT_EQ(PixelsOf(back), pixels);
    EXPECT_EQ(back.RawImage().pixels, nullptr);  // unmapped again
    EXPECT_EQ(back.GetName(), "spots");
}

TEST_P(GelStoreTest, ImageChangesAreJournaledAndEachWritesItsOwnFile)
{
    Experiment& experiment = Create("E1");
    Gel& gel = AddPng(*experiment.CreateGroup(), "spots.png");
    const std::vector<uint16_t> original = PixelsOf(gel);
    const uint16_t minimum = gel.ImageMinimum(), maximum = gel.ImageMaximum();

    ASSERT_TRUE(OperationManager::InvertImages(experiment, {&gel}));
    const std::string invert = LastOperation("INVERT_IMAGES");
    EXPECT_EQ(FilePathOf(experiment, gel), (ExperimentFolder(experiment) / ("spots.id" + invert + ".tif")).string());
    std::vector<uint16_t> inverted = original;
    // Computed apart from the program, as the reference for all later steps of this test.
    for (uint16_t& v : inverted)
        v = static_cast<uint16_t>(65535 - v);
    EXPECT_EQ(PixelsOf(gel), inverted);
    // Inversion reverses the order of the grey values, so the old maximum supplies the new minimum
    // and the other way round.
    EXPECT_EQ(gel.ImageMinimum(), 65535 - maximum);
    EXPECT_EQ(gel.ImageMaximum(), 65535 - minimum);

    // Four quarter turns lead back to the start, but each is an operation of its own with a file
    // of its own.
    for (int turn = 0; turn < 4; ++turn)
        ASSERT_TRUE(OperationManager::RotateImages(experiment, {&gel}, true, true, 0.0));
    EXPECT_EQ(OperationsOfType("ROTATE_IMAGES").size(), 4u);
    EXPECT_EQ(PixelsOf(gel), inverted);
    // A single turn to the left remains in force here; it is undone by the turn to the right after
    // the two flips, which cancel each other.
    ASSERT_TRUE(OperationManager::RotateImages(experiment, {&gel}, false, true, 0.0));
    EXPECT_EQ(gel.RawImage().width, kHeight);

    ASSERT_TRUE(OperationManager::FlipImages(experiment, {&gel}, true));
    ASSERT_TRUE(OperationManager::FlipImages(experiment, {&gel}, true));
    ASSERT_TRUE(OperationManager::RotateImages(experiment, {&gel}, true, true, 0.0));
    EXPECT_EQ(PixelsOf(gel), inverted);
    // Every operation left its file; the earlier ones stay.
    const auto files = std::distance(fs::directory_iterator(ExperimentFolder(experiment)), fs::directory_iterator());
    // In order: adding, inverting, four turns, the turn to the left, two flips and the turn back
    // make 10 files.
    EXPECT_EQ(files, 1 + 1 + 4 + 1 + 2 + 1);
    EXPECT_TRUE(core_.askCalls.empty());

    // With spots the image is not transformed, and the user is told; the
    // refusal is no operation of the journal.
    const std::string before = FilePathOf(experiment, gel);
    // One default spot is enough to block the transformation.
    gel.Spots().AppendSpot(Spot{});
    // The call still returns true: the refusal reaches the user as a message and not as a failed
    // operation. So the test has to look at the message, the path and the pixels.
    ASSERT_TRUE(OperationManager::RotateImages(experiment, {&gel}, true, true, 0.0));
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, "Please delete spots before transforming the image");
    EXPECT_EQ(FilePathOf(experiment, gel), before);
    EXPECT_EQ(PixelsOf(gel), inverted);
    ASSERT_TRUE(OperationManager::FlipImages(experiment, {&gel}, false));
    ASSERT_EQ(core_.askCalls.size(), 2u);
    EXPECT_EQ(core_.askCalls[1].text, "Please delete spots before transforming the image");
    EXPECT_EQ(PixelsOf(gel), inverted);
    // Four turns, the one to the left and the one back, all from before the spot was added.
    EXPECT_EQ(OperationsOfType("ROTATE_IMAGES").size(), 4u + 1u + 1u) << "a refused turn was journaled";
    EXPECT_EQ(OperationsOfType("FLIP_IMAGES").size(), 2u) << "a refused flip was journaled";
}

std::vector<uint16_t> ThumbnailOf(Gel& gel)
{
    // As a gel panel reads it: through the thumbnail source, which makes it
    // when the gel has none.
    GelThumbnailSource source(gel);
    std::vector<uint16_t> pixels;
    // Without a usable thumbnail the result is empty. Asking the source for its pixels comes
    // before gel.Thumbnail() is read, as this is what creates a missing one.
    if (source.GetWidth() <= 0 || source.GetPixels() == nullptr)
        return pixels;
    const Image16& thumbnail = gel.Thumbnail();
    for (int i = 0; i < thumbnail.height; ++i)
        pixels.insert(pixels.end(), thumbnail.RowAt(i), thumbnail.RowAt(i) + thumbnail.width);
    return pixels;
}

// The operation history's view of the state before a flip showed the
// flipped picture: a gel whose attributes were read anew kept the file it
// had mapped and the thumbnail read from it. The pixels and the thumbnail,
// read as a view and a gel panel read them (nothing asks for the attributes
// first), are those of the file the state names, before and after.
TEST_P(GelStoreTest, AGelReadAnewForTheStateBeforeAFlipShowsThatStatesPixelsAndThumbnail)
{
    Experiment& experiment = Create("E1");
    Gel& gel = AddPng(*experiment.CreateGroup(), "spots.png");
    const std::vector<uint16_t> original = PixelsOf(gel);
    const std::vector<uint16_t> originalThumbnail = ThumbnailOf(gel);
    ASSERT_TRUE(OperationManager::FlipImages(experiment, {&gel}, true));
    const int flip = std::stoi(LastOperation("FLIP_IMAGES"));
    const std::vector<uint16_t> flipped = PixelsOf(gel);
    const std::vector<uint16_t> flippedThumbnail = ThumbnailOf(gel);
    // If the flip changed nothing visible, the comparisons below would hold for either state and
    // prove nothing.
    ASSERT_NE(flipped, original);
    ASSERT_NE(flippedThumbnail, originalThumbnail);

    // The history position is set first and the objects are unloaded after it, so that whatever is
    // read next comes from the chosen state. Given the flip's number, that is the state just
    // before the flip.
    Db().SetHistoryOperation(flip);
    UnloadAllObjects();
    // The thumbnail is asked for before the pixels, so it cannot profit from a file already mapped
    // for them.
    EXPECT_EQ(ThumbnailOf(gel), originalThumbnail) << "the state before the flip shows the flipped thumbnail";
    EXPECT_EQ(PixelsOf(gel), original) << "the state before the flip shows the flipped pixels";

    // Position 0 stands for the present state, in which the flip is in force again.
    Db().SetHistoryOperation(0);
    UnloadAllObjects();
    EXPECT_EQ(ThumbnailOf(gel), flippedThumbnail);
    EXPECT_EQ(PixelsOf(gel), flipped);
}

// Image > Invert maps every grey value v to 65535 - v, the ends of the
// scale included, so that a second inversion gives the image back exactly.
TEST_P(GelStoreTest, InvertingAGelTwiceRestoresItsImageExactly)
{
    Experiment& experiment = Create("E1");
    // The first two pixels are the ends of the 16-bit scale, 0 and 65535; the others are the spot
    // pattern times 256.
    const auto pixel = [](int row, int column) {
        if (row == 0 && column < 2) {
            const uint16_t end = column == 0 ? 0 : 65535;
            return Rgb{end, end, end};
        }
        const auto v = static_cast<uint16_t>(Spots(row, column).r * 256);
        return Rgb{v, v, v};
    };
    Gel* gel = experiment.CreateGroup()->AddGelForFile(
        Source("plasma_03.png", imagefiles::Png(kWidth, kHeight, {0, 16, false}, pixel)));
    ASSERT_NE(gel, nullptr);
    const std::vector<uint16_t> original = PixelsOf(*gel);
    ASSERT_EQ(original.size(), std::size_t{kWidth * kHeight});
    // Makes sure that loading kept both ends as they were, since the inversion is checked against
    // them.
    ASSERT_EQ(original[0], 0);
    ASSERT_EQ(original[1], 65535);

    // Emptied so that a matching text found later comes from this inversion and not from adding
    // the gel.
    core_.statusTexts.clear();
    ASSERT_TRUE(OperationManager::InvertImages(experiment, {gel}));
    const std::vector<uint16_t> inverted = PixelsOf(*gel);
    ASSERT_EQ(inverted.size(), original.size());
    EXPECT_EQ(inverted[0], 65535);
    EXPECT_EQ(inverted[1], 0);
    // Row 3, column 4 lies inside a spot: 132 * 256 = 33792, which inverts to 31743.
    const std::size_t at = 3 * kWidth + 4;
    EXPECT_EQ(inverted[at], 65535 - original[at]);
    EXPECT_NE(std::find(core_.statusTexts.begin(), core_.statusTexts.end(), "Inverting source (plasma_03) ..."),
              core_.statusTexts.end());

    ASSERT_TRUE(OperationManager::InvertImages(experiment, {gel}));
    EXPECT_EQ(PixelsOf(*gel), original);
}

// Edit > Image > Rotate... 90 degrees turned the pixels but not the
// millimetres: a 1136 x 1128 px gel of 96.2 x 95.5 mm showed 1128 px 96.2 mm
// wide and 1136 px 95.5 mm high.
TEST_P(GelStoreTest, TurningAGelTurnsItsMillimetresWithItsPixelsAndTheFileKeepsThem)
{
    Experiment& experiment = Create("E1");
    GelGroup& group = *experiment.CreateGroup();
    // The plasma gel's millimetres on an eighth of its pixels.
    constexpr int kPlasmaWidth = 1136 / 8;
    // The image is 142 x 141 pixels, so the width differs by one between a turned and an unturned
    // gel.
    constexpr int kPlasmaHeight = 1128 / 8;
    struct Row {
        const char* name;
        // Each row brings its own operation; the functions refer to the experiment above, which
        // must not be reopened before the loop is done.
        std::function<bool(Gel&)> turn;
        int width;  // pixels after the turn
        const char* widthMm;
        const char* heightMm;
    };
    const Row rows[] = {
        {"a quarter turn to the right", [&](Gel& gel) { return OperationManager::RotateImages(experiment, {&gel}, true, true, 0.0); },
         kPlasmaHeight, "95.5 mm", "96.2 mm"},
        {"a quarter turn to the left", [&](Gel& gel) { return OperationManager::RotateImages(experiment, {&gel}, false, true, 0.0); },
         kPlasmaHeight, "95.5 mm", "96.2 mm"},
        {"90 degrees typed as any angle", [&](Gel& gel) { return OperationManager::RotateImages(experiment, {&gel}, true, false, 90.0); },
         kPlasmaHeight, "95.5 mm", "96.2 mm"},
        {"a mirror keeps them", [&](Gel& gel) { return OperationManager::FlipImages(experiment, {&gel}, true); },
         kPlasmaWidth, "96.2 mm", "95.5 mm"},
    };
    // One grey value will do, because only pixel counts and physical sizes are compared.
    const auto flat = [](int, int) { return Rgb{40, 40, 40}; };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new name for each row keeps the source files apart.
        const std::string name = "plasma" + std::to_string(index++) + ".png";
        Gel* gel = group.AddGelForFile(Source(name, imagefiles::Png(kPlasmaWidth, kPlasmaHeight, {0, 8, false}, flat)));
        ASSERT_NE(gel, nullptr);
        // The sizes are whole micrometres, so 96200 is shown as 96.2 mm.
        gel->SetPhysicalSize(96200, 95500);
        ASSERT_EQ(gel->GetWidthMmText(), "96.2 mm");
        ASSERT_TRUE(row.turn(*gel));
        {
            GelImageLock lock(*gel);
            EXPECT_EQ(gel->RawImage().width, row.width);
        }
        EXPECT_EQ(gel->GetWidthMmText(), row.widthMm);
        EXPECT_EQ(gel->GetHeightMmText(), row.heightMm);
    }
    // The pitch stays: 30 degrees of a square-pixel gel scale both sides by
    // the new pixel counts.
    Gel* square = group.AddGelForFile(Source("square.png", imagefiles::Png(kWidth, kHeight, {0, 8, false}, Spots)));
    ASSERT_NE(square, nullptr);
    // 6000 / 60 and 4000 / 40 both give 100 micrometres a pixel. Turning by 30 degrees enlarges
    // the frame, and the size has to follow the new pixel counts at this pitch, up to rounding.
    square->SetPhysicalSize(6000, 4000);
    ASSERT_TRUE(OperationManager::RotateImages(experiment, {square}, true, false, 30.0));
    {
        GelImageLock lock(*square);
        EXPECT_NEAR(square->PhysicalWidth(), square->RawImage().width * 100.0, 1.0);
        EXPECT_NEAR(square->PhysicalHeight(), square->RawImage().height * 100.0, 1.0);
    }

    // The image file written by the turn holds the turned size.
    Experiment& reopened = Reopen(experiment);
    // The first gel of the loop, which was turned to the right; its sizes now come from what was
    // stored.
    Gel& turned = *reopened.Item(0)->Item(0);
    EXPECT_EQ(turned.GetWidthMmText(), "95.5 mm");
    EXPECT_EQ(turned.GetHeightMmText(), "96.2 mm");
}

TEST_P(GelStoreTest, CropCalibrationHistogramClipAndMfaTreesSurviveStoreAndReload)
{
    Experiment& experiment = Create("E1");
    GelGroup& group = *experiment.CreateGroup();
    Gel& a = AddPng(group, "a.png");
    Gel& b = AddPng(group, "b.png");

    // The last point repeats the first and closes the outline; the comparison after reloading
    // includes it.
    OutlinePolygon crop;
    for (const OutlinePoint p : {OutlinePoint{1, 2}, OutlinePoint{30, 2}, OutlinePoint{30, 25}, OutlinePoint{1, 2}})
        crop.AddPoint(p);
    ASSERT_TRUE(OperationManager::SetCropPolygon(experiment, {&a}, &crop, OperationCode::CREATE_CROP_POLYGON));

    Calibration calibration;
    // Mode 1 for the first axis and mode 2 for the second. The three points leave different values
    // unset, so the test also shows that unset values come back as unset.
    calibration.SetModes(1 + 2 * 256);
    calibration.SetPoint(10, 20, 500, 4.5f, 30000, kCalibrationUnset);
    calibration.SetPoint(40, 30, kCalibrationUnset, 6.5f, kCalibrationUnset, kCalibrationUnset);
    calibration.SetPoint(50, 35, kCalibrationUnset, kCalibrationUnset, 15000, kCalibrationUnset);
    a.SetCalibration(calibration);

    a.Info().SetHistogramLine(GelInfo::kMinLine, 100);
    a.Info().SetHistogramLine(GelInfo::kMaxLine, 60000);
    a.Info().SetHistogramLine(GelInfo::kMinLineColour, 200);
    a.Info().SetHistogramLine(GelInfo::kMaxLineColour, 50000);
    ASSERT_TRUE(a.Info().SaveHistogramInfo());

    // The first gel of the list becomes the IPS gel, so b takes that role although it stands
    // second in the group.
    ASSERT_TRUE(OperationManager::SetMfaTriplet(experiment, {&b, &a}));

    // A unit spot of intensity 2 (pre-match factor 2): a bound of 500 is
    // stored as 250, a negative one not at all.
    experiment.Settings().Live().PreMatchNormalizationFactor = 2.0f;
    // The clip values are written under an operation begun here, so this test also has to commit
    // them itself.
    const int op = Begin("SET_INTN_CLIP", experiment.DatabaseId());
    a.Info().SetIntensityClip(op, -1.0f, 500.0f);
    EXPECT_TRUE(Db().Commit());
    EXPECT_TRUE(Values(experiment.DatabaseId(), "GEL", a.DatabaseId(), "CLIP_INTN_MIN").empty());
    EXPECT_EQ(Values(experiment.DatabaseId(), "GEL", a.DatabaseId(), "CLIP_INTN_MAX"), Strings{"250"});

    Experiment& reopened = Reopen(experiment);
    Gel& a2 = *reopened.Item(0)->Item(0);
    Gel& b2 = *reopened.Item(0)->Item(1);
    EXPECT_EQ(a2.Info().CropPolygon().outline.points, crop.outline.points);
    EXPECT_TRUE(a2.Info().GetCalibration().IsEqual(calibration));
    // The fit is compared too: equal points and modes must lead to the same curve after loading.
    EXPECT_NEAR(a2.Info().GetCalibration().Evaluate(25, 0), calibration.Evaluate(25, 0), 1e-4);
    EXPECT_EQ(a2.Info().HistogramLine(GelInfo::kMinLine), 100);
    EXPECT_EQ(a2.Info().HistogramLine(GelInfo::kMaxLine), 60000);
    EXPECT_EQ(a2.Info().HistogramLine(GelInfo::kMinLineColour), 200);
    EXPECT_EQ(a2.Info().HistogramLine(GelInfo::kMaxLineColour), 50000);
    EXPECT_EQ(a2.UserMinimum(), 100);  // the lines are applied
    EXPECT_EQ(a2.UserMaximum(), 60000);
    // The loaded bound is the stored one for unit intensity, 250, and not the 500 that was
    // entered. The missing lower bound reads as -1.
    EXPECT_FLOAT_EQ(a2.Info().ClipMaximum(), 250.0f);
    EXPECT_FLOAT_EQ(a2.Info().ClipMinimum(), -1.0f);
    EXPECT_EQ(a2.GetMfaIndex(), 1);
    EXPECT_EQ(b2.GetMfaIndex(), 1);
    EXPECT_TRUE(b2.IsIpsGel());
    EXPECT_EQ(a2.GetIpsGel(), &b2);
    EXPECT_TRUE(reopened.IsMfaMode());
    // The MFA gel uses its IPS gel's crop polygon.
    EXPECT_EQ(&a2.GetCropPolygon(), &b2.Info().CropPolygon());
}

TEST_P(GelStoreTest, MfaTripletsTakeTheNextIndexAndTheirIpsGelsFollow)
{
    Experiment& experiment = Create("E1");
    GelGroup& group = *experiment.CreateGroup();
    std::vector<Gel*> gels;
    for (int i = 0; i < 4; ++i)
        gels.push_back(&AddPng(group, "g" + std::to_string(i) + ".png"));
    const int op = Begin("SET_MFA_TRIPLET", experiment.DatabaseId());
    // An index of 4 is set by hand, so the next triplet has to get 5 and not the lowest unused
    // number.
    gels[3]->Info().SetMfaInfo(op, 4, true);

    // A single gel is not enough for a triplet.
    EXPECT_FALSE(OperationManager::SetMfaTriplet(experiment, {gels[0]}));
    ASSERT_TRUE(OperationManager::SetMfaTriplet(experiment, {gels[0], gels[1], gels[2]}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(gels[static_cast<size_t>(i)]->GetMfaIndex(), 5) << i;
        EXPECT_EQ(gels[static_cast<size_t>(i)]->GetIpsGel(), gels[0]) << i;
    }
    // The role moves within the triplet and the other two gels follow. The gel with index 4 is its
    // own IPS gel and must not be affected.
    ASSERT_TRUE(OperationManager::SetMfaIpsImages(experiment, {gels[2]}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(gels[static_cast<size_t>(i)]->GetIpsGel(), gels[2]) << i;
    EXPECT_EQ(gels[3]->GetIpsGel(), gels[3]);

    // The IPS gel itself leaves the triplet, so the gels that stay behind have none to refer to.
    ASSERT_TRUE(OperationManager::ResetMfaInfo(experiment, {gels[2]}));
    EXPECT_EQ(gels[2]->GetMfaIndex(), 0);
    EXPECT_EQ(gels[0]->GetIpsGel(), nullptr);
    // Leaving is stored as the value 0; the entry is not removed.
    EXPECT_EQ(Values(experiment.DatabaseId(), "GEL", gels[2]->DatabaseId(), "MFA_INDEX"), Strings{"0"});
}

TEST_P(GelStoreTest, DeletedGelsLeaveTheirGroupAndMovedGelsStoreTheirPlaces)
{
    Experiment& experiment = Create("E1");
    GelGroup& first = *experiment.CreateGroup();
    GelGroup& second = *experiment.CreateGroup();
    Gel& a = AddPng(first, "a.png");
    Gel& b = AddPng(first, "b.png");
    Gel& c = AddPng(second, "c.png");
    // Needed after the deletion, when the gel itself is no longer to be used.
    const int bId = b.DatabaseId();

    // Moves a in front of c. Stored positions count from 1 and IndexOf from 0, hence 0 here and
    // "1" and "2" below.
    ASSERT_TRUE(OperationManager::MoveGels(second, {&a}, &c));
    EXPECT_EQ(a.Group(), &second);
    EXPECT_EQ(second.IndexOf(&a), 0);
    EXPECT_EQ(Values(experiment.DatabaseId(), "GEL", a.DatabaseId(), "GROUP_ID"), Strings{std::to_string(second.Id())});
    EXPECT_EQ(Values(experiment.DatabaseId(), "GEL", a.DatabaseId(), "POSITION"), Strings{"1"});
    EXPECT_EQ(Values(experiment.DatabaseId(), "GEL", c.DatabaseId(), "POSITION"), Strings{"2"});

    ASSERT_TRUE(OperationManager::DeleteGels(experiment, {&b}));
    // The group started with a and b; one was moved away and the other deleted.
    EXPECT_EQ(first.GetCount(), 0);
    EXPECT_TRUE(Values(experiment.DatabaseId(), "GEL", bId, "FILEPATH").empty());
    EXPECT_EQ(OperationsOfType("REMOVE_GELS").size(), 1u);
}

TEST_P(GelStoreTest, BadImagesLeaveTheirLoadErrorsAndKeepTheirSourcePaths)
{
    Experiment& experiment = Create("E1");
    GelGroup& group = *experiment.CreateGroup();
    Bytes truncated = imagefiles::Png(kWidth, kHeight, {0, 8, false}, Spots);
    // The start of the file stays intact, so it is still recognised as a PNG and fails while its
    // data is read.
    truncated.resize(truncated.size() / 3);
    Bytes huge = imagefiles::Png(kWidth, kHeight, {0, 8, false}, Spots);
    // A PNG stores its width in bytes 16 to 19 and its height in bytes 20 to 23, highest byte
    // first. 0x9C40 is 40000. The checksum behind them is not adjusted, and the expected message
    // is the one for a damaged file.
    huge[18] = 0x9C, huge[19] = 0x40, huge[22] = 0x9C, huge[23] = 0x40;
    // A file that is not there says so on the line under the message.
    const std::string kDamaged = "\nThe PNG image in the file is cut short (truncated) or damaged.";
    const struct {
        const char* name;
        std::string path;
        std::string reason;
    } rows[] = {
        {"truncated", Source("cut.png", truncated), kDamaged},
        {"empty", Source("empty.png", {}), "\nThe file is empty."},
        {"40000 x 40000", Source("huge.png", huge), kDamaged},
        {"missing", (sources_ / "missing.png").string(), "\nThe file does not exist."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        core_.askCalls.clear();
        Gel* gel = group.AddGelForFile(row.path);
        // A gel is created even when its image cannot be loaded; the error is kept with it.
        ASSERT_NE(gel, nullptr);
        const std::string error = "The PNG image '" + row.path + "' cannot be loaded." + row.reason;
        EXPECT_EQ(gel->LoadError(), error);
        ASSERT_FALSE(core_.askCalls.empty());
        // The message names the file that would have been written and quotes the load error as its
        // cause, so the path is put together from the folder, the gel's name and the operation.
        EXPECT_EQ(core_.askCalls.back().text, "Cannot save gel: " + gel->GetName() + "\n(cause[#2]: '" + error +
                                                  "', gel path='" + (ExperimentFolder(experiment) / gel->GetName()).string() +
                                                  ".id" + LastOperation("ADD_GEL") + ".tif')");
        // No image file was written, so the stored path is still that of the source.
        EXPECT_EQ(FilePathOf(experiment, *gel), row.path);
    }

    // A JPEG that calls itself .png loads all the same.
    core_.askCalls.clear();
    // The content decides how the image is read, not the extension.
    const std::string renamed = Source("renamed.png", imagefiles::Jpeg(kWidth, kHeight, true, Spots));
    Gel* gel = group.AddGelForFile(renamed);
    ASSERT_NE(gel, nullptr);
    EXPECT_FALSE(gel->HasLoadError());
    EXPECT_TRUE(core_.askCalls.empty());
    EXPECT_TRUE(fs::exists(FilePathOf(experiment, *gel)));
}

TEST_P(GelStoreTest, AGelNamedDotDotWritesInsideItsFolder)
{
    Experiment& experiment = Create("E1");
    GelGroup& group = *experiment.CreateGroup();
    // Without its extension this file is called "..", which as a file name would lead to the
    // parent folder.
    Gel& gel = AddPng(group, "...png");
    EXPECT_EQ(gel.GetName(), "__");
    EXPECT_EQ(fs::path(FilePathOf(experiment, gel)).parent_path(), ExperimentFolder(experiment));
    // A file directly under the images folder would have been written outside the experiment's
    // folder.
    for (const auto& entry : fs::directory_iterator(images_))
        EXPECT_TRUE(fs::is_directory(entry.path())) << entry.path();
}

TEST_P(GelStoreTest, AMovedFolderIsFoundThroughTheUserAndStoredWhenAsked)
{
    Experiment& experiment = Create("E1");
    AddPng(*experiment.CreateGroup(), "spots.png");
    const fs::path folder = ExperimentFolder(experiment);
    const fs::path moved = sources_.Path() / "moved";
    fs::rename(folder, moved);
    const int id = experiment.DatabaseId();

    // The folder is asked for while the experiment is loading, so the answer has to be waiting
    // before that.
    core_.QueueGelFolderAnswer(1, moved.string());
    Experiment& reopened = Reopen(experiment);
    Gel& gel = *reopened.Item(0)->Item(0);
    ASSERT_EQ(core_.gelFolderPaths.size(), 1u);
    EXPECT_EQ(fs::path(gel.FilePath()).parent_path(), moved);
    EXPECT_EQ(reopened.Attributes().GelsPath(), moved.string());
    // The new folder is also written to the database, so that the question does not come up at
    // each opening.
    EXPECT_EQ(Values(id, "EXPERIMENT", 0, "GELS_PATH"), Strings{moved.string()});
    EXPECT_EQ(PixelsOf(gel).size(), size_t{kWidth * kHeight});

    // Cancelled, the image is not read.
    fs::rename(moved, sources_.Path() / "gone");
    // No further answer is queued, so the question that follows counts as cancelled.
    core_.gelFolderPaths.clear();
    Experiment& again = Reopen(reopened);
    Gel& lost = *again.Item(0)->Item(0);
    EXPECT_EQ(core_.gelFolderPaths.size(), 1u);
    // The gel itself is still there and only its image is missing.
    EXPECT_FALSE(lost.ImageFileMapping().IsOpen());
}

TEST_P(GelStoreTest, AGelFileOfALaterVersionIsRefused)
{
    Experiment& experiment = Create("E1");
    Gel& gel = AddPng(*experiment.CreateGroup(), "spots.png");
    const std::string path = FilePathOf(experiment, gel);
    Bytes file = ReadAll(path);
    ASSERT_EQ(file[12], '!');
    // The version number starts at byte 17, lowest byte first, so this turns version 3 into 4.
    file[17] = 4;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(file.data()),
                                                                   static_cast<std::streamsize>(file.size()));
    EXPECT_FALSE(ReadGelImageFileOfGel(gel));
    // With the byte put back the same file is read again, which shows that the refusal came from
    // the version alone.
    file[17] = 3;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(file.data()),
                                                                   static_cast<std::streamsize>(file.size()));
    EXPECT_TRUE(ReadGelImageFileOfGel(gel));
}

// Takes every annotation handed to it.
class RecordingSink : public DescriptionAnnotationSink {
public:
    // Notes kind, object, name and text, and ignores the two unnamed arguments. Returning true
    // reports the text as taken over.
    bool MoveToDescription(int kind, int objectId, int, const std::string& name, const std::string& text,
                           bool) override
    {
        moved.push_back(std::to_string(kind) + ":" + std::to_string(objectId) + ":" + name + ":" + text);
        return true;
    }
    Strings moved;
};

TEST_P(GelStoreTest, AnOldAnnotationMovesToTheDescriptionOnLoad)
{
    Experiment& experiment = Create("E1");
    Gel& gel = AddPng(*experiment.CreateGroup(), "spots.png");
    const int op = Begin("OLD_VERSION", experiment.DatabaseId());
    const std::string note = "run 7, stained twice";
    // The value in force is ended and the note inserted under the same operation, then both are
    // committed together. The gel now looks like one whose note has not been moved yet.
    ASSERT_TRUE(Store().InvalidateObjectInfo(op, 0, experiment.DatabaseId(), std::string("GEL"), gel.DatabaseId(),
                                 std::string("ANNOT"), -1, 0));
    Store().InsertObjectInfo(op, 0, experiment.DatabaseId(), "GEL", gel.DatabaseId(), "ANNOT", 0, &note, false);
    EXPECT_TRUE(Db().Commit());

    RecordingSink sink;
    // Has to be in place before the experiment is opened, because the note is moved during
    // loading. The sink is a local object, so the earlier one is set again before this test ends.
    DescriptionAnnotationSink* previous = SetDescriptionAnnotationSink(&sink);
    Experiment& reopened = Reopen(experiment);
    Gel& back = *reopened.Item(0)->Item(0);
    SetDescriptionAnnotationSink(previous);
    EXPECT_EQ(sink.moved, Strings{"4:" + std::to_string(back.DatabaseId()) + ":spots:" + note});
    EXPECT_EQ(back.Info().Annotation(), "");
    // The moved note is replaced by an empty value, so the next loading finds nothing to move.
    EXPECT_EQ(Values(reopened.DatabaseId(), "GEL", back.DatabaseId(), "ANNOT"), Strings{""});
    EXPECT_EQ(OperationsOfType("GEL_ANNOT_UPDATE").size(), 1u);
}

// Tests written with TEST_P do not run until they are instantiated; this does it for the engines.
TQ_INSTANTIATE_ENGINES(GelStoreTest);

}  // namespace
