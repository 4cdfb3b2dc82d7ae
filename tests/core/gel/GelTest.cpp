/*
 * Checks the gel code from plain values up to whole image loads. The first tests run on a bare Gel
 * or on free functions: names, identifiers, size texts, landmarks and polygon hits. The
 * GelImageTest cases mostly write a synthetic picture into the fixture's folder, point a LooseGel
 * at it, load it, and compare pixels, ranges, thumbnails or error texts with values worked out by
 * hand. Cases that need no file fill the raw image directly or swap in stub scanner readers.
 * Readers and analysis services are shared by the whole process, so tests that replace them put
 * the former ones back at their end.
 */
#include "core/image/CommonImageFile.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/gel/GelImageAnalysis.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/GelImageSource.h"
#include "core/gel/GelLists.h"
#include "core/image/ImageFilters.h"
#include "core/image/ScanImageReaders.h"

#include "tests/core/image/ImageFileWriters.h"
#include "tests/core/gel/ReferenceGelAnalysis.h"
#include "tests/support/RecordingCore.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using imagefiles::Rgb;
using Bytes = std::vector<uint8_t>;

// Returns the full path, so the call can stand directly as a LooseGel argument. Building the
// string from an iterator pair keeps zero bytes, which image files contain; a C string would end
// at the first one.
std::string Write(const testenv::TempDir& dir, const std::string& name, const Bytes& bytes)
{
    return dir.WriteFile(name, std::string(bytes.begin(), bytes.end())).string();
}

// A gel of no group whose image file is `path`.
struct LooseGel {
    // Only the path is set here; the file is not read until a test acquires the image or asks for
    // a preview, so a path to a missing file is fine.
    explicit LooseGel(const std::string& path) { gel.SetFilePath(path); }
    Gel gel{nullptr, 0};
};

// A grey gel: dark background 20, a bright block of 200 in the middle, so
// that its spots are bright and nothing gets inverted.
Rgb DarkGel(int row, int column)
{
    // The block covers rows and columns 10 to 19, 100 pixels in all. The background runs over 20,
    // 21 and 22, so it is nearly flat but not a single level.
    const bool spot = row >= 10 && row < 20 && column >= 10 && column < 20;
    const auto v = static_cast<uint16_t>(spot ? 200 : 20 + (row + column) % 3);
    return {v, v, v};
}

