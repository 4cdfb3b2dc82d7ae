#pragma once

#include <string>

class ConfigStore;

// The program settings of the HTML report: the author printed on every
// page, the number of superspots per detail page and the two folders.
inline constexpr const char* kReportPathKey = "HTMLREPORT_REPORTPATH";
inline constexpr const char* kTransformPathKey = "HTMLREPORT_TRANSFORMPATH_NEW";
inline constexpr const char* kAuthorNameKey = "HTMLREPORT_AUTHOR_NAME";
inline constexpr const char* kAuthorJobKey = "HTMLREPORT_AUTHOR_JOB";
inline constexpr const char* kAuthorAddressKey = "HTMLREPORT_AUTHOR_ADDRESS";
inline constexpr const char* kAuthorMailKey = "HTMLREPORT_AUTHOR_MAIL";
inline constexpr const char* kAuthorHomeKey = "HTMLREPORT_AUTHOR_HOME";
inline constexpr const char* kSpotsPerPageKey = "HTMLREPORT_SPOTSPERDETAILSPAGE";
// Where the logo on every page links to; empty (no link) by default.
inline constexpr const char* kLogoLinkKey = "HTMLREPORT_LOGO_LINK";

inline constexpr long kDefaultSpotsPerPage = 10;

struct ReportAuthor {
    std::string name;
    std::string job;
    std::string address;
    std::string mail;
    std::string home;
};

ReportAuthor ReadReportAuthor(const ConfigStore& store);
void WriteReportAuthor(ConfigStore& store, const ReportAuthor& author);

// The folder under which the shared generator folder "xmltransform" lies
// when HTMLREPORT_TRANSFORMPATH_NEW is empty: $XDG_DATA_HOME/Tessarune
// (~/.local/share/Tessarune without the variable).
std::string DefaultGeneratorBase();
