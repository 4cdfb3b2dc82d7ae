#pragma once

#include <filesystem>
#include <string>

class AnalysisSetList;
class wxWindow;

// "Generate HTML Report...": asks for the folder in which the report's own
// folder (named after the experiment) is made, writes the group images,
// the data files and, through the transformer, the pages of the selected
// superspots, then the superspot pictures, and opens "toc.htm". Long work
// runs under the processing status dialog with Cancel; a cancel skips the
// transformer stages it gates, the pictures are still written.
//
// `parent` owns the dialogs. The transformer is /usr/bin/Xalan unless
// `transformer` names another program (tests).
void GenerateHtmlReport(wxWindow* parent, AnalysisSetList& list, const std::filesystem::path& transformer = {});

// Step of the command: when the folder holds any entry, asks whether to
// delete the files in it (No is the default); on Yes deletes the files
// (sub-folders stay). True when the report may go on.
bool ConfirmEmptyReportFolder(wxWindow* parent, const std::filesystem::path& folder);