TEST(GelName, DropsFolderExtensionAndTheOperationSuffix)
{
    // The rows fix what counts as a suffix: ".id" followed by digits, or ".gel" in lower case.
    // "x.idA", "x.id" and "x.id-3" therefore stay whole, as does "x.GEL". In "gel.tif" no dot
    // stands before "gel", so it is the name itself. Both slash kinds end a folder, and a dot
    // inside a folder name, as in "/a.b/c", starts no extension.
    const struct {
        const char* path;
        const char* name;
    } rows[] = {
        {"/e/exp3/x.id12.tif", "x"},        {"x.idA.tif", "x.idA"},           {"x.GEL.tif", "x.GEL"},
        {"sample.gel.tif", "sample"},       {"C:\\scans\\sample.id3.tif", "sample"}, {"gel.tif", "gel"},
        {"/a.b/c", "c"},                    {"x.id.tif", "x.id"},             {"x.id-3.tif", "x.id-3"},
        {"dir\\sub/name.tif", "name"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(GelNameFromPath(row.path), row.name);
    }
}

TEST(GelEuid, IsSevenBase33DigitsOfTheNamesCrcAndEqualForEqualNames)
{
    // Both paths reduce to the name "B12", so neither the folder nor the ".id5" suffix may
    // influence the identifier.
    LooseGel a("/one/B12.id5.tif");
    LooseGel b("/two/B12.tif");
    EXPECT_EQ(a.gel.GetEuid().size(), 7u);
    EXPECT_EQ(a.gel.GetEuid(), b.gel.GetEuid());
    EXPECT_EQ(GelEuidOfName(""), "0000000");
    // Ten digits and 26 letters make 36 signs; leaving out U, V and W gives the 33 of the base. A
    // change of alphabet would alter identifiers already handed out.
    EXPECT_EQ(a.gel.GetEuid().find_first_of("UVW"), std::string::npos);
    EXPECT_NE(GelEuidOfName("B12"), GelEuidOfName("B13"));
}

TEST(GelSize, MillimetreTextsAreEmptyWithoutASize)
{
    Gel gel(nullptr, 0);
    EXPECT_EQ(gel.GetWidthMmText(), "");
    // The size goes in as thousandths of a millimetre and comes out with one decimal: 12345 is
    // 12.345 mm and reads "12.3 mm".
    gel.SetPhysicalSize(12345, 200000);
    EXPECT_EQ(gel.GetWidthMmText(), "12.3 mm");
    EXPECT_EQ(gel.GetHeightMmText(), "200.0 mm");
}

TEST(GelLandmarks, ToggleRemovesWithinSevenPixelsAndAddsAtEight)
{
    Gel gel(nullptr, 0);
    // The steps build on each other. State -1 marks a set landmark and -2 a removed one whose slot
    // is free, so the same slot 0 is set, freed and set again before a second landmark appears.
    gel.ToggleLandmark(100, 100);
    ASSERT_NE(gel.Landmark(0), nullptr);
    EXPECT_EQ(gel.Landmark(0)->state, -1);
    gel.ToggleLandmark(107, 100);  // squared distance 49
    EXPECT_EQ(gel.Landmark(0)->state, -2);
    gel.ToggleLandmark(100, 100);  // the freed slot is taken again
    EXPECT_EQ(gel.Landmark(0)->state, -1);
    // Slot 0 is back at (100, 100), and 8 pixels away is just outside the reach of removal, so the
    // toggle adds to slot 1 and leaves slot 0 alone.
    gel.ToggleLandmark(108, 100);  // squared distance 64: a new one
    EXPECT_EQ(gel.Landmark(0)->state, -1);
    ASSERT_NE(gel.Landmark(1), nullptr);
    EXPECT_EQ(gel.Landmark(1)->x, 108);
}

TEST(GelLandmarks, WithAllSlotsSetAFurtherToggleChangesNothing)
{
    Gel gel(nullptr, 0);
    // The landmarks lie 100 pixels apart along y = 0, so the toggle at (50, 5000) is far from all
    // of them and can only be an attempt to add, for which no slot is free.
    for (int i = 0; i < Gel::kLandmarkSlots; ++i)
        gel.SetLandmark(i, i * 100, 0);
    gel.ToggleLandmark(50, 5000);
    for (int i = 0; i < Gel::kLandmarkSlots; ++i) {
        EXPECT_EQ(gel.Landmark(i)->x, i * 100);
        EXPECT_EQ(gel.Landmark(i)->state, -1);
    }
    // An index past the last slot must be ignored on writing and give null on reading, rather than
    // touch memory behind the slots.
    gel.SetLandmark(32, 1, 1);  // no such slot
    EXPECT_EQ(gel.Landmark(32), nullptr);
}

TEST(PolygonContainsPoint, FollowsTheCrossingRuleAndTheNearPointRule)
{
    const std::vector<OutlinePoint> single{{10, 10}};
    const std::vector<OutlinePoint> triangle{{0, 0}, {10, 0}, {0, 10}};
    const std::vector<OutlinePoint> none;
    // The polygon is held by pointer so that a row can pass null, which must answer false just
    // like an empty outline. A single point has no area to cross, so nearness decides: one pixel
    // off in both directions is a hit, two pixels off in x is not. For the triangle, (0, 5) lies
    // exactly on the left edge and counts as inside.
    const struct {
        const char* name;
        const std::vector<OutlinePoint>* polygon;
        int x, y;
        bool inside;
    } rows[] = {
        {"near the single point", &single, 11, 11, true}, {"two off", &single, 12, 10, false},
        {"far off", &single, 10, 300, false},             {"triangle inside", &triangle, 1, 1, true},
        {"left edge counts", &triangle, 0, 5, true},      {"outside", &triangle, 10, 5, false},
        {"no points", &none, 0, 0, false},                {"no polygon", nullptr, 0, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PolygonContainsPoint(row.polygon, row.x, row.y), row.inside);
    }
}

class GelImageTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test. Members are destroyed in reverse
    // order, so the folder goes first and the core last, and gels local to a test body are gone
    // before any of them.
    RecordingCore core_;
    ReferenceGelAnalysis analysis_;
    testenv::TempDir dir_;
};

