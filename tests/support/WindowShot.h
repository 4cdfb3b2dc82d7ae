#pragma once

#include <filesystem>
#include <optional>
#include <string>

class wxWindow;

namespace testgui {

// Saves what the screen shows of `window` (its frame included when it is a
// top-level window) as <TESSARUNE_TEST_OUTPUT>/<name>.png, after the pending
// events have run so that it is painted. Nothing when the variable is not
// set; the file written otherwise, or nothing when it could not be saved.
std::optional<std::filesystem::path> SaveWindowShot(wxWindow& window, const std::string& name);

}  // namespace testgui
