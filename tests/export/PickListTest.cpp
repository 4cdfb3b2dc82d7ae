// Pick lists on a stored experiment (every engine): the files of each spot
// cutter byte for byte against texts written from the fixture's numbers,
// the cutter coordinates, the picked marks each export stores, and the
// Bruker spot list with its temporary file.
#include "core/experiment/Experiment.h"
#include "core/gel/Calibration.h"
#include "core/gel/Gel.h"
#include "core/gel/GelInfo.h"
#include "core/multimatch/MultiMatch.h"
#include "core/multimatch/SuperSpot.h"
#include "core/settings/CoreSettings.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotList.h"
#include "export/BrukerSpotList.h"
#include "export/ExcelConnection.h"
#include "export/PickList.h"
#include "export/PickListWriters.h"
#include "model/results/ColumnValues.h"
#include "tests/core/multimatch/MultiMatchTestFixture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>

namespace {

// Replaces every "{key}" of the template by its value.
std::string Fill(std::string text, const std::vector<std::pair<std::string, std::string>>& values)
{
    // The search goes on behind the inserted value, so a value that contains its own token cannot
    // loop for ever. Keys are handled in turn, so a token inside an inserted value would still be
    // replaced by a later key.
    for (const auto& [key, value] : values) {
        const std::string token = "{" + key + "}";
        for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
            text.replace(at, token.size(), value);
    }
    return text;
}

// The cells of an .xlsx workbook's first sheet as "A1 n 12.5" lines, read
// with Python's zipfile, as a program other than the writer sees them.
std::string ReadWorkbookCells(const std::filesystem::path& workbook)
{
    const std::filesystem::path script = workbook.parent_path() / "cells.py";
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before Python starts. A cell of type "s" holds only an index into the shared strings,
    // which the script resolves to the text.
    std::ofstream(script) << "import sys, zipfile, xml.etree.ElementTree as ET\n"
                             "m = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'\n"
                             "z = zipfile.ZipFile(sys.argv[1])\n"
                             "ss = []\n"
                             "if 'xl/sharedStrings.xml' in z.namelist():\n"
                             "    ss = [''.join(t.text or '' for t in si.iter(m + 't'))\n"
                             "          for si in ET.fromstring(z.read('xl/sharedStrings.xml')).iter(m + 'si')]\n"
                             "for c in ET.fromstring(z.read('xl/worksheets/sheet1.xml')).iter(m + 'c'):\n"
                             "    t = c.get('t', 'n'); v = c.find(m + 'v').text\n"
                             "    print(c.get('r'), t, ss[int(v)] if t == 's' else v)\n";
    // Single quotes keep blanks in the paths together; a path with a single quote in it would
    // break the command.
    const std::string command = "python3 '" + script.string() + "' '" + workbook.string() + "'";
    std::string cells;
    // If the pipe cannot be opened the result stays empty, and the caller's comparison fails.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            cells += buffer;
        pclose(pipe);
    }
    return cells;
}

// A decimal comma for streams, as a German desktop would give it.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The string is one byte of value 3, not the digit: groups of three, so that 1500.5 would come
    // out as 1.500,5.
    std::string do_grouping() const override { return "\3"; }
};

// The picker view's pairs of spots, in memory only.
class PairsInMemory : public MultiMatch {
public:
    explicit PairsInMemory(Experiment* experiment) : MultiMatch(experiment) {}
    void RecomputeMatches(int, bool) override {}

protected:
    // Answers success without reading anything, so the set holds just the superspots a test adds.
    bool DoLoad() override { return true; }
};

}  // namespace

