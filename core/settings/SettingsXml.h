#pragma once

#include <ostream>

class CoreSettings;
class SettingDefinition;

// The experiment's settings as XML items for the HTML report, which puts this
// output between "<tabs>" and "</tabs>" of its settings file.
//
// Every named tab (tabs 3 and 7 have no name and are left out with their
// settings) becomes "<tab name='...'>" with one "<item>" per setting:
// "<title>", "<desc>" (the help text; for a list of options "One of " and the
// numbered options, one per line), "<type>" and "<value>". Texts are escaped
// as decimal character references (XmlEscapeChars) and written through the
// report writer's text output, whose line-break mode an option list switches
// on and leaves on: the report writer resets it.

// Loads the settings and writes every named tab with its settings, each line
// ending in "\r\n". Returns `out`.
std::ostream& WriteSettingsXmlTabs(std::ostream& out, CoreSettings& settings);

// Writes one setting as an XML item without a line break. Writing an option
// list makes the definition one-based (its value shows as option number from
// then on). Returns `out`.
std::ostream& WriteSettingXml(std::ostream& out, SettingDefinition& definition);
