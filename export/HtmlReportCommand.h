#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct ListMessage;
class AnalysisSetList;
class wxWindow;

// "Generate HTML Report...": asks for the folder in which the report's own
// folder (named after the experiment) is made, writes the group images,
// the data files and, through the transformer, the pages of the selected
// superspots, then the superspot pictures, and opens "toc.htm". Long work
// runs under the processing status dialog with Cancel; a cancel skips the
// transformer stages it gates, the pictures are still written. A report
// that could not be written whole (a file, a page, a picture: a full disk)
// loses its start page "toc.htm" and is not opened; one warning names every
// file that failed, with its reason, in a list that scrolls
// (IncompleteReportMessage).
//
// `parent` owns the dialogs. The transformer is /usr/bin/Xalan unless
// `transformer` names another program (tests).
void GenerateHtmlReport(wxWindow* parent, AnalysisSetList& list, const std::filesystem::path& transformer = {});

// The warning of a report that lacks files: the files that could not be
// written (their reasons) as its list, the pages the transformer did not
// make (the list when no file failed, else the first few and their count),
// the transformer's log when it holds its messages (empty: none).
ListMessage IncompleteReportMessage(const std::filesystem::path& folder, const std::vector<std::string>& failedFiles,
                                    const std::vector<std::string>& failedPages, const std::filesystem::path& log);
// The same warning as one text (ListMessageText).
std::string IncompleteReportText(const std::filesystem::path& folder, const std::vector<std::string>& failedFiles,
                                 const std::vector<std::string>& failedPages, const std::filesystem::path& log);

// Step of the command: when the folder holds any entry, asks whether to
// delete the files in it (No is the default); on Yes deletes the files and
// links (sub-folders stay). True when the report may go on.
bool ConfirmEmptyReportFolder(wxWindow* parent, const std::filesystem::path& folder);