// The four spots of gel_ differ on purpose: loaded superspot with and without a name, stored id
// alone, and no superspot at all. Tests change them freely, since SetUp() builds the experiment
// anew for each test.
class PickListTest : public MultiMatchStoreFixture {
protected:
    void SetUp() override
    {
        MultiMatchStoreFixture::SetUp();
        // A skip or fatal failure in the base SetUp() only leaves that function, so it has to be
        // asked for here before the fixture is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeExperiment(2, 4);
        auto a = Made({{0, 1}});
        auto b = Made({{0, 2}});
        // The superspots are stored and the experiment is then reloaded, so the tests work on
        // superspots that came from the database and not on the local objects a and b.
        StoreSet({a.get(), b.get()});
        Reloaded();
        experiment_->SetAllOperationsAllowed(true);
        gel_ = gels_[0];
        // Loaded superspots on spots 1 and 2 (the second named "a,b"), a
        // stored id only on spot 3, no superspot and radius 0 on spot 4.
        Place(1, 100.3f, 50.5f, 2.0f, 1500.5f, 0);
        Place(2, 200.0f, 60.5f, 3.0f, 250.125f, 0);
        Place(3, 30.5f, 40.0f, 1.5f, 800.0f, 0x40);
        Place(4, 12.34f, 7.5f, 0.0f, 10.0f, 0);
        ASSERT_NE(SpotOf(0, 1)->GetSuperSpot(), nullptr);
        ASSERT_NE(SpotOf(0, 2)->GetSuperSpot(), nullptr);
        SpotOf(0, 2)->GetSuperSpot()->SetTexts("a,b", "", "");
        // The link gives spot 3 an id but no superspot object. The TDS list prints 77, the
        // Cortinel list falls back to the spot number 3, and the Bruker list writes N.A.
        SpotOf(0, 3)->SetSuperSpotIdLink(77);
        gel_->SetFilePath("/data/gels/gel one.tif");
        // The comma forces quotes round this CSV field, while the blank in the gel's file path
        // does not. The annotation below holds the characters that the Bruker list must escape, a
        // line break among them.
        gel_->Info().SetSourcePath("/scans/x,y a.tif");
        gel_->Info().SetAnnotation("a<b & c\r\nd");
    }

    // Overwrites one spot of the first gel in memory. The flags must be set before UpdateActive(),
    // which derives the active state from them: 0x40 makes spot 3 inactive. Selecting every placed
    // spot lets Job() collect it, active or not.
    void Place(int id, float x, float y, float r, float intensity, uint32_t flags)
    {
        Spot& spot = *SpotOf(0, id);
        spot.x = x;
        spot.y = y;
        spot.r = r;
        spot.intensity = intensity;
        spot.flags = flags;
        spot.UpdateActive();
        spot.selected = true;
    }

    // Two points give straight lines: pI rises from 3 to 10 over x 0 to 100, and mw falls from 100
    // to 10 over y 0 to 100. Spot 4 at (12.34, 7.5) gets 3 + 0.07 * 12.34 = 3.8638 and 100 - 0.9 *
    // 7.5 = 93.25. Spot 2 at x = 200 lies outside the points and is extrapolated to 17.
    void Calibrate()
    {
        CalibrationPoint low;
        low.x = 0;
        low.y = 0;
        low.pI = 3;
        low.mw = 100;
        CalibrationPoint high;
        high.x = 100;
        high.y = 100;
        high.pI = 10;
        high.mw = 10;
        const CalibrationPoint points[] = {low, high};
        gel_->Info().GetCalibration().SetBulkPointCount(2);
        gel_->Info().GetCalibration().SetPoints(points);
    }

    // Builds the job from the current selection and settings, so a test has to change either
    // before calling this. The mark callback stays unset, in which case the writers store the
    // picked marks themselves.
    PickListJob Job()
    {
        PickListJob job;
        job.commandGel = gel_;
        job.cutter = ReadCutterSettings(*experiment_);
        // The callback answers the question put when nothing is selected. Here it says no, so a
        // lost selection shows up as a failed expectation and an empty list, not as all spots.
        auto spots = CollectPickSpots(*gel_, [] { return false; });
        EXPECT_TRUE(spots.has_value());
        job.spots = spots.value_or(std::vector<Spot*>{});
        return job;
    }

    std::string Id(int spot) { return SuperSpot::FormatId(SpotOf(0, spot)->GetSuperSpot(), SpotOf(0, spot)); }

    // Ids given out by the database differ from run to run and engine to engine, so expected texts
    // carry tokens that are filled from the live objects.
    std::vector<std::pair<std::string, std::string>> Values()
    {
        return {{"A", Id(1)}, {"B", Id(2)}, {"EXP", std::to_string(experiment_->DatabaseId())}};
    }

    // Counts the stored pick operations; tests compare it before and after a writer ran.
    int PickOperations() { return static_cast<int>(OperationsOfType("PICK_SPOTS").size()); }

    // The first gel of the fixture, set in SetUp() after the reload; not deleted here.
    Gel* gel_ = nullptr;
};