TEST_F(GelImageTest, AnEightBitPngLoadsScaledTo16BitsWithItsThumbnail)
{
    // A ramp over 0..255 with a dark centre, so nothing is inverted.
    const auto ramp = [](int row, int column) {
        // The dark centre takes half the height and half the width and holds only 0 to 6. Outside
        // it the value is the running pixel index modulo 256, for example row 1, column 55 gives
        // 255, so both ends of the 8-bit range occur.
        const bool centre = row >= 25 && row < 75 && column >= 50 && column < 150;
        const auto v = static_cast<uint16_t>(centre ? (column % 7) : (row * 200 + column) % 256);
        return Rgb{v, v, v};
    };
    LooseGel loose(Write(dir_, "ramp.png", imagefiles::Png(200, 100, {0, 8, false}, ramp)));
    Gel& gel = loose.gel;
    ASSERT_TRUE(gel.AcquireImage());
    const Image16& raw = gel.RawImage();
    ASSERT_EQ(raw.width, 200);
    ASSERT_EQ(raw.height, 100);
    // The starting values are swapped on purpose, so the first pixel replaces both.
    uint16_t lowest = 65535, highest = 0;
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 200; ++j) {
            // Scaling is a plain multiplication by 256, so the brightest 8-bit value 255 becomes
            // 65280 and not 65535.
            EXPECT_EQ(*raw.PixelAt(i, j), ramp(i, j).b * 256) << i << "," << j;
            lowest = std::min(lowest, *raw.PixelAt(i, j));
            highest = std::max(highest, *raw.PixelAt(i, j));
        }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 65280);
    // The longer side is brought to 180 and the other follows in proportion: 100 * 180 / 200 = 90.
    EXPECT_EQ(gel.Thumbnail().width, 180);
    EXPECT_EQ(gel.Thumbnail().height, 90);
    EXPECT_EQ(gel.InfoRecord().SourcePath(), dir_.Path() / "ramp.png");
    EXPECT_FALSE(gel.HasLoadError());
    gel.ReleaseImage();
    EXPECT_NE(gel.RawImage().pixels, nullptr);  // kept: not yet in a gel image file
}

TEST_F(GelImageTest, ABrightGelIsInvertedOnLoad)
{
    const auto white = [](int row, int column) {
        const bool spot = row >= 10 && row < 14 && column >= 10 && column < 14;
        const auto v = static_cast<uint16_t>(spot ? 30 : 250);
        return Rgb{v, v, v};
    };
    LooseGel loose(Write(dir_, "white.png", imagefiles::Png(40, 30, {0, 8, false}, white)));
    GelImageLock lock(loose.gel);
    ASSERT_TRUE(lock.Ok());
    const Image16& raw = loose.gel.RawImage();
    // Inversion subtracts from the highest value in the image, not from 65535: the background
    // 64000 becomes 0 and the spot becomes 64000 - 7680 = 56320. Against 65535 the background
    // would be left at 1535.
    EXPECT_EQ(*raw.PixelAt(12, 12), 250 * 256 - 30 * 256);
    EXPECT_EQ(*raw.PixelAt(0, 0), 0);
}

TEST_F(GelImageTest, APreviewOfAWideFlatImageHasOneRow)
{
    // Scaled to a width of 180, the height would be 1 * 180 / 2000, which integer division turns
    // into 0. Both the preview and the thumbnail must keep at least one row, or they would have no
    // pixels.
    LooseGel loose(Write(dir_, "flat.png", imagefiles::Png(2000, 1, {0, 8, false}, imagefiles::GreyRamp)));
    Image16 preview;
    ASSERT_TRUE(loose.gel.LoadImage(preview, 180));
    EXPECT_EQ(preview.width, 180);
    EXPECT_EQ(preview.height, 1);
    ASSERT_TRUE(loose.gel.AcquireImage());
    EXPECT_EQ(loose.gel.Thumbnail().height, 1);
    loose.gel.ReleaseImage();
}

