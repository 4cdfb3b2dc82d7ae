#include "export/HtmlReportGenerator.h"

#include "core/base/ConfigStore.h"
#include "core/experiment/Experiment.h"
#include "core/helpers/XmlText.h"
#include "core/multimatch/SuperSpot.h"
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
#include <fstream>
#include <set>

#include <fcntl.h>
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

// Writes the resource as a new file; an existing file stays as it is.
bool WriteResourceToFile(const char* resource, const fs::path& file)
{
    const std::optional<std::string> bytes = LoadTextResource(resource);
    if (!bytes)
        return false;
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return true;
    std::size_t written = 0;
    while (written < bytes->size()) {
        const ssize_t n = write(fd, bytes->data() + written, bytes->size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    close(fd);
    return true;
}

bool IsWritableFolder(const fs::path& folder)
{
    std::error_code error;
    return fs::is_directory(folder, error) && access(folder.c_str(), W_OK | X_OK) == 0;
}

void WriteScript(const fs::path& file, const std::vector<std::string>& lines)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "#!/bin/sh\n";
    for (const std::string& line : lines)
        out << line << '\n';
    out.close();
    std::error_code error;
    fs::permissions(file, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, error);
}

void WriteXmlLines(const fs::path& file, const std::vector<std::string>& lines)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines)
        out << line << "\r\n";
}

void CopyOver(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
}

std::string PageName(int page) { return "details_" + std::to_string(page) + ".htm"; }

}  // namespace

HtmlReportGenerator::HtmlReportGenerator(AnalysisSetList& list, fs::path reportFolder)
    : list_(list), reportFolder_(std::move(reportFolder))
{
}

bool HtmlReportGenerator::MakeWritableFolders(const fs::path& generatorFolder)
{
    std::error_code error;
    fs::create_directories(generatorFolder / "img", error);
    return IsWritableFolder(generatorFolder) && IsWritableFolder(generatorFolder / "img");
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
    CopyRegisteredImages();
    WriteMissingResources();
    for (const char* sub : {"xml", "img", "make"})
        fs::create_directories(reportFolder_ / sub, error);
    // The transformer's error output of this run.
    std::ofstream(reportFolder_ / "make" / "transform.log", std::ios::trunc);
    return true;
}

void HtmlReportGenerator::CopyRegisteredImages() const
{
    const ConfigStore& store = GetConfigStore();
    for (const std::string& name : store.ListGroupEntries("Images")) {
        const std::string source = store.ReadString("Images/" + name, "");
        // A registered name is a plain file name: nothing lands outside the
        // image folder.
        if (source.empty() || !IsPlainFileName(name))
            continue;
        std::error_code error;
        fs::copy_file(source, generatorFolder_ / "img" / name, fs::copy_options::skip_existing, error);
    }
}

void HtmlReportGenerator::WriteMissingResources() const
{
    const std::set<std::string> present = ListNames(generatorFolder_);
    for (const ResourceFile& file : kStylesheets) {
        if (present.count(file.fileName) == 0)
            WriteResourceToFile(file.resource, generatorFolder_ / file.fileName);
    }
    if (ListNames(generatorFolder_ / "img").count(kLogo.fileName) == 0)
        WriteResourceToFile(kLogo.resource, generatorFolder_ / "img" / kLogo.fileName);
}

void HtmlReportGenerator::WriteSettingsXml()
{
    Experiment* experiment = list_.Comparison().GetExperiment();
    if (experiment != nullptr)
        WriteSettingsXmlFile(reportFolder_ / "xml" / "settings.xml", experiment->Settings());
}