TEST_P(PickListTest, EveryTextFormatMatchesItsFileByteForByte)
{
    struct Row {
        const char* name;
        bool calibrated;
        // A plain function pointer, which is why the lambdas below must not capture anything.
        std::string (*write)(PickListJob&);
        const char* expected;
    };
    // The Cortinel rows come in order of rising intensity, not of spot number: 10, 250.125, 800,
    // 1500.5 gives spots 4, 2, 3, 1. A spot without a loaded superspot is listed under its own
    // number, and without calibration pI and mass are 0.
    const auto cortinel = [](PickListJob& job) {
        std::ostringstream out;
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and cannot stand
        // in a function that returns a string.
        EXPECT_TRUE(WriteCortinelPickList(out, job));
        return out.str();
    };
    // With all fields ticked the rows follow the spot number, as the sort field asks. Spots 3 and
    // 4 leave superspot id and name empty, and without calibration pI and mass are single blanks,
    // not zeros.
    const auto gelPix = [](PickListJob& job) {
        PickFieldChoice choice;
        choice.ticked.fill(true);
        choice.sortField = pick_field::kSpotId;
        std::ostringstream out;
        EXPECT_TRUE(WriteGelPixPickList(out, job, choice));
        return out.str();
    };
    // The two landmarks come first and are numbered from 10000 plus the number of spots: with four
    // spots they are 10004 and 10005. The spots follow under their own numbers with two decimals.
    const auto ettan = [](PickListJob& job) {
        std::ostringstream out;
        WriteEttanPickList(out, job);
        return out.str();
    };
    // Positions are rounded to whole pixels with halves going up, so 60.5 becomes 61. Area is pi *
    // r * r, 12.5664 for r = 2, and Int. is the intensity divided by it: 1500.5 / 12.5664 =
    // 119.4060. Spot 4 has radius 0 and gets 0 for both, without a division. Missing calibration
    // is written as -1.
    const auto tds = [](PickListJob& job) {
        std::ostringstream out;
        WriteTdsPickList(out, job);
        return out.str();
    };
    const Row rows[] = {
        {"Cortinel, uncalibrated", false, cortinel,
         "ID,X,Y,I,PI,MW\r\n"
         "4,12.3,7.5,10.000,0,0\r\n"
         "{B},200.0,60.5,250.125,0,0\r\n"
         "3,30.5,40.0,800.000,0,0\r\n"
         "{A},100.3,50.5,1500.500,0,0\r\n"},
        {"Cortinel, calibrated", true, cortinel,
         "ID,X,Y,I,PI,MW\r\n"
         "4,12.3,7.5,10.000,3.864,93.250\r\n"
         "{B},200.0,60.5,250.125,17.000,45.550\r\n"
         "3,30.5,40.0,800.000,5.135,64.000\r\n"
         "{A},100.3,50.5,1500.500,10.021,54.550\r\n"},
        {"GelPix, uncalibrated, every field", false, gelPix,
         "GEL NAME,ORIGPATH,GELPATH,EXP,ID,NAME,ID,X,Y,I,PI,MW\r\n"
         "gel one.tif,\"/scans/x,y a.tif\",/data/gels/gel one.tif,{EXP},{A},,1,100.3,50.5,1500.500, , \r\n"
         "gel one.tif,\"/scans/x,y a.tif\",/data/gels/gel one.tif,{EXP},{B},\"a,b\",2,200.0,60.5,250.125, , \r\n"
         "gel one.tif,\"/scans/x,y a.tif\",/data/gels/gel one.tif,{EXP},,,3,30.5,40.0,800.000, , \r\n"
         "gel one.tif,\"/scans/x,y a.tif\",/data/gels/gel one.tif,{EXP},,,4,12.3,7.5,10.000, , \r\n"},
        {"GelPix, calibrated, every field", true, gelPix,
         "GEL NAME,ORIGPATH,GELPATH,EXP,ID,NAME,ID,X,Y,I,PI,MW\r\n"
         "gel one.tif,\"/scans/x,y a.tif\",/data/gels/gel one.tif,{EXP},{A},,1,100.3,50.5,1500.500,10.021,54.550\r\n"
         "gel one.tif,\"/scans/x,y a.tif\",/data/gels/gel one.tif,{EXP},{B},\"a,b\",2,200.0,60.5,250.125,17.000,"
         "45.550\r\n"
         "gel one.tif,\"/scans/x,y a.tif\",/data/gels/gel one.tif,{EXP},,,3,30.5,40.0,800.000,5.135,64.000\r\n"
         "gel one.tif,\"/scans/x,y a.tif\",/data/gels/gel one.tif,{EXP},,,4,12.3,7.5,10.000,3.864,93.250\r\n"},
        {"Ettan", false, ettan,
         "SPOT\tX\tY\tCOMMENT\r\n"
         "10004\t100.00\t200.00\tIR1\r\n"
         "10005\t300.00\t220.00\tIR2\r\n"
         "1\t100.30\t50.50\t\r\n"
         "2\t200.00\t60.50\t\r\n"
         "3\t30.50\t40.00\t\r\n"
         "4\t12.34\t7.50\t\r\n"},
        {"Xcise and ProPic (TDS), uncalibrated", false, tds,
         "[HEADER]\r\nProject=multimatch\r\nImage=gel one\r\n\r\n[DATA]\r\nNumspots=4\r\n"
         ";Spot #,Spot_x,Spot_y,Area,Int.,I.I.,Match #,pI,MW\r\n"
         "SPOT0={A},100,51,12.5664,119.4060,1500.5000,{A},-1.0000,-1.0000\r\n"
         "SPOT1={B},200,61,28.2743,8.8464,250.1250,{B},-1.0000,-1.0000\r\n"
         "SPOT2=77,31,40,7.0686,113.1768,800.0000,77,-1.0000,-1.0000\r\n"
         "SPOT3=0,12,8,0.0000,0.0000,10.0000,0,-1.0000,-1.0000\r\n"},
        {"Xcise and ProPic (TDS), calibrated", true, tds,
         "[HEADER]\r\nProject=multimatch\r\nImage=gel one\r\n\r\n[DATA]\r\nNumspots=4\r\n"
         ";Spot #,Spot_x,Spot_y,Area,Int.,I.I.,Match #,pI,MW\r\n"
         "SPOT0={A},100,51,12.5664,119.4060,1500.5000,{A},10.0210,54.5500\r\n"
         "SPOT1={B},200,61,28.2743,8.8464,250.1250,{B},17.0000,45.5500\r\n"
         "SPOT2=77,31,40,7.0686,113.1768,800.0000,77,5.1350,64.0000\r\n"
         "SPOT3=0,12,8,0.0000,0.0000,10.0000,0,3.8638,93.2500\r\n"},
    };
    // The landmarks are set for the whole table, but only the Ettan list prints them.
    gel_->SetLandmark(0, 100, 200);
    gel_->SetLandmark(1, 300, 220);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row sets or clears the calibration itself, so the result does not depend on the
        // order of the rows.
        if (row.calibrated)
            Calibrate();
        else
            gel_->Info().GetCalibration().ClearPoints();
        PickListJob job = Job();
        EXPECT_EQ(row.write(job), Fill(row.expected, Values()));
    }
}

