/*
 * Turns the program's settings into XML text on an output stream. WriteSettingsXmlTabs loads the
 * settings, then goes through the tabs and hands the definitions of each named tab to
 * WriteSettingXml, which builds one item from them. Output goes through StreamWriteText, with
 * label, help, option and value texts escaped first by WriteEscaped.
 */
#include "core/settings/SettingsXml.h"

#include "core/settings/CoreSettings.h"
#include "core/settings/SettingDefinition.h"
#include "core/helpers/XmlText.h"

#include <string>

namespace {

std::ostream& WriteEscaped(std::ostream& out, std::string_view text)
{
    std::string escaped;
    XmlEscapeChars(text, escaped);
    return StreamWriteText(out, escaped);
}

}  // namespace

std::ostream& WriteSettingXml(std::ostream& out, SettingDefinition& definition)
{
    StreamWriteText(out, "<item>");
    if (definition.Label() != nullptr && definition.Label()[0] != '\0') {
        StreamWriteText(out, "<title>");
        WriteEscaped(out, definition.Label());
        StreamWriteText(out, "</title>");
    }
    // The help text decides about the whole block: a radio setting with empty help gets no option
    // list and is not switched to one-based here.
    if (!definition.Help().empty()) {
        StreamWriteText(out, "<desc>");
        if (definition.IsRadio()) {
            StreamSetTextMode(out, TextModeToken::LineBreak);
            StreamWriteText(out, "One of \n");
            int number = 1;
            for (const std::string& option : definition.RadioOptions()) {
                StreamWriteText(out, std::to_string(number++) + ". ");
                WriteEscaped(out, option);
                StreamWriteText(out, "\n");
            }
            // Must come before GetText below, so that the value counts from 1 like the list just
            // written.
            definition.SetOneBased(true);
        } else {
            WriteEscaped(out, definition.Help());
        }
        StreamWriteText(out, "</desc>");
    }
    StreamWriteText(out, "<type>");
    StreamWriteText(out, SettingTypeName(static_cast<int>(definition.Type())));
    StreamWriteText(out, "</type>");
    StreamWriteText(out, "<value>");
    WriteEscaped(out, definition.GetText());
    StreamWriteText(out, "</value>");
    return StreamWriteText(out, "</item>");
}

std::ostream& WriteSettingsXmlTabs(std::ostream& out, CoreSettings& settings)
{
    settings.EnsureLoaded();
    for (int tab = 0; tab < kSettingsTabCount; ++tab) {
        const char* name = SettingsTabName(tab);
        if (name == nullptr)
            continue;
        StreamWriteText(out, "<tab name='");
        StreamWriteText(out, name);
        StreamWriteText(out, "'>");
        StreamWriteText(out, "\r\n");
        // Scanning all definitions once per tab keeps their order within the tab; a named tab
        // without settings still gets its empty element.
        for (SettingDefinition& definition : settings.Definitions()) {
            if (definition.Tab() != tab)
                continue;
            WriteSettingXml(out, definition);
            StreamWriteText(out, "\r\n");
        }
        StreamWriteText(out, "</tab>");
        StreamWriteText(out, "\r\n");
    }
    return out;
}