TEST_F(GelImageTest, FailedLoadsSayWhatIsWrongAndGiveTheFullRange)
{
    const std::string png = Write(dir_, "good.png", imagefiles::Png(30, 20, {0, 8, false}, DarkGel));
    Bytes truncated = imagefiles::Png(30, 20, {0, 8, false}, DarkGel);
    // Half the bytes keep the PNG signature and header intact, so the file is recognised and the
    // failure comes while the picture data is read.
    truncated.resize(truncated.size() / 2);
    Bytes huge = imagefiles::Png(30, 20, {0, 8, false}, DarkGel);
    // A PNG header stores the width big-endian in bytes 16 to 19 and the height in bytes 20 to 23.
    // 0x9C40 is 40000, and the upper two bytes of both fields are already zero because 30 and 20
    // are small.
    huge[18] = 0x9C, huge[19] = 0x40, huge[22] = 0x9C, huge[23] = 0x40;  // 40000 x 40000 (bad CRC too)
    const std::string missing = (dir_ / "missing.png").string();
    const std::string tif = (dir_ / "scan.tif").string();
    const std::string inf = (dir_ / "scan.inf").string();
    const std::string temp = (dir_ / "~.x" / "scan.inf").string();
    // The line the loader adds under its message for a file that is not there.
    const std::string gone = "\nThe file does not exist.";
    const std::string damaged = "\nThe PNG image in the file is cut short (truncated) or damaged.";
    // A preview of -1 loads the full image through AcquireImage; another value is the size handed
    // to LoadImage. Both ways must give the same message for the same fault, and the format named
    // in it follows the path, here even for files that do not exist.
    const struct {
        const char* name;
        std::string path;
        int preview;
        std::string message;
    } rows[] = {
        {"missing common file", missing, -1, "The PNG image '" + missing + "' cannot be loaded." + gone},
        {"missing common file, preview", missing, 50, "The PNG image '" + missing + "' cannot be loaded." + gone},
        {"truncated", Write(dir_, "cut.png", truncated), -1,
         "The PNG image '" + (dir_ / "cut.png").string() + "' cannot be loaded." + damaged},
        {"empty", Write(dir_, "empty.png", {}), -1,
         "The PNG image '" + (dir_ / "empty.png").string() + "' cannot be loaded.\nThe file is empty."},
        {"40000 x 40000 header", Write(dir_, "huge.png", huge), -1,
         "The PNG image '" + (dir_ / "huge.png").string() + "' cannot be loaded." + damaged},
        {"TIFF family without a reader", tif, -1, "The TIFF image '" + tif + "' cannot be loaded." + gone},
        {"TIFF family preview", tif, 50, "The TIFF image '" + tif + "' cannot be loaded." + gone},
        {"Fuji", inf, -1, "The Fuji BAS image '" + inf + "' cannot be loaded." + gone},
        {"Fuji preview", inf, 50, "The Fuji BAS image '" + inf + "' cannot be loaded." + gone},
        {"Fuji temporary copy is a common file", temp, -1, "The image file '" + temp + "' cannot be loaded." + gone},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LooseGel loose(row.path);
        Image16 preview;
        EXPECT_FALSE(row.preview < 0 ? loose.gel.AcquireImage() : loose.gel.LoadImage(preview, row.preview));
        // A failed AcquireImage is still paired with a ReleaseImage here, while LoadImage fills
        // the caller's own image and has nothing to release.
        if (row.preview < 0)
            loose.gel.ReleaseImage();
        ASSERT_TRUE(loose.gel.LoadError().has_value());
        EXPECT_EQ(*loose.gel.LoadError(), row.message);
        // Starting from -1 shows that the call writes both values. After a failed load the range
        // is the whole 16-bit scale, so callers still get a usable, non-empty range.
        int minimum = -1, maximum = -1;
        loose.gel.GetIntensityRange(&minimum, &maximum, false);
        EXPECT_EQ(minimum, 0);
        EXPECT_EQ(maximum, 65535);
    }
    // A path this short is refused without recording an error, unlike the table rows, so callers
    // cannot rely on a message being there after every failed load.
    LooseGel shortPath("a.b");
    EXPECT_FALSE(shortPath.gel.AcquireImage());
    shortPath.gel.ReleaseImage();
    EXPECT_FALSE(shortPath.gel.HasLoadError());
    // This is the picture the cut and enlarged files were made from. That it loads shows that
    // those rows fail because of the changed bytes.
    LooseGel good(png);
    EXPECT_TRUE(good.gel.AcquireImage());
    good.gel.ReleaseImage();
}