void HtmlReportGenerator::WriteSpotsXml(const std::vector<float>& groupScales, const std::tm& now)
{
    const ReportAuthor author = ReadReportAuthor(GetConfigStore());
    WriteAuthorPageFile(reportFolder_ / "author.htm", author);
    std::error_code error;
    fs::create_directories(reportFolder_ / "img", error);
    for (fs::directory_iterator it(generatorFolder_ / "img", error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error))
            CopyOver(it->path(), reportFolder_ / "img" / it->path().filename());
    }
    WriteSpotsXmlFile(reportFolder_ / "xml" / "spots.xml", list_, author, now, groupScales);
    // The logo's link, read by the pages beside spots.xml.
    const std::string link = GetConfigStore().ReadString(kLogoLinkKey, "");
    WriteXmlLines(reportFolder_ / "xml" / "logo.xml",
                  {"<?xml version='1.0'?>", "<logo href='" + XmlEscape(link) + "'/>"});
}

void HtmlReportGenerator::WriteAnalysisSetsXml()
{
    Experiment* experiment = list_.Comparison().GetExperiment();
    WriteAnalysisSetsXmlFile(reportFolder_ / "xml" / "analysissets.xml",
                             experiment != nullptr ? experiment->Name() : std::string(), list_);
}

TransformerRequest HtmlReportGenerator::Request(const std::string& output, const std::string& source,
                                                const std::string& stylesheet) const
{
    TransformerRequest request;
    request.arguments = {transformer_.string(), "-o", (reportFolder_ / output).string(),
                         (reportFolder_ / "xml" / source).string(), (generatorFolder_ / stylesheet).string()};
    request.workingFolder = generatorFolder_;
    request.errorLog = reportFolder_ / "make" / "transform.log";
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
    const TransformerOutcome outcome = RunTransformer(request, cancelled);
    if (outcome.cancelled)
        return false;
    if (!outcome.Succeeded())
        failedPages_.push_back(output);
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
    WriteScript(reportFolder_ / "make" / files.script, {ScriptLine(request)});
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
    all.push_back("cp -f " + ShellQuote((generatorFolder_ / "img").string()) + "/* " +
                  ShellQuote((reportFolder_ / "img").string() + "/"));
    WriteScript(make / "makeall.sh", all);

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
    WriteXmlLines(xml / "spot2page.xml", pageLines);

    const int total = static_cast<int>((selected.size() + p - 1) / p);
    std::vector<std::string> details;
    for (int page = 1; page <= total; ++page) {
        const std::size_t first = static_cast<std::size_t>(page - 1) * p;
        const std::size_t last = std::min(selected.size(), first + p);
        const std::string n = std::to_string(page);
        WriteXmlLines(xml / "this.xml", {"<?xml version='1.0'?>", "<this>",
                                         "<pagetotal>" + std::to_string(total) + "</pagetotal>",
                                         "<pagepos>" + n + "</pagepos>", "</this>"});
        CopyOver(xml / "this.xml", xml / ("this_" + n + ".xml"));
        std::vector<std::string> render{"<?xml version='1.0'?>", "<spots>"};
        for (std::size_t i = first; i < last; ++i)
            render.push_back("<spot name = '" + XmlEscape(selected[i]) + "'/>");
        if (page > 1)
            render.push_back("<previouspage href='" + PageName(page - 1) + "'/>");
        if (last < selected.size())
            render.push_back("<nextpage href='" + PageName(page + 1) + "'/>");
        render.push_back("</spots>");
        WriteXmlLines(xml / "spots2render.xml", render);
        CopyOver(xml / "spots2render.xml", xml / ("spots2render_" + n + ".xml"));

        const TransformerRequest request = Request(PageName(page), "spots.xml", "details.xsl");
        for (const char* name : {"this", "spots2render"}) {
            details.push_back("rm -f " + ShellQuote((xml / (std::string(name) + ".xml")).string()));
        }
        for (const char* name : {"this", "spots2render"}) {
            details.push_back("cp -f " + ShellQuote((xml / (std::string(name) + "_" + n + ".xml")).string()) + " " +
                              ShellQuote((xml / (std::string(name) + ".xml")).string()));
        }
        details.push_back(ScriptLine(request));
        WriteScript(make / "build_details.sh", details);
        if (!Run(request, PageName(page), cancelled))
            return false;
    }
    return true;
}
