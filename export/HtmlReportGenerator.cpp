#include "export/HtmlReportGenerator.h"

#include "core/base/ConfigStore.h"
#include "core/base/OutputFile.h"
#include "core/experiment/Experiment.h"
#include "core/helpers/XmlText.h"
#include "core/multimatch/SuperSpot.h"
#include "export/GeneratorPictureFolder.h"
#include "export/HtmlReportSettings.h"
#include "export/ReportNames.h"
#include "export/ReportSelection.h"
#include "export/ReportXmlFiles.h"
#include "export/SpotsXml.h"
#include "gui/widgets/TextResource.h"
#include "model/results/AnalysisSetList.h"
#include "model/results/SuperSpotGridTable.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct ResourceFile {
    const char* fileName;
    const char* resource;
};

// The stylesheets in the generator folder; the logo goes to its "img".
constexpr std::array<ResourceFile, 6> kStylesheets{{{"details.xsl", "R_XSL_DETAILS"},
                                                    {"analysissets.xsl", "R_XSL_ANALYSISSETS"},
                                                    {"settings.xsl", "R_XSL_SETTINGS"},
                                                    {"statistics.xsl", "R_XSL_STATISTICS"},
                                                    {"toc.xsl", "R_XSL_TOC"},
                                                    {"common.xsl", "R_XSL_COMMON"}}};
constexpr ResourceFile kLogo{"logo.png", "R_REPORT_LOGO"};

struct StageFiles {
    const char* output;
    const char* source;
    const char* stylesheet;
    const char* script;
};

// Stages 2 to 5; stage 1 makes one page per run.
constexpr std::array<StageFiles, 4> kStages{{{"toc.htm", "spots.xml", "toc.xsl", "build_toc.sh"},
                                             {"statistics.htm", "spots.xml", "statistics.xsl", "build_statistics.sh"},
                                             {"analysissets.htm", "analysissets.xml", "analysissets.xsl",
                                              "build_analysis.sh"},
                                             {"settings.htm", "settings.xml", "settings.xsl", "build_settings.sh"}}};

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The names in the folder, lower case (names are compared without regard
// to case, as the generator's files always were).
std::set<std::string> ListNames(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.insert(Lower(it->path().filename().string()));
    return names;
}

// Writes the resource as a new file, whole or not at all (OutputFile); the
// caller writes only names that are missing. False with the reason in
// `error`, also when the resource is missing.
bool WriteResourceToFile(const char* resource, const fs::path& file, std::string& error)
{
    const std::optional<std::string> bytes = LoadTextResource(resource);
    if (!bytes) {
        error = "no resource " + std::string(resource) + " for '" + file.string() + "'";
        return false;
    }
    return WriteWholeFile(file.string(), *bytes, error);
}

bool IsWritableFolder(const fs::path& folder)
{
    std::error_code error;
    return fs::is_directory(folder, error) && access(folder.c_str(), W_OK | X_OK) == 0;
}

// A shell script, executable as a file of its own folder would be made
// (the bits the umask leaves).
bool WriteScript(const fs::path& file, const std::vector<std::string>& lines, std::string& error)
{
    OutputFile out(file.string());
    out.Stream() << "#!/bin/sh\n";
    for (const std::string& line : lines)
        out.Stream() << line << '\n';
    // The temporary file is ours (made exclusively): no link is followed.
    if (out.IsOpen()) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::chmod(out.TemporaryPath().c_str(), 0777 & ~mask) != 0) {
            error = "cannot make '" + file.string() + "' executable: " + std::strerror(errno);
            return false;
        }
    }
    return out.Commit(error);
}

bool WriteXmlLines(const fs::path& file, const std::vector<std::string>& lines, std::string& error)
{
    OutputFile out(file.string());
    for (const std::string& line : lines)
        out.Stream() << line << "\r\n";
    return out.Commit(error);
}

std::string PageName(int page) { return "details_" + std::to_string(page) + ".htm"; }

}  // namespace

HtmlReportGenerator::HtmlReportGenerator(AnalysisSetList& list, fs::path reportFolder)
    : list_(list), reportFolder_(std::move(reportFolder))
{
}

HtmlReportGenerator::~HtmlReportGenerator() = default;