TEST_F(GelImageTest, ScannerReadersGiveSizesAndScalingsAndAnEmptyPreviewIsNamed)
{
    scanimport::Readers readers;
    // The stubs never open the path, so no file is needed; they only look for "empty" in it to
    // choose between two results.
    readers.tiffFamily = [](const std::string& path, Image16& image, ImportedImageInfo& info) {
        EXPECT_TRUE(image.InitSized(20, 30));
        image.Fill(path.find("empty") != std::string::npos ? 0 : 1000);
        // The reader still returns true with an image of no size, so the loader itself has to
        // notice that there is no picture.
        if (path.find("empty") != std::string::npos)
            static_cast<void>(image.Create(0, 0, 0));  // emptying cannot fail
        info.sizeX = 30000;
        info.sizeY = 20000;
        info.logScale = 0.5;
        return true;
    };
    readers.bas = [](const std::string&, Image16& image, BasImageInfo& info) {
        EXPECT_TRUE(image.InitSized(20, 30));
        image.Fill(500);
        // The physical size is worked out from the first four values: 100 * 30 = 3000 wide and 50
        // * 20 = 1000 high. The last two come back as the delog range 0.25 and the delog scale
        // 4.0.
        info = {100, 50, 30, 20, 0.25, 4.0};
        return true;
    };
    // SetReaders returns the readers it replaces; they are set again at the end so that later
    // tests in the process do not get the stubs.
    const scanimport::Readers saved = scanimport::SetReaders(readers);

    // The upper-case extension must reach the TIFF reader as well.
    LooseGel tiff("/scans/gel.TIF");
    ASSERT_TRUE(tiff.gel.AcquireImage());
    EXPECT_EQ(tiff.gel.PhysicalWidth(), 30000u);
    EXPECT_EQ(tiff.gel.PhysicalHeight(), 20000u);
    EXPECT_DOUBLE_EQ(tiff.gel.InfoRecord().DelogScale(), 1.0);
    // The reader gives a scale in powers of ten, while the stored range is for the natural
    // exponential, hence the factor ln 10: 0.5 becomes about 1.151.
    EXPECT_DOUBLE_EQ(tiff.gel.InfoRecord().DelogRange(), std::log(10.0) * 0.5);
    // With an intensity scaling the pixels are taken as read.
    EXPECT_EQ(*tiff.gel.RawImage().PixelAt(3, 3), 1000);
    tiff.gel.ReleaseImage();

    LooseGel fuji("/scans/gel.inf");
    ASSERT_TRUE(fuji.gel.AcquireImage());
    EXPECT_EQ(fuji.gel.PhysicalWidth(), 3000u);
    EXPECT_EQ(fuji.gel.PhysicalHeight(), 1000u);
    EXPECT_DOUBLE_EQ(fuji.gel.InfoRecord().DelogScale(), 4.0);
    EXPECT_DOUBLE_EQ(fuji.gel.InfoRecord().DelogRange(), 0.25);
    fuji.gel.ReleaseImage();

    LooseGel empty("/scans/empty.tiff");
    Image16 preview;
    EXPECT_FALSE(empty.gel.LoadImage(preview, 40));
    EXPECT_EQ(empty.gel.LoadError(), "The TIFF image '/scans/empty.tiff' holds no picture.");
    scanimport::SetReaders(saved);
}

