// The identification-server session on a stored experiment (every engine):
// cut lists read into the export, the request they make, the gel's JPEG copy,
// and identification results written back into superspot annotations.
#include "core/base/Log.h"
#include "core/base/MapConfigStore.h"
#include "core/gel/Gel.h"
#include "core/helpers/Base64.h"
#include "core/image/ImageDecoders.h"
#include "core/multimatch/MultiMatch.h"
#include "core/spot/Spot.h"
#include "export/CMVXmlNode.h"
#include "export/IdServerOperations.h"
#include "export/SarnoquelSession.h"
#include "export/SarnoquelSettings.h"
#include "model/metadata/MetadataEntity.h"
#include "scanfile/ScanFileImport.h"
#include "tests/model/metadata/MetadataTestFixture.h"
#include "tests/support/GelTiff.h"
#include "tests/export/IdServerTestSettings.h"
#include "tests/support/ScriptedIdServer.h"
#include "tests/support/SyntheticGel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::string ReadBytes(const std::filesystem::path& path)
{
    // Binary mode matters here because the bytes are a JPEG. A missing file gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// Joins the stored experiment of MetadataFixture with a scripted server. Tests queue the server's
// replies first, let the session run, and then look at the requests the server received. As a
// parameterised fixture it runs each test once per engine.
class SarnoquelSessionTest : public MetadataFixture {
protected:
    void SetUp() override
    {
        MetadataFixture::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // checked here. Without the return, the lines below would work on an experiment that was
        // not set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The readers must be registered before a gel's image file can be opened; GiveImage relies
        // on this.
        RegisterScanFileReaders();
        settings_ = std::make_unique<IdServerTestSettings>(server_);
        // This base ends in a slash, and the links expected in the hit tests begin with it.
        SetSarnoquelUrl(settings_->Config(), "http://ids/");
        ids_ = MakeThreeSuperSpots();
    }

    void TearDown() override
    {
        // settings_ was built on server_, which is declared after it and would therefore be
        // destroyed first. The reset ends the settings while the server still exists.
        settings_.reset();
        MetadataFixture::TearDown();
    }

    // Writes the text to the fixture's scratch folder and returns the path. A second call with the
    // same name replaces the first file, so a test that needs two lists at once must give them
    // different names.
    std::string WriteFile(const std::string& text, const std::string& name = "cut.txt")
    {
        const std::filesystem::path path = scratch_->Dir().Path() / name;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the path is returned.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path.string();
    }

    // A 16-bit synthetic scan as the gel's image file.
    void GiveImage(Gel& gel, const std::string& fileName)
    {
        synthgel::GelSpec spec;
        spec.rows = 40;
        spec.columns = 48;
        spec.background = 2000;
        // The spot sits at 24, 20, the middle of the 48 by 40 image, well above the background of
        // 2000. The request test relies on both the size and the place.
        spec.spots.push_back({24, 20, 3, 3, 30000});
        const std::filesystem::path path = scratch_->Dir().Path() / fileName;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << synthgel::TiffBytes(synthgel::Render(spec).image);
        gel.SetFilePath(path.string());
    }

    // Cut lists and requests name a superspot by its database id, so tests turn the fixture's
    // index 0 to 2 into that number as text.
    std::string Id(int k) const { return std::to_string(ids_[static_cast<std::size_t>(k)]); }

    // A sample of the server's answer: its id, the superspot number its
    // name holds, and `hits` identification hits (h1, E1, D1, ...).
    static std::string Sample(const std::string& id, const std::string& number, int hits)
    {
        std::string text = "<sample sample_id=\"" + id + "\"><status>Queued</status><name>" + number +
                           " (gel)</name>";
        // With no hits the whole list element is left out, so the sample carries nothing but its
        // status. That is the case in which the import falls back to "Processing: Queued".
        if (hits > 0) {
            text += "<curated_sample_hits>";
            // Hits count from 1, so the first one is h1 with E1 and D1, the values the import
            // tests expect to find on the superspot.
            for (int i = 1; i <= hits; ++i)
                text += "<curated_sample_hit><hit_id>h" + std::to_string(i) + "</hit_id><entry>E" +
                        std::to_string(i) + "</entry><description>D" + std::to_string(i) +
                        "</description></curated_sample_hit>";
            text += "</curated_sample_hits>";
        }
        return text + "</sample>";
    }

    const MetadataAnnotation& Description(int k)
    {
        // The "Description" key must be registered for superspots, since the iterator is used as
        // found. Tests that want to see the stored texts call ClearMetadataCaches first.
        const auto it = GetMetadataRegistry().FindKey("Description", kEntitySuperSpot);
        return GetObjectAnnotations(ids_[static_cast<std::size_t>(k)], 0, kEntitySuperSpot).Get(it->first);
    }

    std::unique_ptr<IdServerTestSettings> settings_;
    ScriptedIdServer server_;
    std::vector<int32_t> ids_;
};

// Each row is a whole cut list with the outcome it must have. A refused row gives its message and
// the number of spots read up to then; an accepted one gives its plates and wells too.
TEST_P(SarnoquelSessionTest, CutListsAreReadLineByLineWithTheirMessages)
{
    const std::string a = Id(0);
    const std::string b = Id(1);
    const std::string c = Id(2);
    struct Row {
        const char* name;
        std::string text;
        std::string message;  // empty: read
        std::vector<std::string> plates;  // "name|barcode|row,column;..."
        int gelSpots;
    } rows[] = {
        {"keywords in capitals, no barcode", "MTP\tWell\tSpotNum\r\nP1\tA1\t" + a + "\r\n", "",
         {"P1||0,0"}, 1},
        {"other fields and repeated keywords", "x\tmtp\tspotnum\tbarcode\twell\tmtp\n1\tIGNORED\t" + a +
         "\tBC1\tB2\tP1\n", "", {"P1|BC1|1,1"}, 1},
        {"no well keyword", "mtp\tspotnum\nP1\t" + a + "\n",
         "Wrong file format. Header row does not contain 'well' keyword.", {}, 0},
        {"no mtp keyword", "well\tspotnum\n", "Wrong file format. Header row does not contain 'mtp' keyword.", {},
         0},
        {"an empty field is no field", "mtp\twell\tspotnum\nP1\tA1\t" + a + "\nP1\t\t" + a + "\n",
         "Wrong number of values in line 2.", {}, 1},
        {"runs of tabs and tabs at the ends", "\tmtp\t\twell\tspotnum\t\nP1\t\t\tA1\t" + a + "\t\n", "",
         {"P1||0,0"}, 1},
        {"quotes stripped once per side", "mtp\twell\tspotnum\n\"\"P 1\"\t\"A1\"\t\"" + a + "\"\n\"\tA2\t" + a +
         "\n", "", {"\"P 1||0,0", "||0,1"}, 2},
        {"two lines of one superspot", "mtp\twell\tspotnum\nP1\tA1\t" + a + "\nP1\tA2\t" + a + "\n", "",
         {"P1||0,0;0,1"}, 2},
        {"plates in order of first appearance", "mtp\twell\tspotnum\tbarcode\nP1\tA1\t" + a + "\tX\nP2\tA1\t" +
         c + "\tY\nP1\tA3\t" + c + "\tZ\n", "", {"P1|X|0,0;0,2", "P2|Y|0,0"}, 3},
        {"lower-case well", "mtp\twell\tspotnum\nP\th12\t" + a + "\n", "", {"P||7,11"}, 1},
        {"largest well", "mtp\twell\tspotnum\nP\tP24\t" + a + "\n", "", {"P||15,23"}, 1},
        {"column zero", "mtp\twell\tspotnum\nP\tA0\t" + a + "\n", "Invalid well 'A0' in line 1.", {}, 0},
        {"row Q", "mtp\twell\tspotnum\nP\tA1\t" + a + "\nP\tQ1\t" + a + "\n", "Invalid well 'Q1' in line 2.", {},
         1},
        {"column 25", "mtp\twell\tspotnum\nP\tA25\t" + a + "\n", "Invalid well 'A25' in line 1.", {}, 0},
        {"no number", "mtp\twell\tspotnum\nP\tB\t" + a + "\n", "Invalid well 'B' in line 1.", {}, 0},
        {"digits then letters", "mtp\twell\tspotnum\nP\tA1\t" + a + "xyz\n", "", {"P||0,0"}, 1},
        {"letters only", "mtp\twell\tspotnum\nP\tA1\tabc\n",
         "Error reading file.\n\nSuper Spot '0' (line 1) is not part of the experiment 'multimatch'.\n", {}, 0},
        {"unknown superspot", "mtp\twell\tspotnum\nP\tA1\t999999\n",
         "Error reading file.\n\nSuper Spot '999999' (line 1) is not part of the experiment 'multimatch'.\n", {},
         0},
        {"header only", "mtp\twell\tspotnum\n", "", {}, 0},
        {"carriage returns only", "mtp\twell\tspotnum\rP1\tA1\t" + a + "\rP1\tB1\t" + c + "\r", "",
         {"P1||0,0;1,0"}, 2},
        {"no line end at the end", "mtp\twell\tspotnum\nP1\tA1\t" + a + "\nP1\tC5\t" + c, "", {"P1||0,0;2,4"}, 2},
    };
    Gel& gel = *gels_[0];
    // One session serves all rows, so each import has to start from an empty export. If spots were
    // carried over, the counts would grow from row to row.
    SarnoquelSession session;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string message;
        const bool read = session.ImportCutList(WriteFile(row.text), gel, message);
        if (row.message.empty()) {
            EXPECT_TRUE(read);
            // A return of true can come with a message: the list was read and only the picture is
            // lacking. Callers must go by the return value and not by an empty message.
            EXPECT_EQ(message, "Unable to read gel image") << "the gel has no image file";
        } else {
            EXPECT_FALSE(read);
            EXPECT_EQ(message, row.message);
        }
        const CMVIdServerExport& data = session.Export();
        EXPECT_EQ(static_cast<int>(data.GelSpots().size()), row.gelSpots);
        // After a refusal only the message and the spot count are checked; the plates read so far
        // are left open.
        if (!row.message.empty())
            continue;
        std::vector<std::string> plates;
        for (const auto& plate : data.Plates()) {
            // Rows and columns are held from 0: h12 gives 7,11 and P24, the largest well accepted
            // here, gives 15,23. Two wells of one plate are joined as "0,0;0,1", in the order of
            // the cut list.
            std::string text = plate->name + "|" + plate->barcode + "|";
            for (std::size_t w = 0; w < plate->wells.size(); ++w)
                text += (w ? ";" : "") + std::to_string(plate->wells[w].row) + "," +
                        std::to_string(plate->wells[w].column);
            plates.push_back(text);
        }
        EXPECT_EQ(plates, row.plates);
    }
}