// Names are text from outside. A gel named with "\r\n[DATA]\r\nSPOT0=..."
// used to write a section of its own into the TDS list, and names went into
// the CSV lists as they were, so that a spreadsheet opening one ran a name
// beginning with '=' as a formula. Control characters now become blanks and
// text fields that start like a formula get an apostrophe; numbers, negative
// ones included, stay numbers.
TEST_P(PickListTest, NamesCannotWriteLinesSectionsOrFormulasIntoTheLists)
{
    // Each control character becomes one blank, so "\r\n" leaves two. The TDS list writes the name
    // behind "Image=" and adds no apostrophe, hence the double equals sign in the expected text;
    // the CSV list adds one.
    gel_->SetFilePath("/data/gels/=evil\r\n[DATA]\r\nSPOT0=1,2,3.tif");
    SpotOf(0, 1)->GetSuperSpot()->SetTexts("=HYPERLINK(\"http://x\",\"y\")", "", "");
    // Only the start of a field decides about the apostrophe: '+' gets one, while the '-' and '@'
    // further in stay as they are.
    SpotOf(0, 2)->GetSuperSpot()->SetTexts("+1\n-2\t@3", "", "");
    experiment_->Settings().EnsureLoaded();
    // Moves the x values below zero: 100.3 - 500 = -399.7 and 200 - 500 = -300. They begin with
    // '-', like a formula, and must still come out without an apostrophe. Job() reads the offset,
    // so it is set first.
    experiment_->Settings().Live().PickXOffset = -500;
    PickListJob job = Job();
    job.spots = {SpotOf(0, 1), SpotOf(0, 2)};

    std::ostringstream tds;
    WriteTdsPickList(tds, job);
    // Cuts at the real data section. The one inside the name is followed by blanks and not by a
    // line break, so it does not match, and the whole header is compared.
    EXPECT_EQ(tds.str().substr(0, tds.str().find("[DATA]\r\nNumspots")),
              "[HEADER]\r\nProject=multimatch\r\nImage==evil  [DATA]  SPOT0=1,2,3\r\n\r\n");
    // Counts lines by how they begin, as a reader of the list would split it: the two true
    // sections and one SPOT line for each of the two spots. The column line starts with ';' and is
    // not counted.
    std::istringstream lines(tds.str());
    int sections = 0;
    int spotLines = 0;
    for (std::string line; std::getline(lines, line);) {
        sections += line.rfind("[", 0) == 0 ? 1 : 0;
        spotLines += line.rfind("SPOT", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(sections, 2) << tds.str();
    EXPECT_EQ(spotLines, 2) << tds.str();

    PickFieldChoice choice;
    // GEL NAME is written even with every field unticked; the ticked fields follow it.
    choice.ticked.fill(false);
    choice.ticked[pick_field::kSuperSpotName] = true;
    choice.ticked[pick_field::kX] = true;
    choice.sortField = pick_field::kSpotId;
    std::ostringstream gelPix;
    ASSERT_TRUE(WriteGelPixPickList(gelPix, job, choice));
    EXPECT_EQ(gelPix.str(), "GEL NAME,NAME,X\r\n"
                            "\"'=evil  [DATA]  SPOT0=1,2,3.tif\","
                            "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",-399.7\r\n"
                            "\"'=evil  [DATA]  SPOT0=1,2,3.tif\",'+1 -2 @3,-300.0\r\n");
}

TEST_P(PickListTest, NumbersStayInTheCLocaleUnderADecimalComma)
{
    // This has to come before the stream is made, because a stream takes the global locale at its
    // construction. The locale object owns the facet and deletes it.
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    // Copied into a string, since a later setlocale() call may overwrite the text behind the
    // returned pointer.
    const std::string cBefore = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // where the desktop has it; the stream locale is set anyway
    PickListJob job = Job();
    std::ostringstream out;
    EXPECT_TRUE(WriteCortinelPickList(out, job));
    // Both locales are put back before the text is compared, and nothing in between returns early,
    // so a failure here does not carry the comma into other tests.
    std::setlocale(LC_NUMERIC, cBefore.c_str());
    std::locale::global(before);
    EXPECT_EQ(out.str(), Fill("ID,X,Y,I,PI,MW\r\n"
                              "4,12.3,7.5,10.000,0,0\r\n"
                              "{B},200.0,60.5,250.125,0,0\r\n"
                              "3,30.5,40.0,800.000,0,0\r\n"
                              "{A},100.3,50.5,1500.500,0,0\r\n",
                              Values()));
}

// All four spots are listed, but only spots 1 and 2 belong to loaded superspots, so two operations
// are added. The stored id of spot 3 is not enough for a mark.
TEST_P(PickListTest, OnePickOperationPerSpotOfALoadedSuperSpotAndNoneForStoredIds)
{
    PickListJob job = Job();
    const int before = PickOperations();
    std::ostringstream out;
    ASSERT_TRUE(WriteCortinelPickList(out, job));
    EXPECT_EQ(PickOperations(), before + 2);
    EXPECT_NE(SpotOf(0, 1)->flags & Spot::kPicked, 0u);
    EXPECT_NE(SpotOf(0, 2)->flags & Spot::kPicked, 0u);
    EXPECT_EQ(SpotOf(0, 3)->flags & Spot::kPicked, 0u);
    EXPECT_EQ(SpotOf(0, 4)->flags & Spot::kPicked, 0u);
    // The mark is stored: the spots read back picked.
    gel_->Spots().Unload();
    // The spots are looked up afresh after the unload. The pointers in job.spots date from before
    // it and must not be used any more.
    EXPECT_NE(SpotOf(0, 1)->flags & Spot::kPicked, 0u);
    EXPECT_EQ(SpotOf(0, 3)->flags & Spot::kPicked, 0u);
}

TEST_P(PickListTest, AnsweringNoWithNothingSelectedCollectsNothing)
{
    gel_->Spots().DeselectAll();
    bool asked = false;
    // The comma expression notes that the question was asked and then returns false. No answer
    // gives an empty optional, which a caller can tell from an empty list.
    EXPECT_FALSE(CollectPickSpots(*gel_, [&] { return asked = true, false; }).has_value());
    EXPECT_TRUE(asked);
    const auto all = CollectPickSpots(*gel_, [] { return true; });
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->size(), 3u);  // the active spots: spot 3 is not
    // Collecting alone stores no mark; that is left to the writers.
    EXPECT_EQ(PickOperations(), 0);
}

TEST_P(PickListTest, AMarkThatCannotBeStoredStopsTheListAfterTheRowsBefore)
{
    PickListJob job = Job();
    int calls = 0;
    // The first mark succeeds and the second fails. In intensity order these are the marks of spot
    // 2 and spot 1, with the unmarked spots 4 and 3 in between the calls or before them.
    job.mark = [&](Spot&) { return ++calls < 2; };
    std::ostringstream out;
    EXPECT_FALSE(WriteCortinelPickList(out, job));
    // Only the spots of loaded superspots are marked: the second mark is
    // that of the last row.
    EXPECT_EQ(calls, 2);
    // The row of spot 1 is missing, so a spot is marked before its row is written: no row appears
    // for a spot whose mark failed. Rows already written stay in the stream.
    EXPECT_EQ(out.str(), Fill("ID,X,Y,I,PI,MW\r\n"
                              "4,12.3,7.5,10.000,0,0\r\n"
                              "{B},200.0,60.5,250.125,0,0\r\n"
                              "3,30.5,40.0,800.000,0,0\r\n",
                              Values()));
}

TEST_P(PickListTest, AnEmptyListStillWritesItsHeadAndEttanNumbersFromZero)
{
    gel_->SetLandmark(0, 1, 2);
    gel_->SetLandmark(1, 3, 4);
    // A job with a gel but no spots. With none to count, the Ettan markers start at 10000 itself.
    PickListJob job;
    job.commandGel = gel_;
    std::ostringstream ettan;
    WriteEttanPickList(ettan, job);
    EXPECT_EQ(ettan.str(), "SPOT\tX\tY\tCOMMENT\r\n10000\t1.00\t2.00\tIR1\r\n10001\t3.00\t4.00\tIR2\r\n");
    std::ostringstream tds;
    WriteTdsPickList(tds, job);
    // The data section and its count are still there, only without SPOT lines.
    EXPECT_NE(tds.str().find("\r\nNumspots=0\r\n"), std::string::npos);
    EXPECT_EQ(tds.str().find("SPOT0"), std::string::npos);
}

TEST_P(PickListTest, EttanMarkersAreCheckedBeforeAnything)
{
    // The landmarks are set step by step. One alone is not enough, even if it is the second. With
    // both set the first must lie to the left: x = 400 against 300 is swapped, x = 100 is ready,
    // while y stays the same in both cases.
    EXPECT_EQ(CheckEttanMarkers(*gel_), EttanMarkers::None);
    gel_->SetLandmark(1, 300, 220);
    EXPECT_EQ(CheckEttanMarkers(*gel_), EttanMarkers::OnlyOne);
    gel_->SetLandmark(0, 400, 200);
    EXPECT_EQ(CheckEttanMarkers(*gel_), EttanMarkers::Swapped);
    gel_->SetLandmark(0, 100, 200);
    EXPECT_EQ(CheckEttanMarkers(*gel_), EttanMarkers::Ready);
}

TEST_P(PickListTest, CutterCoordinatesRotateWithinTheGelAndComeBackFromThePickerImage)
{
    // A reference to the live settings; each later ReadCutterSettings() call picks up what was
    // changed through it.
    CoreParameters& live = experiment_->Settings().Live();
    live.PickXOffset = 5;
    live.PickYOffset = -3;
    gel_->RawImage().width = 1000;
    gel_->RawImage().height = 800;
    Spot& spot = *SpotOf(0, 4);
    spot.x = 100;
    spot.y = 50;
    struct Row {
        const char* name;
        int rotation;
        float x, y;
    };
    // The spot at (100, 50) is turned within the 1000 by 800 image first and shifted by (5, -3)
    // afterwards. Clockwise gives (800 - 50, 100) = (750, 100), then (755, 97). Counter-clockwise
    // gives (50, 1000 - 100) = (50, 900), then (55, 897).
    const Row rows[] = {{"none", 0, 105, 47}, {"clockwise", 1, 755, 97}, {"counter-clockwise", -1, 55, 897}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        live.PickRotation = row.rotation;
        PickListJob job;
        job.commandGel = gel_;
        job.cutter = ReadCutterSettings(*experiment_);
        float x = 0, y = 0;
        ASSERT_TRUE(GetCutterPosition(job, spot, x, y));
        EXPECT_FLOAT_EQ(x, row.x);
        EXPECT_FLOAT_EQ(y, row.y);
    }

    // The picker image: scaled by 2, a border of 40.
    live.PickRotation = 0;
    // The border to take off is what remains of 46 after the two filter radii: 46 - 3 - 3 = 40.
    live.BorderToAdd = 46;
    live.LowPassFilterRadius = 3;
    live.MedianFilterRadius = 3;
    Gel* picker = gels_[1];
    picker->Spots()[0].x = 240;
    picker->Spots()[0].y = 140;
    PairsInMemory pairs(experiment_);
    auto partner = std::make_unique<SuperSpot>();
    partner->AddSpot(gel_, SpotOf(0, 1));
    partner->AddSpot(picker, &picker->Spots()[0]);
    auto estimated = std::make_unique<SuperSpot>();
    estimated->AddSpot(gel_, SpotOf(0, 2));
    // The second gel has no spot here, so a packed position takes the place of the spot pointer.
    estimated->AddSpot(picker, SuperSpot::PackPosition(340, 240));
    // Spots 1 and 2 already belong to the stored superspots. Their links are kept before the pairs
    // are added and put back after the pairs are cleared, so that the fixture's own superspots are
    // found again.
    const uintptr_t link1 = SpotOf(0, 1)->superSpotLink;
    const uintptr_t link2 = SpotOf(0, 2)->superSpotLink;
    pairs.AddSuperSpot(std::move(partner));
    pairs.AddSuperSpot(std::move(estimated));
    PickListJob job;
    job.commandGel = gel_;
    job.picker = PickerState{gel_, picker, &pairs, 2.0};
    job.cutter = ReadCutterSettings(*experiment_);
    // Accepts every mark without storing it, so the picker part leaves the database alone.
    job.mark = [](Spot&) { return true; };
    struct PickerRow {
        const char* name;
        int spot;
        float x, y;
    };
    SpotOf(0, 3)->x = 60;
    SpotOf(0, 3)->y = 80;
    // Each position loses the border, is divided by the scale and then shifted: x = 240 gives (240
    // - 40) / 2 + 5 = 105, and 340 gives 155. Spot 3 is in neither pair, so its own (60, 80) is
    // treated the same way and gives (15, 17).
    const PickerRow pickerRows[] = {{"partner spot", 1, 105, 47},
                                    {"estimated position", 2, 155, 97},
                                    {"in no superspot: its own position", 3, 15, 17}};
    for (const PickerRow& row : pickerRows) {
        SCOPED_TRACE(row.name);
        float x = 0, y = 0;
        ASSERT_TRUE(GetCutterPosition(job, *SpotOf(0, row.spot), x, y));
        EXPECT_FLOAT_EQ(x, row.x);
        EXPECT_FLOAT_EQ(y, row.y);
    }
    pairs.ClearSuperSpots();
    SpotOf(0, 1)->superSpotLink = link1;
    SpotOf(0, 2)->superSpotLink = link2;
}

TEST_P(PickListTest, TheBrukerListEscapesItsTextsAndLeavesNoTemporaryFile)
{
    PickListJob job = Job();
    std::ostringstream out;
    // The date is handed in as text, which keeps the output the same on every run.
    WriteBrukerSpotList(out, job, "Tue Dec 15 10:00:00 2026");
    // Blanks, '<', '&' and line breaks in names become numeric character references, in attributes
    // and in element text alike. Spots 1 and 2 were placed with flags 0, so the 33554432 in their
    // rows is the picked mark, set before the row is written. Spot 3 keeps its 64, the 0x40 from
    // SetUp().
    const std::string expected =
        "<?xml version=\"1.0\"?>\r\n"
        "<brukergelspotlist>\r\n"
        "      <fileinfo version=\"1.0\" type=\"brukergelspotlist\" date=\"Tue Dec 15 10:00:00 2026\" "
        "appname=\"Tessarune\" appversion=\"2.0\"/>\r\n"
        "      <gels>\r\n"
        "        <gel id=\"{GEL}\" origimagepath=\"/scans/x,y&#32;a.tif\">\r\n"
        "          <description>a&#60;b&#32;&#38;&#32;c&#13;&#10;d</description>\r\n"
        "          <spots>\r\n"
        "            <spot id=\"1\" spot_euid=\"{E1}\" superspot_id=\"{A}\" superspot_euid=\"{EA}\" x=\"100.300003\" "
        "y=\"50.500000\" area=\"2.000000\" intensity=\"1500.500000\" pi=\"\" mw=\"\" active=\"1\" flags=\"33554432\" "
        "/>\r\n"
        "            <spot id=\"2\" spot_euid=\"{E2}\" superspot_id=\"{B}\" superspot_euid=\"{EB}\" x=\"200.000000\" "
        "y=\"60.500000\" area=\"3.000000\" intensity=\"250.125000\" pi=\"\" mw=\"\" active=\"1\" flags=\"33554432\" "
        "/>\r\n"
        "            <spot id=\"3\" spot_euid=\"{E3}\" superspot_id=\"N.A.\" superspot_euid=\"N.A.\" x=\"30.500000\" "
        "y=\"40.000000\" area=\"1.500000\" intensity=\"800.000000\" pi=\"\" mw=\"\" active=\"0\" flags=\"64\" />\r\n"
        "            <spot id=\"4\" spot_euid=\"{E4}\" superspot_id=\"N.A.\" superspot_euid=\"N.A.\" x=\"12.340000\" "
        "y=\"7.500000\" area=\"0.000000\" intensity=\"10.000000\" pi=\"\" mw=\"\" active=\"1\" flags=\"0\" />\r\n"
        "          </spots>\r\n"
        "        </gel>\r\n"
        "      </gels>\r\n"
        "</brukergelspotlist>\r\n";
    auto values = Values();
    values.push_back({"GEL", std::to_string(gel_->DatabaseId())});
    for (int id = 1; id <= 4; ++id)
        values.push_back({"E" + std::to_string(id), results::GetSpotEuid(SpotOf(0, id))});
    values.push_back({"EA", results::GetSuperSpotEuid(SpotOf(0, 1)->GetSuperSpot())});
    values.push_back({"EB", results::GetSuperSpotEuid(SpotOf(0, 2)->GetSuperSpot())});
    // The superspot ids without a spot are the display ids, the same here.
    EXPECT_EQ(out.str(), Fill(expected, values));

    // Declared outside the block, so the path is still known once the file object is gone.
    std::filesystem::path left;
    {
        BrukerTemporaryFile file;
        ASSERT_TRUE(file.IsOpen());
        left = file.Path();
        // The name is "bruker" and six more characters, twelve in all.
        EXPECT_EQ(left.filename().string().rfind("bruker", 0), 0u);
        EXPECT_EQ(left.filename().string().size(), 12u);
        EXPECT_TRUE(std::filesystem::exists(left));
    }
    // Leaving the block destroyed the object, and its destructor has to remove the file.
    EXPECT_FALSE(std::filesystem::exists(left));
}

TEST_P(PickListTest, TheWorkbookHoldsTheTickedFieldsFromA1WithTheirExtraColumns)
{
    // Leaves spot 1 with a superspot and spot 4 without one. This must come before Job(), which
    // collects the selected spots.
    SpotOf(0, 2)->selected = false;
    SpotOf(0, 3)->selected = false;
    PickListJob job = Job();
    PickFieldChoice choice;  // experiment, superspot id and name, x, y, intensity
    choice.ticked[pick_field::kSpotId] = true;
    // The spot number in D is followed by two empty columns, E and F, so x moves to G. Column C is
    // the superspot name, which is empty for both rows.
    choice.extraColumns[pick_field::kSpotId] = 2;
    choice.ticked[pick_field::kIsoelectricPoint] = true;  // no pI axis: an empty column
    choice.ticked[pick_field::kMolecularWeight] = true;
    choice.sortField = pick_field::kSpotId;
    const std::filesystem::path workbook = scratch_->Dir().Path() / "pick.xlsx";
    {
        ExcelConnection excel(workbook);
        // State 2 is a connection ready for writing; a workbook that could not be created reports
        // 0.
        ASSERT_EQ(excel.GetState(), 2);
        ASSERT_TRUE(WriteExcelPickList(excel, job, choice));
        // The workbook is closed before Python opens it as a zip archive.
        ASSERT_TRUE(excel.Close());
    }
    // Row, column, type and value; a superspot without name leaves its cell
    // empty, as the spot without superspot leaves both.
    EXPECT_EQ(ReadWorkbookCells(workbook), Fill("A1 n {EXP}\n"
                                                "B1 s {A}\n"
                                                "D1 n 1\n"
                                                "G1 n 100.3\n"
                                                "H1 n 50.5\n"
                                                "I1 n 1500.5\n"
                                                "A2 n {EXP}\n"
                                                "D2 n 4\n"
                                                "G2 n 12.3\n"
                                                "H2 n 7.5\n"
                                                "I2 n 10\n",
                                                Values()));
    // Only spot 1 has a loaded superspot, so two rows give one mark.
    EXPECT_EQ(PickOperations(), 1);
}

TEST_P(PickListTest, AWorkbookThatCannotBeCreatedIsNotConnected)
{
    // The directory "missing" does not exist, so the file cannot be created. Close() then reports
    // failure, and callers have to check the state before they write.
    ExcelConnection excel(scratch_->Dir().Path() / "missing" / "pick.xlsx");
    EXPECT_EQ(excel.GetState(), 0);
    EXPECT_FALSE(excel.Close());
}

// A TEST_P suite runs only once it is instantiated; this line repeats the tests above for the
// database engines.
TQ_INSTANTIATE_ENGINES(PickListTest);