TEST_F(GelImageTest, TheLowPassRadiusIsCappedByTheGreyLevelCount)
{
    Experiment* experiment = core_.NewExperiment();
    experiment->Settings().EnsureLoaded();  // a first load would set the defaults again
    // The radius of 5 asked for is larger than any expected one, so what each row sees is the cap
    // and not the setting.
    experiment->Settings().Live().MedianFilterRadius = 1;
    experiment->Settings().Live().LowPassFilterRadius = 5;
    GelGroup* group = experiment->AddGroup(1, 0, 0, -1);
    // More grey levels allow less smoothing: the expected radius falls from 3 to 0 as the levels
    // rise. In the last row the steps are 257 apart and the noise spans only 41 values, so
    // neighbouring steps never overlap, and the cap must match the 200 clean levels.
    const struct {
        const char* name;
        int levels;
        int step;
        int noise;  // +- grey levels on every pixel
        int expectedRadius;
    } rows[] = {{"200 levels", 200, 7, 0, 3},
                {"400 levels", 400, 7, 0, 2},
                {"1500 levels", 1500, 7, 0, 1},
                {"3000 levels", 3000, 7, 0, 0},
                // Thousands of distinct values, but still 200 steps.
                {"200 steps of 257 with noise of 20", 200, 257, 20, 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A 16-bit PNG of 4 x 4 blocks taking `levels` grey values (at most
        // its 2500 blocks), which a median of radius 1 keeps; the border of
        // zeros adds one more. The noise is a fixed pattern of uniform values.
        const auto stairs = [&](int i, int j) {
            // The remainder lies in 0 to 40 for a noise of 20, and the subtraction moves it to -20
            // to 20. The pattern depends on the position alone, so it is the same in every run.
            const int noise = row.noise == 0 ? 0 : (i * 7919 + j * 104729) % (2 * row.noise + 1) - row.noise;
            // The modulo is applied before the step. Pixel (8, 12) is in block 2 * 50 + 3 = 103,
            // so with 200 levels of step 7 it holds 1000 + 103 * 7 = 1721. The largest value, 1000
            // + 199 * 257 + 20 = 52163, still fits 16 bits.
            const auto v = static_cast<uint16_t>(1000 + ((i / 4) * 50 + j / 4) % row.levels * row.step + noise);
            return Rgb{v, v, v};
        };
        const std::string path = Write(dir_, std::string(row.name) + ".png", imagefiles::Png(200, 200, {0, 16, false}, stairs));
        Gel* gel = group->AddNewGel(0);
        gel->SetFilePath(path);
        gel->SetShowProcessedImage(true);
        const uint16_t* shown = gel->GetDisplayPixels();
        ASSERT_NE(shown, nullptr);
        GelImageLock lock(*gel);
        Image16 bordered, median, expected;
        // The expected picture is built by hand in the same order: a zero border as wide as the
        // filter radius, the median, then a new border for the mean. A radius of 0 means no low
        // pass, so the median is the result.
        AddImageBorder(gel->RawImage(), bordered, 1, 0);
        ASSERT_TRUE(CircularMedianFilter8(bordered, median, 1, false));
        if (row.expectedRadius > 0) {
            AddImageBorder(median, bordered, row.expectedRadius, 0);
            CircularMeanFilter(bordered, expected, row.expectedRadius);
        } else {
            expected.CopyFrom(median);
        }
        EXPECT_TRUE(std::equal(expected.pixels, expected.pixels + expected.BufferPixels(), shown));
        EXPECT_TRUE(gel->ProcessedImageValid());
        EXPECT_EQ(gel->GetDisplayPixels(), shown);  // not rebuilt
    }
}

TEST_F(GelImageTest, IntensityRangeOfAFlatImageIsOneLevelWideWithoutWrapping)
{
    // The middle value can widen to either side, but 65535 has no level above it and 0 none below.
    // In 16-bit arithmetic 65535 + 1 would wrap to 0 and turn the range upside down.
    for (const uint16_t level : {uint16_t{1200}, uint16_t{65535}, uint16_t{0}}) {
        SCOPED_TRACE(level);
        Gel gel(nullptr, 0);
        ASSERT_TRUE(gel.RawImage().InitSized(20, 20));
        gel.RawImage().Fill(level);
        // The pixels are filled in by hand and the gel has no file, so the use count is set
        // directly in place of AcquireImage.
        gel.RawImage().useCount = 1;
        int minimum = 0, maximum = 0;
        gel.GetIntensityRange(&minimum, &maximum, false);
        EXPECT_EQ(maximum - minimum, 1);
        // Which side gets the extra level is left open, as long as the real level is one end of
        // the range.
        EXPECT_TRUE(minimum == level || maximum == level);
    }
}

TEST_F(GelImageTest, TheHistogramCountsTheRawImageAndSetsMissingLines)
{
    Gel gel(nullptr, 0);
    Image16& raw = gel.RawImage();
    ASSERT_TRUE(raw.InitSized(2, 3));
    const uint16_t values[] = {5, 5, 7, 100, 100, 100};
    std::copy(std::begin(values), std::end(values), raw.pixels);
    raw.useCount = 1;
    gel.SetImageRange(5, 100);
    GelHistogram& h = gel.GetHistogram();
    EXPECT_EQ(h.LowestUsed(), 5);
    EXPECT_EQ(h.HighestUsed(), 100);
    EXPECT_EQ(h.UsedLevels(), 3);
    EXPECT_EQ(h.Peak(), 3u);
    // The gap of 100 is wider than this image's whole range of 95, yet the missing lines are put
    // at 5 and 100: the gap does not push the first placement apart.
    EXPECT_EQ(h.MinimumLineGap(), 100);
    EXPECT_EQ(h.GetMinLine(), 5);
    EXPECT_EQ(h.GetMaxLineC(), 100);
    EXPECT_EQ(h.ToggleMinLine(), 5);   // the default
    EXPECT_EQ(h.ToggleMaxLine(), 100);
    EXPECT_EQ(h.ToggleMaxLine(), 100);  // the highest used
}

TEST_F(GelImageTest, HistogramLineSettersKeepTheGapAndTheGreyScale)
{
    Gel gel(nullptr, 0);
    Image16& raw = gel.RawImage();
    ASSERT_TRUE(raw.InitSized(1, 4));
    const uint16_t values[] = {40, 300, 900, 1000};
    std::copy(std::begin(values), std::end(values), raw.pixels);
    raw.useCount = 1;
    gel.SetImageRange(40, 1000);
    GelHistogram& h = gel.GetHistogram();
    struct Row {
        const char* name;
        bool maximum;
        int v;
        int expected;
    };
    // Lines start at 40 and 1000; each row acts on what the rows before left.
    const Row rows[] = {
        {"a minimum within the range is taken", false, 200, 200},
        {"a minimum past the maximum stops the gap below it", false, 990, 900},
        {"a maximum below the minimum stops the gap above it", true, 500, 1000},
        {"a maximum above the highest value is taken", true, 70000, 65535},
        {"a negative minimum stops at 0, not below", false, -50, 0},
        {"a maximum of the minimum plus 20 stops at the minimum plus the gap", true, 20, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The setter returns the position really taken, which can differ from the one asked for;
        // the getter must then agree with it.
        EXPECT_EQ(row.maximum ? h.SetMaxLine(row.v) : h.SetMinLine(row.v), row.expected);
        EXPECT_EQ(row.maximum ? h.GetMaxLine() : h.GetMinLine(), row.expected);
    }
    // Colour mode moves the colour-mode twins only.
    h.SetColourMode(true);
    EXPECT_EQ(h.SetMinLine(100), 100);
    EXPECT_EQ(h.GetMinLineC(), 100);
    // Still the 0 left by the table.
    EXPECT_EQ(h.GetMinLine(), 0);
    EXPECT_EQ(h.UserSelection(), -1);
}

TEST(GelGroupGels, TheAverageGelToComeIsCountedForTwoGelsOrMore)
{
    RecordingCore core;
    // The group is declared after the core, so it is destroyed first, while the core still exists.
    GelGroup group(nullptr, 1, 0, 0);
    group.AddNewGel(0);
    EXPECT_EQ(group.GetGelCount(true), 1);
    group.AddNewGel(0);
    // Two gels plus the average gel still to come make three. Once the third gel is itself the
    // average, nothing more is added and the count stays at three.
    EXPECT_EQ(group.GetGelCount(true), 3);
    EXPECT_EQ(group.GetGelCount(false), 2);
    group.AddNewGel(0)->SetAverageGel(true);
    EXPECT_EQ(group.GetGelCount(true), 3);
}

TEST(GelLists, PuzzleSortIsStableAndAverageGelsLeave)
{
    RecordingCore core;
    GelGroup group(nullptr, 1, 0, 0);
    std::vector<Gel*> gels;
    for (const char* id : {"b", "a", "b", "a"}) {
        Gel* gel = group.AddNewGel(0);
        ASSERT_TRUE(gel->Info().SetPuzzleInfo(id, ""));
        gels.push_back(gel);
    }
    // The sort works on a copy, so the indices into gels used below keep their meaning. From b, a,
    // b, a the stable order is gels 1, 3, 0, 2.
    GelList sorted = gels;
    SortByPuzzleFraction(sorted);
    EXPECT_EQ(sorted, (GelList{gels[1], gels[3], gels[0], gels[2]}));
    // The fraction text was set empty, which gives -1 as its number.
    EXPECT_EQ(gels[0]->GetPuzzleFractionId(), -1);
    EXPECT_TRUE(HasNoAverageGels(gels));
    gels[2]->SetAverageGel(true);
    EXPECT_FALSE(HasNoAverageGels(gels));
    RemoveAverageGels(gels);
    EXPECT_EQ(gels.size(), 3u);
    // The list already holds gels[0], which is also among the three added. A size of 3 and not 4
    // shows that it is not entered twice.
    GelList list{gels[0]};
    AddGelsToList(list, gels, true, false);
    EXPECT_EQ(list.size(), 3u);
}

}  // namespace

namespace {

TEST_F(GelImageTest, TheImageSourceGivesTheFalseColourTableOnlyInColourDisplay)
{
    LooseGel loose(Write(dir_, "dark.png", imagefiles::Png(30, 30, {0, 8, false}, DarkGel)));
    Gel& gel = loose.gel;
    GelImageSource source(gel);
    ASSERT_TRUE(source.BeginAccess());
    EXPECT_EQ(source.GetWidth(), 30);
    // With no processed image switched on, the display pixels are the raw pixels themselves, not a
    // copy.
    EXPECT_EQ(source.GetDisplayPixels(), source.GetPixels());
    int minimum = -1, maximum = -1, levels = -1;
    EXPECT_EQ(source.GetDisplayRange(&minimum, &maximum, &levels), nullptr);
    EXPECT_EQ(levels, 255);
    EXPECT_LT(minimum, maximum);

    gel.SetDisplayRange(1, 1000, 50000);
    const uint32_t* table = source.GetDisplayRange(&minimum, &maximum, &levels);
    ASSERT_NE(table, nullptr);
    // levels is the highest index and not the number of entries: the table has 2280, so
    // table[levels] is its last valid one.
    EXPECT_EQ(levels, 2279);
    EXPECT_EQ(minimum, 1000);
    EXPECT_EQ(maximum, 50000);
    // Levels 0..2279 index the table at both ends.
    EXPECT_EQ(table[0], MakePixelWord(193, 232, 255));
    EXPECT_EQ(table[levels], MakePixelWord(178, 163, 163));
    // Without levels the user range is not asked for.
    source.GetDisplayRange(&minimum, &maximum, nullptr);
    // minimum still held 1000 from the call before, so this shows that it was overwritten with the
    // gel's own value.
    EXPECT_EQ(minimum, gel.ImageMinimum());
    source.EndAccess();

    // The gel is still in colour display, but the thumbnail gives no colour table. A 30 pixel
    // picture is enlarged to the thumbnail width of 180.
    GelThumbnailSource thumbnail(gel);
    EXPECT_EQ(thumbnail.GetWidth(), 180);
    EXPECT_EQ(thumbnail.GetDisplayRange(&minimum, &maximum, &levels), nullptr);
    EXPECT_EQ(levels, 255);
}

TEST_F(GelImageTest, AThumbnailSourceOfAnUnloadedGelMakesItsThumbnailByAPreview)
{
    LooseGel loose(Write(dir_, "dark.png", imagefiles::Png(360, 90, {0, 8, false}, DarkGel)));
    GelThumbnailSource thumbnail(loose.gel);
    // Asking for the height is enough to trigger the preview; no BeginAccess comes first. 90 * 180
    // / 360 = 45.
    EXPECT_EQ(thumbnail.GetHeight(), 45);
    EXPECT_NE(thumbnail.GetPixels(), nullptr);
    EXPECT_EQ(loose.gel.RawImage().pixels, nullptr);  // the full image was not kept
}

// The real scans of the shared data folder: one plasma gel as an 8-bit grey
// PNG and as an LZW palette TIFF.
TEST_F(GelImageTest, TheRealPlasmaGelLoadsFromPngAndFromItsPaletteTiff)
{
    const std::filesystem::path data = testenv::SharedDataDir();
    if (data.empty() || !std::filesystem::exists(data / "gels" / "plasma-2de-gray.png"))
        GTEST_SKIP() << "the shared gel scans (../shared/data/gels) are not there";
    LooseGel png((data / "gels" / "plasma-2de-gray.png").string());
    GelImageLock lock(png.gel);
    ASSERT_TRUE(lock.Ok()) << png.gel.LoadError().value_or("");
    const Image16& raw = png.gel.RawImage();
    EXPECT_EQ(raw.width, 1136);
    EXPECT_EQ(raw.height, 1128);
    EXPECT_LT(png.gel.ImageMinimum(), png.gel.ImageMaximum());
    EXPECT_LE(*std::max_element(raw.pixels, raw.pixels + raw.BufferPixels()), 65280);
    // Integer division cuts 178.7 down to 178.
    EXPECT_EQ(png.gel.Thumbnail().height, 1128 * 180 / 1136);

    Image16 palette;
    // The palette file is read directly, without a Gel, so neither inversion nor the scanner
    // readers play a part.
    ASSERT_TRUE(LoadCommonImageFile((data / "gels" / "plasma-2de-palette-lzw.tif").string(), palette));
    EXPECT_EQ(palette.width, 1136);
    EXPECT_EQ(palette.height, 1128);
}

// A test that forgot to register the display-range routine got a range
// other than the program's without noticing; loading a gel now stops the
// process and names the missing service.
TEST(GelImageAnalysisDeathTest, LoadingAGelWithoutTheDisplayRangeServiceStopsAndNamesIt)
{
    // In this style the child process starts the test program anew and runs this test from its
    // top, so the file is written and the services are cleared there too before the death
    // statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const testenv::TempDir dir;
    const std::string path = Write(dir, "dark.png", imagefiles::Png(30, 30, {0, 8, false}, DarkGel));
    // Clearing comes before the death check, because the child must meet the empty services. The
    // parent never runs the statement, but its own services were cleared as well and have to be
    // set back.
    const gelanalysis::Services previous = gelanalysis::SetServices({});
    EXPECT_DEATH(
        {
            LooseGel loose(path);
            const GelImageLock lock(loose.gel);
        },
        "gel image analysis service not registered: no computeDisplayRangeAutoInvert");
    gelanalysis::SetServices(previous);
}

}  // namespace
