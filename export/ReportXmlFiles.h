#pragma once

#include <filesystem>
#include <ostream>
#include <string>

class AnalysisSetList;
class CoreSettings;

// The HTML report's data files "xml/settings.xml" and
// "xml/analysissets.xml": plain 8-bit text whose characters outside a small
// safe set are numeric character references (XmlEscape), no encoding
// declaration, "\r\n" line ends only where the layout below has them.
//
// settings.xml: "<?xml version='1.0'?>", "\r\n<tabs>\r\n", the experiment's
// settings tabs (WriteSettingsXmlTabs), "</tabs>".
//
// analysissets.xml: "<?xml version='1.0'?>", "\r\n<analysissets>\r\n",
// "<experiment name='...'/>", then per analysis set in list order its
// name and id, description (multi-line), colour (#RRGGBB), flags (one
// empty element per set bit but 0x02), the logical operation when it has
// a first operand, and each filter with its range parameter's title, the
// bounds as the user sees them ("%g"), inverted/applied/disjunctive, the
// test parameter and the table-group indices; "</analysissets>".

std::ostream& WriteSettingsXml(std::ostream& out, CoreSettings& settings);
std::ostream& WriteAnalysisSetsXml(std::ostream& out, const std::string& experimentName, AnalysisSetList& sets);

// The same into a file, written whole or not at all (OutputFile: a link
// planted under the name is replaced, never followed). False with the
// reason in `error` ("cannot write '<file>': No space left on device").
[[nodiscard]] bool WriteSettingsXmlFile(const std::filesystem::path& file, CoreSettings& settings,
                                        std::string& error);
[[nodiscard]] bool WriteAnalysisSetsXmlFile(const std::filesystem::path& file, const std::string& experimentName,
                                            AnalysisSetList& sets, std::string& error);