bool HtmlReportGenerator::MakeWritableFolders(const fs::path& generatorFolder)
{
    std::error_code error;
    fs::create_directories(generatorFolder, error);
    // The picture folder is made when nothing stands under its name (mkdir
    // follows no link). Anything else standing there (a link, a named pipe,
    // a plain file) passes here: the report then says that its pictures are
    // missing and why (GeneratorPictureFolder), where a refusal here would
    // end the command without a word.
    const fs::path pictures = generatorFolder / "img";
    ::mkdir(pictures.c_str(), 0777);
    const fs::file_status standing = fs::symlink_status(pictures, error);
    const bool noFolder = fs::exists(standing) && !fs::is_directory(standing);
    return IsWritableFolder(generatorFolder) && (noFolder || IsWritableFolder(pictures));
}

bool HtmlReportGenerator::InstallGenerator(const FolderChooser& chooseFolder)
{
    ConfigStore& store = GetConfigStore();
    std::string base = store.ReadString(kTransformPathKey, "");
    if (base.empty())
        base = DefaultGeneratorBase();
    generatorFolder_ = fs::path(base) / "xmltransform";
    std::error_code error;
    fs::create_directories(generatorFolder_, error);
    if (!IsWritableFolder(generatorFolder_)) {
        for (;;) {
            const std::optional<fs::path> chosen = chooseFolder ? chooseFolder() : std::nullopt;
            if (!chosen)
                return false;
            if (MakeWritableFolders(*chosen / "xmltransform")) {
                generatorFolder_ = *chosen / "xmltransform";
                store.WriteString(kTransformPathKey, chosen->string());
                break;
            }
        }
    }
    if (!MakeWritableFolders(generatorFolder_))
        return false;
    pictures_ = std::make_unique<GeneratorPictureFolder>(generatorFolder_ / "img");
    if (!pictures_->IsUsable())
        Keep(false, pictures_->Problem());
    CopyRegisteredImages();
    WriteMissingResources();
    for (const char* sub : {"xml", "img", "make"})
        fs::create_directories(reportFolder_ / sub, error);
    // The transformer's error output of this run, a new empty file (a link
    // planted under the name is replaced; the children append without
    // following one).
    std::string reason;
    Keep(WriteWholeFile(TransformLog().string(), "", reason), reason);
    return true;
}

bool HtmlReportGenerator::Keep(bool written, const std::string& error)
{
    if (!written)
        failedFiles_.push_back(error);
    return written;
}

fs::path HtmlReportGenerator::TransformLog() const
{
    return reportFolder_ / "make" / "transform.log";
}

void HtmlReportGenerator::CopyRegisteredImages()
{
    if (!pictures_ || !pictures_->IsUsable())
        return;
    const ConfigStore& store = GetConfigStore();
    for (const std::string& name : store.ListGroupEntries("Images")) {
        const std::string source = store.ReadString("Images/" + name, "");
        // A registered name is a plain file name: nothing lands outside the
        // image folder.
        if (source.empty() || !IsPlainFileName(name) || pictures_->Has(name))
            continue;
        std::string reason;
        // A registered image that is not a regular file is not copied.
        Keep(pictures_->CopyFileIn(source, name, reason), reason);
    }
}

void HtmlReportGenerator::WriteMissingResources()
{
    const std::set<std::string> present = ListNames(generatorFolder_);
    std::string error;
    for (const ResourceFile& file : kStylesheets) {
        if (present.count(file.fileName) == 0)
            Keep(WriteResourceToFile(file.resource, generatorFolder_ / file.fileName, error), error);
    }
    if (!pictures_ || !pictures_->IsUsable() || pictures_->LowerCaseNames().count(kLogo.fileName) != 0)
        return;
    const std::optional<std::string> logo = LoadTextResource(kLogo.resource);
    if (!logo)
        Keep(false, "no resource " + std::string(kLogo.resource) + " for '" +
                        (pictures_->Path() / kLogo.fileName).string() + "'");
    else
        Keep(pictures_->WriteFile(kLogo.fileName, *logo, error), error);
}

bool HtmlReportGenerator::WriteSettingsXml()
{
    Experiment* experiment = list_.Comparison().GetExperiment();
    if (experiment == nullptr)
        return true;  // no experiment, no settings to write
    std::string error;
    return Keep(WriteSettingsXmlFile(reportFolder_ / "xml" / "settings.xml", experiment->Settings(), error), error);
}