TEST_P(SarnoquelSessionTest, ACutListNamesTheMissingFileAndSpotsOfOtherGels)
{
    SarnoquelSession session;
    std::string message;
    const std::string missing = (scratch_->Dir().Path() / "none.txt").string();
    EXPECT_FALSE(session.ImportCutList(missing, *gels_[0], message));
    EXPECT_EQ(message, "Could not find file: \n" + missing);
    // This superspot belongs to the experiment but has no spot on gel 1. The message therefore
    // names the gel, where an unknown id gets the message that names the experiment.
    EXPECT_FALSE(session.ImportCutList(WriteFile("mtp\twell\tspotnum\nP\tA1\t" + Id(1) + "\n"), *gels_[1], message));
    EXPECT_EQ(message, "Error reading file.\n\nSuper Spot '" + Id(1) + "' (line 1) is not matched to gel '" +
                           gels_[1]->GetName() + "'.\n");
}

// The request of a fixture cut list, checked by hand: every element, every
// number format, the plate type of 96 wells and the JPEG as Base64.
TEST_P(SarnoquelSessionTest, TheImportRequestOfACutListIsExact)
{
    Gel& gel = *gels_[0];
    GiveImage(gel, "gel0.tif");
    SarnoquelSession session;
    std::string message;
    // Both lines name Plate 1 but give different barcodes. The request shows 4711, so the first
    // line of a plate decides its barcode. B3 is listed before A1 to show that wells keep the
    // order of the list.
    ASSERT_TRUE(session.ImportCutList(WriteFile("mtp\twell\tspotnum\tbarcode\nPlate 1\tB3\t" + Id(0) +
                                                "\t4711\nPlate 1\tA1\t" + Id(2) + "\t4712\n"),
                                      gel, message));
    EXPECT_EQ(message, "");
    ASSERT_FALSE(session.ImagePath().empty());
    // The size goes in as rows and then columns, while the plate type in the request puts the
    // columns first: 8 and 12 become Plate_12_8. It has to be set before the request is built.
    session.SetPlateSize(8, 12);
    CMVXmlDocument request;
    BuildImportSamplesRequest(session.Export(), request);

    const std::string user = MakeGelUserId(gel);
    // The gel's id joins experiment name, database id and the gel's own id. Spots and samples add
    // "_" and the superspot number to it, and the hit import later asks for the same gel id.
    EXPECT_EQ(user, "multimatch_" + std::to_string(experiment_->DatabaseId()) + "_" + gel.GetEuid());
    // The bytes come from the session's own temporary file, so the Base64 text can be compared
    // exactly without fixing what the JPEG encoder produces.
    const std::vector<uint8_t> jpeg = [&] {
        const std::string bytes = ReadBytes(session.ImagePath());
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }();
    const std::string exp = std::to_string(experiment_->DatabaseId());
    // Only the id and the x position differ between the two spots. The other numbers come from the
    // fixture, and all are written with two decimals.
    const auto spot = [&](const std::string& id, const std::string& x) {
        return "<gel_spot gel_spot_id=\"" + user + "_" + id + "\">\n<name>" + id + "</name>\n<x_center>" + x +
               "</x_center>\n<y_center>5.00</y_center>\n<x_size>2.00</x_size>\n<y_size>2.00</y_size>\n"
               "<quantity_raw>0.00</quantity_raw>\n<quantity_norm>0.00</quantity_norm>\n</gel_spot>\n";
    };
    // The request counts rows and columns from 1, unlike the export: B3 is held as 1,2 and sent as
    // row 2, column 3. The sample's name is the superspot number with the gel's name in brackets,
    // the same shape that Sample puts into the server's answer.
    const auto well = [&](const std::string& row, const std::string& column, const std::string& id) {
        return "<well row=\"" + row + "\" column=\"" + column + "\">\n<excised_samples>\n<excised_sample "
               "excised_sample_id=\"" + user + "_" + id + "\">\n<name>" + id + " (gel0)</name>\n<gel_spot_id>" +
               user + "_" + id + "</gel_spot_id>\n</excised_sample>\n</excised_samples>\n</well>\n";
    };
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n"
        "<command name=\"IMPORT_2DGEL_SAMPLES\">\n"
        "<experiment experiment_id=\"" + exp + "\">\n"
        "<name>multimatch</name>\n"
        "<description/>\n"
        "<gels>\n"
        "<gel gel_id=\"" + user + "\">\n"
        "<name>gel0</name>\n<type>2D Gel</type>\n<width>48</width>\n<height>40</height>\n<units>pixel</units>\n"
        "<image content_type=\"image/jpeg\">" + Base64Encode(jpeg) + "</image>\n"
        "<gel_spots>\n" + spot(Id(0), "10.00") + spot(Id(2), "30.00") + "</gel_spots>\n"
        "</gel>\n"
        "</gels>\n"
        "<plates>\n"
        "<plate>\n<name>Plate 1</name>\n<type>Microtiter Plate_12_8</type>\n<barcode>4711</barcode>\n<wells>\n" +
        well("2", "3", Id(0)) + well("1", "1", Id(2)) +
        "</wells>\n</plate>\n"
        "</plates>\n"
        "</experiment>\n"
        "</command>\n";
    EXPECT_EQ(request.ToBytes(), expected);

    // The JPEG of the 16-bit gel decodes at the gel's size; the spot in its
    // middle is darker than the background, as the views show it.
    Image16 decoded;
    CommonImageRefusal refusal;
    ASSERT_TRUE(imagedecode::DecodeJpeg(jpeg, decoded, refusal));
    EXPECT_EQ(decoded.width, 48);
    EXPECT_EQ(decoded.height, 40);
    // JPEG does not keep exact values, so the spot is only compared with a point near the corner.
    // A flat picture would give the same value twice.
    EXPECT_NE(*decoded.PixelAt(20, 24), *decoded.PixelAt(2, 2));
    const std::string path = session.ImagePath();
    // rfind with position 0 looks only at the start of the name, so a result of 0 means that the
    // name begins with the prefix.
    EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("tessarune-", 0), 0u);
    EXPECT_EQ(std::filesystem::path(path).extension(), ".jpg");
}

