#pragma once

#include "export/HtmlReportSettings.h"

#include <ctime>
#include <filesystem>
#include <ostream>
#include <span>
#include <string>

class AnalysisSetList;

// "author.htm" and "xml/spots.xml" of an HTML report: the experiment with
// its author and time stamp, every group with its colours, sample gel and
// image map, the gels of the analysis with their selected spots, and every
// selected superspot with its spots on the compared gels (present or
// interpolated) and its row of the superspot table.
//
// Texts are escaped as numeric character references; "\r\n" line ends only
// where the layout has them. `groupScales` holds, per table group, the
// factor of its image "gelgroup_<t>.png" (-1: no image); the sample gel
// element and its image map follow the table group position of the group.
// `now` is the moment of the time stamp (month 0 for January).
//
// While it writes, every spot column of the table is visible, so that a
// hidden one is listed as "<disselected/>"; the hidden columns come back at
// the end.

// The author page (no line ends).
std::ostream& WriteAuthorPage(std::ostream& out, const ReportAuthor& author);
std::ostream& WriteSpotsXml(std::ostream& out, AnalysisSetList& list, const ReportAuthor& author,
                            const std::tm& now, std::span<const float> groupScales);

// The same into files, each written whole or not at all (OutputFile: a
// link planted under the name is replaced, never followed). False with the
// reason in `error`.
[[nodiscard]] bool WriteAuthorPageFile(const std::filesystem::path& file, const ReportAuthor& author,
                                       std::string& error);
[[nodiscard]] bool WriteSpotsXmlFile(const std::filesystem::path& file, AnalysisSetList& list,
                                     const ReportAuthor& author, const std::tm& now,
                                     std::span<const float> groupScales, std::string& error);
