// What the experiment panel, group and gel panels and the zoom view's slider
// show, as plain functions of the model's values.
#include "workspace/ExaggerationScale.h"
#include "workspace/PanelTexts.h"

#include <gtest/gtest.h>

namespace {

TEST(ExaggerationScale, SliderPositionsGiveTheFactorsOfBothHalves)
{
    struct Row {
        int position;
        double factor;
    };
    // Positions 0 to 50 cover the factors up to 1 in steps of 1/50, so 49 gives 0.98; 50 to 100
    // cover 1 to 10. The last two rows lie off the slider and must give the factors of its ends.
    for (const Row row : {Row{0, 0.0}, Row{49, 0.98}, Row{50, 1.0}, Row{100, 10.0}, Row{-5, 0.0}, Row{120, 10.0}}) {
        SCOPED_TRACE(row.position);
        EXPECT_NEAR(ExaggerationOfPosition(row.position), row.factor, 1e-12);
    }
}

TEST(ExaggerationScale, FactorsGiveTruncatedPositions)
{
    EXPECT_EQ(PositionOfExaggeration(0.5), 25);
    EXPECT_EQ(PositionOfExaggeration(1.0), 50);
    EXPECT_EQ(PositionOfExaggeration(10.0), 100);
    EXPECT_EQ(PositionOfExaggeration(0.0), 0);
    // A factor above 10 has no position of its own, so it must stop at 100 instead of running past
    // the slider.
    EXPECT_EQ(PositionOfExaggeration(50.0), 100) << "held at the end";
}

TEST(PanelTexts, CaptionsNameTheExperimentAndTheGel)
{
    // The ID is passed in both calls; only the flag decides whether it shows.
    EXPECT_EQ(ExperimentCaption("run A", 12, false), "run A");
    EXPECT_EQ(ExperimentCaption("run A", 12, true), "run A (ID: 12)");
    EXPECT_EQ(GelCaption("gel1", false, ""), "gel1");
    // The star and the fraction are independent parts: the line above has neither, the next one a
    // fraction without the star.
    EXPECT_EQ(GelCaption("gel1", true, "F3"), "gel1 * /F3") << "name, star, slash and fraction";
    EXPECT_EQ(GelCaption("gel1", false, "F3"), "gel1 /F3");
}

TEST(PanelTexts, InfoTextAddsTheLinesThatApply)
{
    // The other facts are copies of this one, so each row below differs from the plain gel only by
    // the fields set on its copy.
    GelInfoFacts plain;
    plain.databaseId = 7;
    plain.euid = "A1B2C3D";
    plain.width = 180;
    plain.height = 200;
    struct Row {
        const char* name;
        GelInfoFacts facts;
        const char* text;
    };
    GelInfoFacts physical = plain;
    physical.widthMm = "18.0 mm";
    physical.heightMm = "20.0 mm";
    GelInfoFacts full = plain;
    full.calibrated = true;
    full.fractionId = "F3";
    full.gradientId = "G1";
    full.mfaIndex = 2;
    full.ownIps = true;
    GelInfoFacts mfa = plain;
    mfa.mfaIndex = 2;
    // The blank after "px" belongs to the expected text even without a size in millimetres. "
    // (IPS)" follows the MFA index only when ownIps is set; the last row has the same index
    // without it.
    const Row rows[] = {
        {"plain gel", plain, "DBID: 7\nEUID: A1B2C3D\nWid: 180 px \nHgt: 200 px "},
        {"physical size", physical, "DBID: 7\nEUID: A1B2C3D\nWid: 180 px 18.0 mm\nHgt: 200 px 20.0 mm"},
        {"own IPS gel", full,
         "DBID: 7\nEUID: A1B2C3D\nWid: 180 px \nHgt: 200 px \nCalibrated\nFraction ID: F3\nGradient ID: G1\n"
         "MFA Index: 2 (IPS)"},
        {"MFA gel of another IPS gel", mfa, "DBID: 7\nEUID: A1B2C3D\nWid: 180 px \nHgt: 200 px \nMFA Index: 2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GelInfoText(row.facts), row.text);
    }
}

TEST(PanelTexts, ThumbnailLinesCountSpotsUnlessThereAreNone)
{
    // Without spots the list itself is empty; a line such as "0 spots" would fail here.
    EXPECT_TRUE(ThumbnailLines(0, 0, false).empty());
    EXPECT_EQ(ThumbnailLines(120, 100, false), (std::vector<std::string>{"120 spots detected", "100 active"}));
    // With the last argument true a single line remains, and neither "detected" nor the active
    // count appears.
    EXPECT_EQ(ThumbnailLines(80, 80, true), (std::vector<std::string>{"80 spots"}));
}

TEST(PanelTexts, TextOnAColouredGroundIsWhiteOnDarkAndDarkBlueOnLight)
{
    struct Row {
        const char* name;
        RgbColour ground;
        RgbColour text;
    };
    const Row rows[] = {
        {"black group", {0, 0, 0}, {255, 255, 255}},
        {"light yellow group", {255, 255, 200}, {2, 1, 126}},
        {"dark blue group", {0, 0, 120}, {255, 255, 255}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TextColourOn(row.ground), row.text);
    }
}

TEST(PanelTexts, ASelectedGelCaptionTakesTheGroupColourAnUnselectedOneItsShadeWithBlackText)
{
    const RgbColour group{0, 0, 0};
    const CaptionColours selected = GelCaptionColours(group, true);
    EXPECT_EQ(selected.ground, group);
    EXPECT_EQ(selected.text, (RgbColour{255, 255, 255}));
    // A red of 220, 0, 0 must come out with green above 200, hence close to white, yet with red
    // still the strongest of the two. The bounds leave the exact shade open.
    const CaptionColours plain = GelCaptionColours(RgbColour{220, 0, 0}, false);
    EXPECT_EQ(plain.text, (RgbColour{0, 0, 0}));
    EXPECT_GT(plain.ground.green, 200) << "a light shade of red";
    EXPECT_GT(plain.ground.red, plain.ground.green);
}

TEST(PanelTexts, FilesThatDidNotBecomeGelsAreNamedWithTheirReasonsOneLineAFile)
{
    // No files must give no items; the head is left unchecked for that case.
    EXPECT_TRUE(UnaddedImagesMessage({}).items.empty());
    // The reason holds a line break, which must become a blank so that each file stays on one
    // line.
    const ListMessage one = UnaddedImagesMessage(
        {{"/scans/a.png", "The PNG image '/scans/a.png' cannot be loaded.\nThe file does not exist."}});
    EXPECT_EQ(one.head, "This file was not added as a gel:");
    EXPECT_EQ(one.items, std::vector<std::string>{"The PNG image '/scans/a.png' cannot be loaded. The file does not exist."});
    // The first reason already names its path and is expected unchanged, while the second does not
    // and gets '/scans/b' put in front. Two files also switch the head to the plural.
    const ListMessage two = UnaddedImagesMessage(
        {{"/scans/a.png", "The PNG image '/scans/a.png' cannot be loaded.\nThe file does not exist."},
         {"/scans/b", "The gel image is not a regular file."}});
    EXPECT_EQ(two.head, "These files were not added as gels:");
    EXPECT_EQ(two.items, (std::vector<std::string>{"The PNG image '/scans/a.png' cannot be loaded. The file does not exist.",
                                                   "'/scans/b': The gel image is not a regular file."}));
}

}  // namespace
