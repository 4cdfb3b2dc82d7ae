#pragma once

#include "export/TransformerRun.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AnalysisSetList;
class GeneratorPictureFolder;

// HtmlReportGenerator: one run of the HTML report over the selected
// superspots of an analysis-set list, into one report folder. It lives on
// the stack of the report command.
//
// The generator folder "xmltransform" (under HTMLREPORT_TRANSFORMPATH_NEW,
// or $XDG_DATA_HOME/Tessarune when that is empty) is shared by all reports:
// it holds our six stylesheets and, in "img", the logo and the registered
// images; a file that is there already is never overwritten. The report
// folder gets "xml" (data files), "img" (pictures) and "make" (shell
// scripts that repeat the transformation by hand, and "transform.log" with
// the transformer's error output).
//
// The five stages each run the transformer (/usr/bin/Xalan -o OUT SRC XSL)
// as a child process in the generator folder: 1 the detail pages, P
// superspots per page (HTMLREPORT_SPOTSPERDETAILSPAGE), 2 "toc.htm",
// 3 "statistics.htm", 4 "analysissets.htm", 5 "settings.htm". A page whose
// transformer failed is remembered (FailedPages) and the run goes on.
//
// Every file goes in whole or not at all (OutputFile: a temporary name
// beside it, renamed into place; a link planted under a name is replaced,
// never followed), the pages too: the transformer writes each under a
// temporary name of ours. A file that could not be written is remembered
// with its reason (FailedFiles) and the run goes on. Only regular files of
// the generator's picture folder are copied, links are not followed; the
// picture folder itself is used only when it is a folder of its own, not a
// symbolic link (GeneratorPictureFolder): otherwise nothing is copied from
// it or written into it, and FailedFiles says why.
class HtmlReportGenerator {
public:
    // Asks the user for a writable folder under which to make the generator
    // folder; nullopt when the user cancelled.
    using FolderChooser = std::function<std::optional<std::filesystem::path>()>;
    using CancelTest = std::function<bool()>;

    static constexpr const char* kDefaultTransformer = "/usr/bin/Xalan";

    HtmlReportGenerator(AnalysisSetList& list, std::filesystem::path reportFolder);
    ~HtmlReportGenerator();
    HtmlReportGenerator(const HtmlReportGenerator&) = delete;
    HtmlReportGenerator& operator=(const HtmlReportGenerator&) = delete;

    // The XSLT processor that makes the pages, kDefaultTransformer unless set
    // here; the generator's tests set a shell script that writes known pages.
    void SetTransformer(std::filesystem::path program) { transformer_ = std::move(program); }

    // Makes the generator folder and its image folder (asking `chooseFolder`
    // while they cannot be made; a chosen folder is stored as
    // HTMLREPORT_TRANSFORMPATH_NEW), copies the registered images, writes
    // missing stylesheets and the logo, and makes the report's "xml", "img"
    // and "make" folders. False when the user cancelled or the image folder
    // cannot be made.
    bool InstallGenerator(const FolderChooser& chooseFolder);

    // "xml/settings.xml", "author.htm" with the generator images copied into
    // "img" and "xml/spots.xml" (`groupScales` from the group images, `now`
    // the time stamp), "xml/analysissets.xml"; "xml/logo.xml" names the
    // logo's link for the pages. False when a file could not be written
    // (FailedFiles says which).
    [[nodiscard]] bool WriteSettingsXml();
    [[nodiscard]] bool WriteSpotsXml(const std::vector<float>& groupScales, const std::tm& now);
    [[nodiscard]] bool WriteAnalysisSetsXml();

    // Runs stage 1 to 5; true when it ran to its end, false when cancelled.
    bool RunStage(int stage, const CancelTest& cancelled);
    // The five stages in order, each gating the ones that need it: stage 1
    // gates all later ones, 3 gates 4 and 5, 4 gates 5; a cancel in stage 2
    // still lets stage 3 run.
    void RunStages(const CancelTest& cancelled);

    const std::filesystem::path& GeneratorFolder() const { return generatorFolder_; }
    const std::filesystem::path& ReportFolder() const { return reportFolder_; }
    // Output files (names in the report folder) whose transformer failed.
    const std::vector<std::string>& FailedPages() const { return failedPages_; }
    // The files of the report and of the generator folder that could not be
    // written, each as its reason ("cannot write '<path>': No space left on
    // device").
    const std::vector<std::string>& FailedFiles() const { return failedFiles_; }
    // Where the transformer's error output goes.
    std::filesystem::path TransformLog() const;

private:
    // Whether the folder and its "img" exist (made when missing) and can be
    // written.
    static bool MakeWritableFolders(const std::filesystem::path& generatorFolder);
    void CopyRegisteredImages();
    void WriteMissingResources();
    // The generator's pictures into the report's "img".
    bool CopyGeneratorImages();
    // Remembers `error` in FailedFiles unless `written`; `written`.
    bool Keep(bool written, const std::string& error);
    TransformerRequest Request(const std::string& output, const std::string& source,
                               const std::string& stylesheet) const;
    // The command of a request as one script line.
    static std::string ScriptLine(const TransformerRequest& request);
    bool Run(const TransformerRequest& request, const std::string& output, const CancelTest& cancelled);
    bool RunDetailPages(const CancelTest& cancelled);

    AnalysisSetList& list_;
    std::filesystem::path reportFolder_;
    std::filesystem::path generatorFolder_;
    std::filesystem::path transformer_ = kDefaultTransformer;
    std::unique_ptr<GeneratorPictureFolder> pictures_;  // from InstallGenerator on
    std::vector<std::string> failedPages_;
    std::vector<std::string> failedFiles_;
};
