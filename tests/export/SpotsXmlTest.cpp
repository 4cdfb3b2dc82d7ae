/*
 * Checks the text and names a report export produces: the spots XML, the author page, the sample
 * gel of a group, and the folder names and shell quoting. The fixture builds a standard experiment
 * before each of its tests, and the two XML tests first narrow its table to a few columns. One of
 * them compares the output with a stored file, while the other hands a written file to a real XML
 * parser. The name checks need no fixture and work on strings and paths alone.
 */
#include "core/helpers/XmlText.h"
#include "export/ReportNames.h"
#include "export/ReportSelection.h"
#include "export/SpotsXml.h"
#include "model/results/SuperSpotGridTable.h"
#include "tests/export/ReportFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file)
{
    // Binary mode keeps the bytes as stored, so line ends count in a comparison. A file that
    // cannot be opened gives an empty string, and a missing golden file therefore shows up as a
    // failed comparison.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path GoldenFile(const std::string& name) { return fs::path(TQ_SOURCE_DIR) / "tests/export/golden" / name; }

class SpotsXmlTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        MakeStandardExperiment();
    }
    void TearDown() override
    {
        StreamSetTextMode(std::cout, TextModeToken::Reset);
        ReportFixture::TearDown();
    }

    // Shows only the ID and Name superspot columns and the X, Y and
    // intensity spot columns; the intensity column is hidden by the user.
    void ChooseColumns()
    {
        SuperSpotGridTable& table = list_->GetTable();
        std::vector<int> hidden;
        for (const auto& column : table.Columns()) {
            const std::string& title = column->shortTitle;
            // The title is tested together with the kind, so a column of another kind that shares
            // a title such as "ID" is still hidden.
            const bool shown = (column->kind == ColumnKind::SuperSpot && (title == "ID" || title == "Name")) ||
                               (column->kind == ColumnKind::Spot && (title == "X" || title == "Y"));
            if (!shown)
                hidden.push_back(column->id);
        }
        table.SetHiddenColumns(hidden);
        table.UpdateColumnCount();
        // Taken from the table rather than from the local list, so the later comparison is between
        // two answers of the same getter.
        hiddenBefore_ = table.GetHiddenColumnIds();
    }

    std::vector<int> hiddenBefore_;
};

TEST_F(SpotsXmlTest, SpotsXmlEqualsTheHandCheckedGoldenFile)
{
    ChooseColumns();
    std::ostringstream out;
    const std::vector<float> scales{0.5f, 0.25f};
    // The author's fields carry a line break, angle brackets and an empty line, so the golden text
    // covers how each of them is written.
    WriteSpotsXml(out, *list_, ReportAuthor{"Ann\r\nSmith", "Lab <head>", "Street 1\r\n\r\nTown", "a@b.org", "x.org"},
                  ReportTime(), scales);
    const std::string expected = ReadFile(GoldenFile("spots.xml"));
    // The expected text is already read here, so a run that rewrites the golden file still
    // compares with the old content.
    if (const char* update = std::getenv("TESSARUNE_UPDATE_GOLDEN"); update != nullptr && *update == '1')
        std::ofstream(GoldenFile("spots.xml"), std::ios::binary) << out.str();
    EXPECT_EQ(out.str(), expected);
    // The user's hidden columns are back.
    EXPECT_EQ(list_->Table().GetHiddenColumnIds(), hiddenBefore_);
}

TEST_F(SpotsXmlTest, TheFileReadsAsXml)
{
    ChooseColumns();
    const fs::path file = dir_.Path() / "spots.xml";
    std::string error;
    // An assertion, because parsing a file that was not written would say nothing about its XML.
    ASSERT_TRUE(WriteSpotsXmlFile(file, *list_, ReportAuthor{}, ReportTime(), std::vector<float>{0.5f, 0.25f}, error))
        << error;
    const std::string command =
        "python3 -c \"import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])\" '" + file.string() + "'";
    // std::system returns a wait status, so WIFEXITED has to hold before WEXITSTATUS means
    // anything. A parse error ends python3 with a nonzero code, and a missing python3 fails the
    // test as well.
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(SpotsXmlTest, TheAuthorPageKeepsLineBreaksAndEscapesTheHomepage)
{
    std::ostringstream out;
    // The "\r\n" pair must give one <br/>, not two, and the empty fields keep their labels. The
    // homepage is escaped in both the href and the link text.
    WriteAuthorPage(out, ReportAuthor{"Ann\r\nSmith", "", "", "", "<x>"});
    EXPECT_EQ(out.str(),
              "<html><body style='background-color:transparent;border:0;margin:0;padding:0'>"
              "Name:&#160;Ann<br/>Smith<br/>Jobtitle:&#160;<br/>Address:&#160;<br/>Mail:&#160;<br/>"
              "<a href='&#60;x&#62;'>&#60;x&#62;</a><br/></body></html>");
}

TEST_F(SpotsXmlTest, TheSampleGelHasTheMostSelectedSpotsAmongTheGroupsGels)
{
    EXPECT_EQ(SelectSampleGel(*list_, 0)->GetName(), "a1");
    EXPECT_EQ(SelectSampleGel(*list_, 1)->GetName(), "t1") << "t1 and t2 tie with one selected spot each";
    EXPECT_EQ(SelectSampleGel(*list_, 2), nullptr);
    EXPECT_EQ(CountSelectedSuperSpotRows(list_->Table()), 2);
}

TEST(ReportNames, ExperimentNamesBecomeOneFolderInsideTheChosenOne)
{
    struct Row {
        const char* name;
        std::string input;
        std::string folder;
    };
    // The NUL row passes its length of 3, since a string built from the bare literal would stop at
    // "a".
    const Row rows[] = {{"parent", "../x", ".._x"},      {"slash", "a/b", "a_b"},   {"dot", ".", "_"},
                        {"dotdot", "..", "_"},           {"empty", "", "_"},        {"plain", "Run 1", "Run 1"},
                        {"nul", std::string("a\0b", 3), "a_b"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string folder = SafeReportFolderName(row.input);
        EXPECT_EQ(folder, row.folder);
        // Normalising resolves the path without touching the disk. An unchanged ".." would give
        // "/" and an unchanged "a/b" would have the parent "/chosen/a", so both would fail here.
        const fs::path inside = (fs::path("/chosen") / folder).lexically_normal();
        EXPECT_EQ(inside.parent_path(), fs::path("/chosen"));
    }
    EXPECT_TRUE(IsPlainFileName("logo2.png"));
    EXPECT_FALSE(IsPlainFileName("../evil.png"));
    EXPECT_FALSE(IsPlainFileName(".."));
    EXPECT_FALSE(IsPlainFileName(""));
    // A quote cannot stand inside single quotes: the text closes them, adds \' and opens them
    // again.
    EXPECT_EQ(ShellQuote("it's /a b"), "'it'\\''s /a b'");
}

}  // namespace
