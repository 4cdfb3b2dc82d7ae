/*
 * Compares the XML written for analysis sets and for settings with text built in the test, byte
 * for byte, and then has Python's parser read the same file. The fixture builds a list over two
 * groups, empties it, and NewSet adds the sets a test needs. The analysis sets go first to a
 * string stream and then to a file, and both must give the same bytes. The settings test takes the
 * text of the tabs alone and expects the file to be that text inside a prolog and a root element.
 */
#include "core/analysisset/AnalysisSet.h"
#include "core/analysisset/AnalysisSets.h"
#include "core/experiment/Experiment.h"
#include "core/helpers/XmlText.h"
#include "core/settings/SettingsXml.h"
#include "export/ReportXmlFiles.h"
#include "model/results/AnalysisSetList.h"
#include "model/results/RangeParameter.h"
#include "tests/model/results/ResultsTableFixture.h"
#include "tests/support/RecordingCore.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

namespace {

// Parses the file with Python's xml.etree; the exit code (0: well formed).
int ParseWithPython(const std::filesystem::path& file)
{
    // The single quotes keep a path with spaces in one shell argument, and the double quotes do
    // the same for the Python program.
    const std::string command =
        "python3 -c \"import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])\" '" + file.string() + "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code: on Linux an exit with 1 arrives as
    // 256. A shell that did not end normally gives -1, which cannot pass for the 0 of a
    // well-formed file.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const std::filesystem::path& file)
{
    // Binary mode hands over the \r\n line ends untouched. A file that cannot be opened yields an
    // empty string, so the comparison with the expected text fails.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ReportXmlFilesTest : public ResultsTableFixture {
protected:
    void SetUp() override
    {
        // The cache belongs to the class and not to one list, so it is emptied before this test's
        // list is built.
        AnalysisSetList::ClearRangeCache();
        MakeTwoGroups();
        list_ = std::make_unique<AnalysisSetList>(comparison_);
        // Whatever sets the list starts with, the test writes its own.
        while (list_->SetCount() > 0)
            list_->RemoveSet(list_->SetAt(0));
    }
    // std::cout outlives the test, so a text mode left on it would carry over into the next one.
    void TearDown() override { StreamSetTextMode(std::cout, TextModeToken::Reset); }

    // The collection takes ownership of the new set, so the returned reference holds only as long
    // as the set stays in list_.
    AnalysisSet& NewSet(const std::string& name, const std::string& description, RgbColour colour, int32_t flags)
    {
        AnalysisSets& sets = list_->Sets();
        AnalysisSet* set = sets.AppendSet(std::make_unique<AnalysisSet>(list_->NextSetId(), &sets));
        set->SetProperties(name, description, colour, false, 0xFFFF);
        set->SetFlags(flags);
        return *set;
    }

    std::unique_ptr<AnalysisSetList> list_;
    testenv::TempDir dir_;
};

TEST_F(ReportXmlFilesTest, AnalysisSetsXmlIsByteForByteAndReadsAsXml)
{
    // front() on an empty vector is undefined, so the test stops here if there is no parameter to
    // filter on.
    ASSERT_FALSE(list_->RangeParameters().empty());
    const RangeParameter& parameter = *list_->RangeParameters().front();
    // The name holds the characters that need escaping, and the description has a doubled line end
    // in the middle and one at its end. The expected text shows one <br/> for the doubled pair and
    // one for the last. The colour 255, 128, 0 comes out as #FF8000.
    AnalysisSet& filtered = NewSet("A&B <1>", "up\r\n\r\nregulated\r\n", RgbColour{255, 128, 0}, 0x01 | 0x02 | 0x80);
    filtered.AddFilter(parameter.id, 0.5f, 2.0f, true, false, {0, 1}, 0.05f);
    AnalysisSet& plain = NewSet("plain", "", RgbColour{0, 0, 0}, 0);
    AnalysisSet& combined = NewSet("both", "x", RgbColour{1, 2, 3}, 0x04 | 0x08 | 0x10 | 0x20 | 0x40);
    // Operation 2 is written as 'Difference'. The order of the two ids matters, because a
    // difference is not symmetric: the filtered set becomes setid1 and the plain one setid2.
    combined.SetOperation(2, filtered.Id(), plain.Id());

    std::ostringstream out;
    WriteAnalysisSetsXml(out, "Exp & 1", *list_);
    float lower = 0, upper = 0;
    std::vector<int32_t> groups;
    // The bounds are read back from the filter, so the expected text holds what the set stores and
    // not what AddFilter was given. The null arguments are results this test does not use.
    ASSERT_TRUE(filtered.GetFilter(0, nullptr, &lower, &upper, nullptr, nullptr, groups, nullptr, nullptr));
    std::ostringstream bounds;
    // The joined text carries the closing quote of one attribute and the opening quote of the
    // next, so it fits between from=' and the final quote as it stands.
    StreamWriteFloat(bounds, lower) << "' to='";
    StreamWriteFloat(bounds, upper);
    // Spaces are escaped in attributes as well: "Exp & 1" becomes Exp&#32;&#38;&#32;1. Lines end
    // in \r\n, except that nothing follows the last closing tag.
    const std::string expected =
        "<?xml version='1.0'?>\r\n<analysissets>\r\n"
        "<experiment name='Exp&#32;&#38;&#32;1'/>\r\n"
        "<analysisset name='A&#38;B&#32;&#60;1&#62;' id='" + std::to_string(filtered.Id()) + "' >\r\n"
        "<description>up<br/>regulated<br/></description>\r\n"
        "<color>#FF8000</color>\r\n"
        "<flags>\r\n<hasfilters/>\r\n<emptyset/>\r\n</flags>\r\n"
        "<filter id='0' name='" + XmlEscape(parameter.title) + "'>\r\n"
        "<range from='" + bounds.str() + "' />\r\n"
        "<inverted>TRUE</inverted>\r\n<applied>FALSE</applied>\r\n<disjunctive>FALSE</disjunctive>\r\n"
        "<param>0.05</param>\r\n<group>0</group>\r\n<group>1</group>\r\n</filter>\r\n"
        "</analysisset>\r\n"
        "<analysisset name='plain' id='" + std::to_string(plain.Id()) + "' >\r\n"
        "<description></description>\r\n<color>#000000</color>\r\n<flags>\r\n</flags>\r\n</analysisset>\r\n"
        "<analysisset name='both' id='" + std::to_string(combined.Id()) + "' >\r\n"
        "<description>x</description>\r\n<color>#010203</color>\r\n"
        "<flags>\r\n<usermodified/>\r\n<readonly/>\r\n<puredisjunctive/>\r\n<autofactorset/>\r\n<exportedset/>\r\n"
        "</flags>\r\n"
        "<logicalop op='Difference' setid1='" + std::to_string(filtered.Id()) + "' setid2='" +
        std::to_string(plain.Id()) + "' />\r\n"
        "</analysisset>\r\n"
        "</analysissets>";
    EXPECT_EQ(out.str(), expected);

    const std::filesystem::path file = dir_.Path() / "analysissets.xml";
    std::string error;
    ASSERT_TRUE(WriteAnalysisSetsXmlFile(file, "Exp & 1", *list_, error)) << error;
    EXPECT_EQ(ReadFile(file), expected);
    EXPECT_EQ(ParseWithPython(file), 0);
    // A file that cannot be made is a failure that names it (it used to be
    // left out without a word).
    const std::filesystem::path missing = dir_.Path() / "missing" / "a.xml";
    // The folder "missing" is not there, so the file cannot be created in it.
    EXPECT_FALSE(WriteAnalysisSetsXmlFile(missing, "x", *list_, error));
    EXPECT_NE(error.find("'" + missing.string() + "'"), std::string::npos) << error;
}

TEST_F(ReportXmlFilesTest, SettingsXmlWrapsTheSettingsTabsAndReadsAsXml)
{
    RecordingCore core;
    Experiment* experiment = core.NewExperiment();
    std::ostringstream tabs;
    WriteSettingsXmlTabs(tabs, experiment->Settings());
    StreamSetTextMode(tabs, TextModeToken::Reset);

    const std::filesystem::path file = dir_.Path() / "settings.xml";
    std::string error;
    ASSERT_TRUE(WriteSettingsXmlFile(file, experiment->Settings(), error)) << error;
    const std::string text = ReadFile(file);
    EXPECT_EQ(text, "<?xml version='1.0'?>\r\n<tabs>\r\n" + tabs.str() + "</tabs>");
    // If the writer produced no tabs, the comparison above would still hold with two empty texts;
    // this line rules that out.
    EXPECT_NE(text.find("<tab name='"), std::string::npos);
    EXPECT_EQ(ParseWithPython(file), 0);
}

}  // namespace