bool HtmlReportGenerator::CopyGeneratorImages()
{
    std::error_code error;
    fs::create_directories(reportFolder_ / "img", error);
    // Regular files of a picture folder of its own only: a link planted in
    // the shared generator folder, or standing in place of the folder,
    // would copy whatever it names into the report. A picture folder that
    // is not used was reported when the generator was installed.
    if (!pictures_)
        return true;
    std::vector<std::string> failures;
    const bool copied = pictures_->CopyRegularFilesTo(reportFolder_ / "img", failures);
    failedFiles_.insert(failedFiles_.end(), failures.begin(), failures.end());
    return copied;
}

bool HtmlReportGenerator::WriteSpotsXml(const std::vector<float>& groupScales, const std::tm& now)
{
    const ReportAuthor author = ReadReportAuthor(GetConfigStore());
    std::string error;
    bool written = Keep(WriteAuthorPageFile(reportFolder_ / "author.htm", author, error), error);
    written = CopyGeneratorImages() && written;
    written = Keep(WriteSpotsXmlFile(reportFolder_ / "xml" / "spots.xml", list_, author, now, groupScales, error),
                   error) &&
              written;
    // The logo's link, read by the pages beside spots.xml.
    const std::string link = GetConfigStore().ReadString(kLogoLinkKey, "");
    written = Keep(WriteXmlLines(reportFolder_ / "xml" / "logo.xml",
                                 {"<?xml version='1.0'?>", "<logo href='" + XmlEscape(link) + "'/>"}, error),
                   error) &&
              written;
    return written;
}

bool HtmlReportGenerator::WriteAnalysisSetsXml()
{
    Experiment* experiment = list_.Comparison().GetExperiment();
    std::string error;
    return Keep(WriteAnalysisSetsXmlFile(reportFolder_ / "xml" / "analysissets.xml",
                                         experiment != nullptr ? experiment->Name() : std::string(), list_, error),
                error);
}

TransformerRequest HtmlReportGenerator::Request(const std::string& output, const std::string& source,
                                                const std::string& stylesheet) const
{
    TransformerRequest request;
    request.arguments = {transformer_.string(), "-o", (reportFolder_ / output).string(),
                         (reportFolder_ / "xml" / source).string(), (generatorFolder_ / stylesheet).string()};
    request.workingFolder = generatorFolder_;
    request.errorLog = TransformLog();
    return request;
}

std::string HtmlReportGenerator::ScriptLine(const TransformerRequest& request)
{
    std::string line;
    for (const std::string& argument : request.arguments) {
        if (!line.empty())
            line += ' ';
        line += argument == "-o" ? argument : ShellQuote(argument);
    }
    return line;
}

bool HtmlReportGenerator::Run(const TransformerRequest& request, const std::string& output,
                              const CancelTest& cancelled)
{
    // The transformer writes the page under a temporary name of ours, made
    // exclusively beside it; the page appears under its name only when the
    // transformer made it and it reached the disk whole.
    OutputFile page((reportFolder_ / output).string());
    if (!page.IsOpen()) {
        Keep(false, page.Error());
        return true;
    }
    TransformerRequest toTemporary = request;
    toTemporary.arguments[2] = page.TemporaryPath();
    const TransformerOutcome outcome = RunTransformer(toTemporary, cancelled);
    if (outcome.cancelled)
        return false;
    if (!outcome.Succeeded()) {
        failedPages_.push_back(output);
        return true;
    }
    std::string error;
    Keep(page.Commit(error), error);
    return true;
}

bool HtmlReportGenerator::RunStage(int stage, const CancelTest& cancelled)
{
    if (stage == 1)
        return RunDetailPages(cancelled);
    if (stage < 2 || stage > 5)
        return true;
    const StageFiles& files = kStages[static_cast<std::size_t>(stage - 2)];
    const TransformerRequest request = Request(files.output, files.source, files.stylesheet);
    std::string error;
    Keep(WriteScript(reportFolder_ / "make" / files.script, {ScriptLine(request)}, error), error);
    return Run(request, files.output, cancelled);
}

void HtmlReportGenerator::RunStages(const CancelTest& cancelled)
{
    if (!RunStage(1, cancelled))
        return;
    RunStage(2, cancelled);
    if (RunStage(3, cancelled) && RunStage(4, cancelled))
        RunStage(5, cancelled);
}

