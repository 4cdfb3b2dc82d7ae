// The settings as report XML: tabs, items, escaping, option lists and the
// line-break mode they leave on.
#include "core/settings/CoreSettings.h"
#include "core/experiment/Experiment.h"
#include "core/settings/SettingsXml.h"
#include "core/helpers/XmlText.h"
#include "tests/support/RecordingCore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Compares the XML that the settings writers produce with exact text, for single items, for the
// whole run of tabs and against a stored golden file. Each test works on a new experiment from the
// recording core, so the values checked are the defaults. ItemOf writes one item into a stream of
// its own, while the tests of all tabs write into out_. An option list changes the line-break mode
// and leaves it on, so the mode is reset around every use.
class SettingsXmlTest : public ::testing::Test {
protected:
    SettingsXmlTest() { StreamSetTextMode(out_, TextModeToken::Reset); }
    ~SettingsXmlTest() override { StreamSetTextMode(out_, TextModeToken::Reset); }

    // The label must match an existing setting, because the look-up result is dereferenced at
    // once.
    std::string ItemOf(const std::string& label)
    {
        std::ostringstream item;
        WriteSettingXml(item, *experiment_->Settings().FindByLabel(label));
        StreamSetTextMode(item, TextModeToken::Reset);
        return item.str();
    }

    RecordingCore core_;
    // Members are initialised in declaration order, so core_ has to stay above this line. The
    // fixture does not delete the experiment.
    Experiment* experiment_ = core_.NewExperiment();
    std::ostringstream out_;
};

TEST_F(SettingsXmlTest, AnItemEscapesEverythingButTheSafeCharacters)
{
    EXPECT_EQ(ItemOf("Image resolution DPI"),
              "<item><title>Image&#32;resolution&#32;DPI</title><desc>Scanner&#32;resolution&#32;of&#32;the&#32;gel&#32;"
              "images&#32;in&#32;dots&#32;per&#32;inch&#32;&#40;dpi)</desc><type>float</type><value>300</value></item>");
    // An item without a description has no desc element at all, not an empty one.
    EXPECT_EQ(ItemOf("Enable Spot Detection 3"),
              "<item><title>Enable&#32;Spot&#32;Detection&#32;3</title><type>bool</type><value>FALSE</value></item>");
    // The label is the look-up key, so its spelling here must change together with the definition.
    EXPECT_EQ(ItemOf("Relative mininum"),
              "<item><title>Relative&#32;mininum</title><desc>Fraction&#32;of&#32;the&#32;mean&#32;intensity&#32;of&#32;"
              "two&#32;spots&#32;that&#32;any&#32;pixel&#32;on&#32;a&#32;straight&#32;line&#32;between&#32;the&#32;"
              "two&#32;spots&#32;must&#32;have.</desc><type>double</type><value>0.8</value></item>");
}

TEST_F(SettingsXmlTest, AnOptionListIsNumberedFromOneAndTheValueFollows)
{
    EXPECT_EQ(ItemOf("Match matrix creation"),
              "<item><title>Match&#32;matrix&#32;creation</title><desc>One of <br/>"
              "1. Do&#32;not&#32;change&#32;the&#32;match&#32;matrix&#32;-&#32;use&#32;existing&#32;matches&#32;only<br/>"
              "2. Full&#32;-&#32;every&#32;gel&#32;with&#32;every&#32;gel<br/>"
              "3. In&#32;group&#32;only&#32;-&#32;between&#32;gels&#32;from&#32;the&#32;same&#32;group<br/>"
              "4. First&#32;group&#32;with&#32;others&#32;-&#32;between&#32;gels&#32;from&#32;the&#32;same&#32;group&#32;"
              "and&#32;the&#32;first&#32;group<br/>"
              "5. Time&#32;series&#32;-&#32;between&#32;gels&#32;from&#32;the&#32;same&#32;group&#32;and&#32;the&#32;"
              "previous&#32;group<br/></desc><type>int</type><value>2</value></item>");
    // The definition stays one-based afterwards.
    EXPECT_EQ(experiment_->Settings().FindByLabel("Match matrix creation")->GetText(), "2");
}

TEST_F(SettingsXmlTest, TabsWithoutANameAreLeftOutWithTheirSettings)
{
    WriteSettingsXmlTabs(out_, experiment_->Settings());
    const std::string xml = out_.str();
    int tabs = 0;
    for (std::size_t at = xml.find("<tab name="); at != std::string::npos; at = xml.find("<tab name=", at + 1))
        ++tabs;
    EXPECT_EQ(tabs, 12);
    // The search uses the escaped form; with a plain space it would find nothing even if the tab
    // were written.
    EXPECT_EQ(xml.find("Quality&#32;Limit"), std::string::npos);
    EXPECT_EQ(xml.find("Single&#32;penalty"), std::string::npos);
    // rfind from position 0 can only match at the start, so this tests how the text begins.
    EXPECT_EQ(xml.rfind("<tab name='Miscellaneous'>\r\n<item><title>Image&#32;resolution&#32;DPI</title>", 0), 0u);
    // After the option list of the match matrix, line ends are "<br/>".
    EXPECT_NE(xml.find("<tab name='Match matrix'>\r\n<item>"), std::string::npos);
    EXPECT_NE(xml.find("</value></item><br/></tab><br/><tab name='Primary matcher'><br/>"), std::string::npos);
}

TEST_F(SettingsXmlTest, TheDefaultSettingsGiveTheGoldenFile)
{
    WriteSettingsXmlTabs(out_, experiment_->Settings());
    const std::string path = std::string(TQ_SOURCE_DIR) + "/tests/core/settings/golden/SettingsXmlDefaults.xml";
    // TQ_UPDATE_GOLDEN=1 rewrites the file; read the difference before
    // committing it.
    if (std::getenv("TQ_UPDATE_GOLDEN") != nullptr)
        std::ofstream(path, std::ios::binary) << out_.str();
    // Binary mode keeps "\r\n" as written. The temporary writer above is closed by the end of its
    // statement, so a rewritten file is complete here.
    std::ifstream golden(path, std::ios::binary);
    ASSERT_TRUE(golden) << path;
    std::ostringstream expected;
    expected << golden.rdbuf();
    EXPECT_EQ(out_.str(), expected.str());
}

}  // namespace