TEST_P(SarnoquelSessionTest, AGelNameWithMarkupCharactersStillParses)
{
    Gel& gel = *gels_[0];
    // The gel's name is taken from the file name without its extension, so quote, ampersand, angle
    // brackets and a two-byte UTF-8 letter all reach the request through it.
    GiveImage(gel, "we\"ird & <gel> \xC3\xA9.tif");
    SarnoquelSession session;
    std::string message;
    ASSERT_TRUE(session.ImportCutList(WriteFile("mtp\twell\tspotnum\n\"A&B\"\tA1\t" + Id(0) + "\n"), gel, message));
    CMVXmlDocument request;
    BuildImportSamplesRequest(session.Export(), request);
    const std::string bytes = request.ToBytes();

    CMVXmlDocument back;
    // Reading the request back with the program's own parser must return the original characters,
    // which shows that writing and parsing undo each other.
    back.Parse(bytes.data(), bytes.size());
    EXPECT_EQ(back.GetChildText("gel_spots"), "");
    const CMVXmlNode* gelNode = back.FindNode("gel");
    // The next line dereferences the node, so a missing one has to end the test here.
    ASSERT_NE(gelNode, nullptr);
    EXPECT_EQ(gelNode->GetChildText("name"), "we\"ird & <gel> \xC3\xA9");
    EXPECT_EQ(back.FindNode("excised_sample")->GetChildText("name"), Id(0) + " (we\"ird & <gel> \xC3\xA9)");

    // And a parser of another make agrees.
    const std::filesystem::path file = scratch_->Dir().Path() / "request.xml";
    std::ofstream(file, std::ios::binary) << bytes;
    const std::filesystem::path script = scratch_->Dir().Path() / "check.py";
    std::ofstream(script) << "import sys, xml.etree.ElementTree as E\n"
                             "t = E.parse(sys.argv[1])\n"
                             "sys.exit(0 if t.find('.//gel/name').text == 'we\"ird & <gel> \\u00e9' else 3)\n";
    const std::string command = "python3 '" + script.string() + "' '" + file.string() + "'";
    // Python is looked for only now, so the checks with the program's own parser have already run
    // on a machine without it.
    if (std::system("python3 -c 'import xml.etree' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3 is not installed";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_P(SarnoquelSessionTest, TheTemporaryJpegGoesWithTheSession)
{
    std::string path;
    {
        SarnoquelSession session;
        GiveImage(*gels_[0], "gel0.tif");
        std::string message;
        // A list with nothing but a header is accepted, and it is enough to make the JPEG.
        ASSERT_TRUE(session.ImportCutList(WriteFile("mtp\twell\tspotnum\n"), *gels_[0], message));
        // The path is copied to a variable outside the block because the session that knows it is
        // gone when the last check runs.
        path = session.ImagePath();
        ASSERT_TRUE(std::filesystem::exists(path));
        session.ResetExport();
        EXPECT_TRUE(std::filesystem::exists(path)) << "a new cut list keeps the image until it makes its own";
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_P(SarnoquelSessionTest, AJpegThatVanishedBeforeSendingGoesAsPlaceholderTextWithAWarning)
{
    SarnoquelSession session;
    GiveImage(*gels_[0], "gel0.tif");
    std::string message;
    ASSERT_TRUE(session.ImportCutList(WriteFile("mtp\twell\tspotnum\nP\tA1\t" + Id(0) + "\n"), *gels_[0], message));
    // The file goes away between import and sending. The import has already succeeded, so it is
    // the sending that must cope with the loss.
    std::filesystem::remove(session.ImagePath());
    std::vector<std::string> warnings;
    // The sink writes to a local vector by reference, so the old one is put back straight after
    // SendPlates, before an assertion could leave the test early.
    const LogSink old = SetLogSink([&warnings](LogLevel level, const std::string& text) {
        if (level == LogLevel::Warning)
            warnings.push_back(text);
    });
    // An exchange with the server starts with its server information, so two replies are queued.
    // That makes requests[0] the question for it and requests[1] the plates.
    server_.ReplyServerInfo();
    server_.Reply("<response/>");
    const bool sent = session.SendPlates(message);
    SetLogSink(old);
    EXPECT_TRUE(sent) << message;
    const std::vector<std::string> requests = server_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[1].find("<image content_type=\"image/jpeg\">jpeg data here</image>"), std::string::npos)
        << "the plates and spots go with the placeholder in place of the picture";
    EXPECT_NE(requests[1].find("<gel_spot_id>"), std::string::npos);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(session.ImagePath()), std::string::npos) << warnings[0];
}

TEST_P(SarnoquelSessionTest, HitsBecomeSuperSpotTextsThatAreStoredEvenWithoutAnEarlierAnnotation)
{
    const auto sample = &SarnoquelSessionTest::Sample;
    // Replies are used up in order, two for each gel: server information and then samples. Gel 0
    // gets one sample with a hit, one without and one for a superspot the experiment does not
    // have; gel 1 gets a sample with three hits.
    server_.ReplyServerInfo();
    server_.Reply("<response><samples>" + sample("s1", Id(0), 1) + sample("s2", Id(1), 0) +
                  sample("s9", "999999", 1) + "</samples></response>");
    server_.ReplyServerInfo();
    server_.Reply("<response><samples>" + sample("s3", Id(2), 3) + "</samples></response>");
    // An empty suffix stands for one that is not set. The import must fill in the default and also
    // store it, which the check on the setting further down confirms.
    settings_->Config().WriteString("Sarnoquel sample suffix", "");

    SarnoquelSession session;
    int count = -1;
    ASSERT_TRUE(session.ImportIdentificationHits(*experiment_, count));
    // The three are s1, s2 and s3. A sample that only has a status counts as well, while s9 is
    // passed over without making the import fail.
    EXPECT_EQ(count, 3);
    // One operation is recorded for each gel, not for each hit.
    EXPECT_EQ(OperationsOfType("IMP_ANNOT_SARNOQUEL").size(), 2u);
    EXPECT_EQ(settings_->Config().ReadString("Sarnoquel sample suffix", ""), "/viewsample.aspx?sample=");
    const std::vector<std::string> requests = server_.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_NE(requests[1].find("<gel_user_defined_id>" + MakeGelUserId(*gels_[0]) + "</gel_user_defined_id>"),
              std::string::npos);
    EXPECT_NE(requests[3].find("<gel_user_defined_id>" + MakeGelUserId(*gels_[1]) + "</gel_user_defined_id>"),
              std::string::npos);

    MultiMatch& superSpots = experiment_->GetMultiMatch();
    // The first hit supplies all three texts: its description becomes the name, its entry the
    // annotation, and its id ends the link.
    EXPECT_EQ(superSpots.FindSuperSpot(ids_[0])->Name(), "D1");
    EXPECT_EQ(superSpots.FindSuperSpot(ids_[0])->Annotation(), "E1");
    EXPECT_EQ(superSpots.FindSuperSpot(ids_[0])->Url(), "http://ids/viewhit.aspx?hit=h1");
    EXPECT_EQ(superSpots.FindSuperSpot(ids_[1])->Name(), "Processing: Queued");

    // What the database holds, as the next opening of the experiment reads it.
    ClearMetadataCaches();
    EXPECT_EQ(TextsOf(Description(0)), (std::vector<std::string>{"D1|E1|http://ids/viewhit.aspx?hit=h1"}));
    // The middle part is empty because a status has no entry. The link leads to the sample instead
    // of a hit, and the slashes of base and suffix are merged into one.
    EXPECT_EQ(TextsOf(Description(1)),
              (std::vector<std::string>{"Processing: Queued||http://ids/viewsample.aspx?sample=s2"}));
    // With several hits only the first is stored, and " (more hits)" is added to its entry.
    EXPECT_EQ(TextsOf(Description(2)), (std::vector<std::string>{"D1|E1 (more hits)|http://ids/viewhit.aspx?hit=h1"}));
    // After a reload the names have to be taken from the stored annotations, so each superspot
    // reads its own before the name is checked.
    for (SuperSpot* superSpot : Reloaded().SuperSpots())
        superSpot->ReadAnnotations();
    EXPECT_EQ(experiment_->GetMultiMatch().FindSuperSpot(ids_[0])->Name(), "D1");
}

// Regression: each hit's texts were written on after a refusal before them
// and the gel's commit refused, and the import went on and said how many
// spots it annotated. A gel's hits are stored whole or not at all: the
// first refusal ends the import with the gels before it stored, and the
// superspots of the refused gel keep their stored texts.
TEST_P(SarnoquelSessionTest, HitsTheDatabaseRefusesEndTheImportAndLeaveTheirGelsTextsAsStored)
{
    server_.ReplyServerInfo();
    server_.Reply("<response><samples>" + Sample("s1", Id(0), 1) + "</samples></response>");
    server_.ReplyServerInfo();
    // The hit for superspot 1 comes before the refused one and is accepted at first. It is the
    // text that has to be taken back.
    server_.Reply("<response><samples>" + Sample("s2", Id(1), 1) + Sample("s3", Id(2), 3) + "</samples></response>");
    // The second gel's last hit, the one with more hits, does not fit.
    RefuseRowsWhere("NEW.value_str = 'E1 (more hits)'");
    // Emptied so that the single error counted below is the one this import reports.
    ui_.errors.clear();

    SarnoquelSession session;
    int count = -1;
    EXPECT_FALSE(session.ImportIdentificationHits(*experiment_, count));
    // The refusal is lifted right after the import, ahead of the checks, so it cannot disturb the
    // rest of the test.
    StopRefusingRows();
    EXPECT_EQ(count, 1) << "what the first gel stored";
    EXPECT_EQ(ui_.errors.size(), 1u);
    // The one operation left is the first gel's; the refused gel leaves no record of an import.
    EXPECT_EQ(OperationsOfType("IMP_ANNOT_SARNOQUEL").size(), 1u);
    MultiMatch& superSpots = experiment_->GetMultiMatch();
    EXPECT_EQ(superSpots.FindSuperSpot(ids_[0])->Name(), "D1");
    EXPECT_EQ(superSpots.FindSuperSpot(ids_[1])->Name(), "") << "a text of the refused gel shows";
    // "Actin" is the text this superspot had before the import, and it must still stand in memory
    // here and in the database below.
    EXPECT_EQ(superSpots.FindSuperSpot(ids_[2])->Name(), "Actin");
    ClearMetadataCaches();
    EXPECT_EQ(TextsOf(Description(0)), (std::vector<std::string>{"D1|E1|http://ids/viewhit.aspx?hit=h1"}));
    // Superspot 1 had no description before, so after the refusal there must be none at all, not
    // an empty one.
    EXPECT_FALSE(Description(1).present);
    EXPECT_EQ(TextsOf(Description(2)), (std::vector<std::string>{"Actin||"}));
}

TEST_P(SarnoquelSessionTest, WithoutServerSettingsNothingIsAsked)
{
    settings_->Config().Delete("Sarnoquel server");
    SarnoquelSession session;
    EXPECT_FALSE(session.TestConnection());
    // Only the address was deleted. The port is still that of the scripted server, so setting the
    // address is enough to reach it again.
    SetSarnoquelServer(settings_->Config(), "127.0.0.1");
    server_.ReplyServerInfo();
    EXPECT_TRUE(session.TestConnection());
    // Counted after both attempts: the single request belongs to the second, so the first one did
    // not get as far as the server.
    EXPECT_EQ(server_.Requests().size(), 1u);
}

// Cut lists cut short and with flipped bytes: each ends read or with a
// message, under the sanitizers.
TEST_P(SarnoquelSessionTest, TruncatedAndFlippedCutListsEndCleanly)
{
    // The sample text mixes what the reader has to handle: quoted fields, capitals, both kinds of
    // line end, a lower-case well and a last line without a line end.
    const std::string text = "\"mtp\"\tWell\tspotnum\tbarcode\r\nP1\tA1\t" + Id(0) + "\tX\r\nP2\th12\t" + Id(2) +
                             "\t\"Y\"\nP1\tB3\t" + Id(0) + "\tZ";
    std::vector<std::string> inputs;
    // The bound includes the full length, so the inputs run from the empty file to the undamaged
    // text.
    for (std::size_t n = 0; n <= text.size(); ++n)
        inputs.push_back(text.substr(0, n));
    for (std::size_t i = 0; i < text.size(); ++i) {
        // 0x01 turns a character into its neighbour ('1' into '0'), 0x20 changes the case of a
        // letter ('A' into 'a') and 0x80 makes a byte outside ASCII. With the cuts, a text of N
        // bytes gives 4N + 1 inputs.
        for (unsigned char flip : {0x01, 0x20, 0x80}) {
            std::string damaged = text;
            damaged[i] = static_cast<char>(static_cast<unsigned char>(damaged[i]) ^ flip);
            inputs.push_back(damaged);
        }
    }
    SarnoquelSession session;
    const std::string path = WriteFile("");
    for (const std::string& input : inputs) {
        // Truncating matters because the inputs differ in length: a short one must not keep the
        // tail of the one before it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << input;
        std::string message;
        // Damage may still leave a readable list, so success is allowed. What must not happen is a
        // refusal without a message.
        if (!session.ImportCutList(path, *gels_[0], message)) {
            EXPECT_FALSE(message.empty());
        }
    }
}

// TEST_P only defines the tests; they run once they are instantiated with the engines here.
TQ_INSTANTIATE_ENGINES(SarnoquelSessionTest);