bool HtmlReportGenerator::RunDetailPages(const CancelTest& cancelled)
{
    const fs::path make = reportFolder_ / "make";
    const fs::path xml = reportFolder_ / "xml";
    std::vector<std::string> all;
    for (const char* script :
         {"build_toc.sh", "build_statistics.sh", "build_analysis.sh", "build_settings.sh", "build_details.sh"})
        all.push_back("sh " + ShellQuote((make / script).string()));
    // The generator's pictures, regular files only (find does not follow
    // links and -type f passes over them); a link planted under a name in
    // the report's "img" is removed, not written through. -mindepth 1: a
    // plain file standing where the folder should be is not copied itself.
    all.push_back("find " + ShellQuote((generatorFolder_ / "img").string()) +
                  " -mindepth 1 -maxdepth 1 -type f -exec cp --remove-destination -- {} " +
                  ShellQuote((reportFolder_ / "img").string() + "/") + " ';'");
    std::string error;
    Keep(WriteScript(make / "makeall.sh", all, error), error);

    const long perPage = GetConfigStore().ReadLong(kSpotsPerPageKey, kDefaultSpotsPerPage);
    if (perPage <= 0)
        return true;
    const auto p = static_cast<std::size_t>(perPage);

    const SuperSpotGridTable& table = list_.Table();
    std::vector<std::string> selected;
    for (int row = 0; row < table.GetRowCount(); ++row) {
        if (IsSelectedSuperSpotRow(table, row))
            selected.push_back(SuperSpot::FormatId(table.GetRowSuperSpotPointer(row), nullptr));
    }
    std::vector<std::string> pageLines{"<?xml version='1.0'?>", "<spots>"};
    for (std::size_t i = 0; i < selected.size(); ++i)
        pageLines.push_back("<spot name='" + XmlEscape(selected[i]) + "' page='" + PageName(int(i / p) + 1) +
                            "' />");
    pageLines.push_back("</spots>");
    Keep(WriteXmlLines(xml / "spot2page.xml", pageLines, error), error);

    const int total = static_cast<int>((selected.size() + p - 1) / p);
    std::vector<std::string> details;
    for (int page = 1; page <= total; ++page) {
        const std::size_t first = static_cast<std::size_t>(page - 1) * p;
        const std::size_t last = std::min(selected.size(), first + p);
        const std::string n = std::to_string(page);
        const std::vector<std::string> thisPage{"<?xml version='1.0'?>", "<this>",
                                                "<pagetotal>" + std::to_string(total) + "</pagetotal>",
                                                "<pagepos>" + n + "</pagepos>", "</this>"};
        // The page's numbered copy is written, not copied: a copy would
        // follow a link planted under its name.
        Keep(WriteXmlLines(xml / "this.xml", thisPage, error), error);
        Keep(WriteXmlLines(xml / ("this_" + n + ".xml"), thisPage, error), error);
        std::vector<std::string> render{"<?xml version='1.0'?>", "<spots>"};
        for (std::size_t i = first; i < last; ++i)
            render.push_back("<spot name = '" + XmlEscape(selected[i]) + "'/>");
        if (page > 1)
            render.push_back("<previouspage href='" + PageName(page - 1) + "'/>");
        if (last < selected.size())
            render.push_back("<nextpage href='" + PageName(page + 1) + "'/>");
        render.push_back("</spots>");
        Keep(WriteXmlLines(xml / "spots2render.xml", render, error), error);
        Keep(WriteXmlLines(xml / ("spots2render_" + n + ".xml"), render, error), error);

        const TransformerRequest request = Request(PageName(page), "spots.xml", "details.xsl");
        for (const char* name : {"this", "spots2render"}) {
            details.push_back("rm -f " + ShellQuote((xml / (std::string(name) + ".xml")).string()));
        }
        for (const char* name : {"this", "spots2render"}) {
            details.push_back("cp -f " + ShellQuote((xml / (std::string(name) + "_" + n + ".xml")).string()) + " " +
                              ShellQuote((xml / (std::string(name) + ".xml")).string()));
        }
        details.push_back(ScriptLine(request));
        Keep(WriteScript(make / "build_details.sh", details, error), error);
        if (!Run(request, PageName(page), cancelled))
            return false;
    }
    return true;
}
