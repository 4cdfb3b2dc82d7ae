#pragma once

#include "core/settings/SettingsProfiles.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The page that shows how a settings profile differs from an experiment: an
// HTML table of the differing settings, written into a private folder of the
// program in the system's temporary folder (mode 0700), so that no other
// account can read or replace it before the browser opens it. Pages and the
// folder are removed when the program ends.

// Writes the table: the header row with the profile's name, one row per
// difference. Names and labels are HTML-escaped.
void WriteProfileComparison(std::ostream& out, const std::string& profileName,
                            const std::vector<ProfileDifference>& differences);

// A new empty file "tq<random>.html" in the private folder; nothing when no
// file can be made.
std::optional<std::filesystem::path> CreateComparisonFile();
