/*
 * Checks the XML written for an object's annotations, first byte for byte and then by handing it
 * to outside readers, Python's ElementTree and Xalan. The fragment has no declaration or root of
 * its own, so WriteDocument wraps it into a full document, and RunCommand reports whether the
 * reader accepted that.
 */
#include "core/helpers/XmlText.h"
#include "model/metadata/MetadataXml.h"
#include "tests/model/metadata/MetadataTestFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <sys/wait.h>

namespace {

// Runs a command line built by the test from its own paths; its exit code.
int RunCommand(const std::string& command)
{
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code. A process ended by a signal gives -1,
    // which no test takes for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

class MetadataXmlTest : public MetadataFixture {
protected:
    void SetUp() override
    {
        MetadataFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        experiment_ = &Create("Reported");
    }

    std::filesystem::path WriteDocument(const std::string& body)
    {
        const std::filesystem::path path = scratch_->Dir().Path() / "metadata.xml";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // another process opens it. Binary mode keeps the line ends as written.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "<?xml version='1.0'?>\r\n<doc>\r\n"
                                                                << body << "</doc>";
        return path;
    }
};

TEST_P(MetadataXmlTest, TheMetadataElementIsByteForByteAndReadsAsXml)
{
    const int experimentId = experiment_->DatabaseId();
    MetadataKey& key = StoredKey("A&B <1>", kEntityGel, kValueTypeMultiLine);
    GetMetadataRegistry().FindById(kEntityGel, key.GetId())->SetUrlPrefix("http://x/?q=");
    ObjectAnnotations& annotations = GetObjectAnnotations(4, experimentId, kEntityGel);
    annotations.Get(key.GetId());
    ASSERT_TRUE(annotations.SetValues(
        key.GetId(), {MetadataValue{"line 1\r\n\r\nline 2", "c", "P1", false}, MetadataValue{"v", "", "", false}},
        false));

    const std::string xml = MetadataXmlText(4, experimentId, kEntityGel);
    // The key name shows the escaping: "&" becomes &#38; and a space &#32;. The two line ends in a
    // row inside the first value give a single <br/>, and the second value still gets its empty
    // comment and suffix elements.
    EXPECT_EQ(xml, "<Metadata>\r\n"
                   "<key name='A&#38;B&#32;&#60;1&#62;' prefix='http://x/?q=' >\r\n"
                   "<annot>\r\n<value>line&#32;1<br/>line&#32;2</value>\r\n<comment>c</comment>\r\n"
                   "<suffix>P1</suffix>\r\n</annot>\r\n"
                   "<annot>\r\n<value>v</value>\r\n<comment></comment>\r\n<suffix></suffix>\r\n</annot>\r\n"
                   "</key>\r\n</Metadata>\r\n");
    const std::filesystem::path doc = WriteDocument(xml);
    // Exit code 3 means the name came back changed; a document that does not parse ends Python
    // with 1.
    EXPECT_EQ(RunCommand("python3 -c \"import sys, xml.etree.ElementTree as E; "
                  "r = E.parse(sys.argv[1]).getroot(); "
                  "sys.exit(0 if r.find('Metadata/key').get('name') == 'A&B <1>' else 3)\" '" +
                  doc.string() + "'"),
              0);
    // An object without annotations writes nothing at all.
    EXPECT_EQ(MetadataXmlText(5, experimentId, kEntityGel), "");
}

TEST_P(MetadataXmlTest, AnAnnotationWithAControlCharacterAndAnAccentPassesXalan)
{
    // XML 1.0 does not allow the reference &#1;, so a parser would reject the document whatever
    // else it holds.
    if (XmlEscape("\x01").find("&#1;") != std::string::npos)
        GTEST_SKIP() << "XmlEscape still writes control characters (needs the escaping mend of the experiment "
                        "integrity issue)";
    if (!std::filesystem::exists("/usr/bin/Xalan"))
        GTEST_SKIP() << "/usr/bin/Xalan is not installed";
    // The accent is two bytes of UTF-8, the encoding a reader assumes as the document declares
    // none.
    ASSERT_TRUE(SetDescriptionAnnotation("bell\x01 caf\xC3\xA9", "", "", kEntitySuperSpot, 31, 0, false, false));
    const std::filesystem::path doc = WriteDocument(MetadataXmlText(31, 0, kEntitySuperSpot));
    const std::filesystem::path xsl = scratch_->Dir().Path() / "copy.xsl";
    // This stylesheet copies its input unchanged, so a failure comes from reading the document and
    // not from a transformation.
    std::ofstream(xsl, std::ios::binary | std::ios::trunc)
        << "<?xml version='1.0'?>\n<xsl:stylesheet version='1.0' "
           "xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\n<xsl:template match='/'><xsl:copy-of "
           "select='.'/></xsl:template>\n</xsl:stylesheet>\n";
    const std::filesystem::path out = scratch_->Dir().Path() / "out.xml";
    EXPECT_EQ(RunCommand("/usr/bin/Xalan -o '" + out.string() + "' '" + doc.string() + "' '" + xsl.string() + "'"), 0);
}

TQ_INSTANTIATE_ENGINES(MetadataXmlTest);
