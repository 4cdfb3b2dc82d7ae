#pragma once

#include <functional>
#include <optional>
#include <string>

class wxWindow;

// The folder choosers of the HTML report and its settings: the desktop's
// standard folder dialog with the given message, starting at `start`; the
// chosen folder, nullopt when the user cancelled or chose nothing.
std::optional<std::string> ChooseReportFolder(wxWindow* parent, const std::string& message, const std::string& start);

// Replaces the dialog (tests answer with a folder: GTK's folder dialog
// tells its choice only after a person accepted it); an empty function
// restores the dialog. Returns the previous replacement.
using ReportFolderChooserFunction =
    std::function<std::optional<std::string>(wxWindow* parent, const std::string& message, const std::string& start)>;
ReportFolderChooserFunction SetReportFolderChooser(ReportFolderChooserFunction chooser);
