// The generator over a report made in memory: its shared folder and
// stylesheets, the detail pages cut P to a page, the stages run by a
// transformer script and cancelled, and the real
// transformer on our own stylesheets.
#include "core/base/ConfigStore.h"
#include "core/base/MapConfigStore.h"
#include "export/HtmlReportGenerator.h"
#include "export/HtmlReportSettings.h"
#include "export/ReportNames.h"
#include "export/TransformerRun.h"
#include "tests/export/ReportFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the "\r\n" line ends that the page comparisons below spell out. A file that
// can't be opened gives an empty string and no error, so a test that looks for the absence of a
// text needs a second check that something was read.
std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// With WNOHANG, waitpid returns 0 while a child still runs and a pid when one has ended but was
// not yet waited for; it gives -1 with ECHILD when this process has no child at all. So both a
// running child and a zombie make this false. Grandchildren are not counted, and a zombie found
// here is reaped by the call itself.
bool NoChildLeft()
{
    errno = 0;
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// Parses the page with Python's html.parser; the exit code (0: it parsed).
int ParseHtml(const fs::path& file)
{
    // ISO-8859-1 gives each byte a character, so reading can't fail on the encoding. The path goes
    // through the shell between single quotes and must not hold one itself.
    const std::string command = "python3 -c \"import sys, html.parser as H; p = H.HTMLParser(); "
                                "p.feed(open(sys.argv[1], encoding='iso-8859-1').read()); p.close()\" '" +
                                file.string() + "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code. A shell ended by a signal has no exit
    // code and gives -1, which the callers' comparison with 0 rejects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class HtmlReportGeneratorTest : public ReportFixture {
protected:
    // The base class goes first, because dir_ is used right after it. The transform path is set
    // before a generator exists, so the installation lands in "base" under the test's own folder
    // and not in the default one. Nothing creates "base" here; installing does.
    void SetUp() override
    {
        ReportFixture::SetUp();
        MakeStandardExperiment();
        store_.WriteString(kTransformPathKey, (dir_.Path() / "base").string());
        report_ = dir_.Path() / "report";
        fs::create_directories(report_);
    }

    // Each call replaces generator_, so a reference from an earlier call dangles afterwards, while
    // the files on disk stay for the next generator to find. The empty function means there is
    // nobody to ask for another folder: the configured base must be usable.
    HtmlReportGenerator& Installed()
    {
        generator_ = std::make_unique<HtmlReportGenerator>(*list_, report_);
        EXPECT_TRUE(generator_->InstallGenerator({}));
        return *generator_;
    }

    // The data files of the report, as the command writes them.
    HtmlReportGenerator& Written()
    {
        // Installing comes first because it makes the report's "xml", "img" and "make" folders,
        // which the files written below need.
        HtmlReportGenerator& generator = Installed();
        EXPECT_TRUE(generator.WriteSettingsXml());
        EXPECT_TRUE(generator.WriteSpotsXml({0.5f, 0.25f}, ReportTime()));
        EXPECT_TRUE(generator.WriteAnalysisSetsXml());
        // The streamed text is evaluated only when the expectation fails, so front() is never
        // called on an empty list.
        EXPECT_TRUE(generator.FailedFiles().empty()) << generator.FailedFiles().front();
        return generator;
    }

    // The order of these members matters: scoped_ is built from store_ and must be destroyed
    // before it. The generator gets no store in its constructor, so the tests steer it by writing
    // keys here.
    MapConfigStore store_;
    ScopedConfigStore scoped_{store_};
    fs::path report_;
    std::unique_ptr<HtmlReportGenerator> generator_;
};

TEST_F(HtmlReportGeneratorTest, ADeletedStylesheetComesBackAndTheOtherFilesStayUntouched)
{
    Installed();
    const fs::path folder = dir_.Path() / "base" / "xmltransform";
    for (const char* name : {"details.xsl", "analysissets.xsl", "settings.xsl", "statistics.xsl", "toc.xsl",
                             "common.xsl", "img/logo.png"})
        EXPECT_TRUE(fs::is_regular_file(folder / name)) << name;
    // The marker text tells a file left alone from one written again, which an existence check
    // could not. The second Installed() then meets one changed file and one missing file in the
    // same folder.
    std::ofstream(folder / "toc.xsl", std::ios::trunc) << "mine";
    fs::remove(folder / "details.xsl");
    Installed();
    EXPECT_EQ(ReadFile(folder / "toc.xsl"), "mine") << "an existing file is never overwritten";
    // Looking for the root element shows that the file came back with its content and not merely
    // as an empty file.
    EXPECT_NE(ReadFile(folder / "details.xsl").find("xsl:stylesheet"), std::string::npos);
    for (const char* sub : {"xml", "img", "make"})
        EXPECT_TRUE(fs::is_directory(report_ / sub)) << sub;
}

TEST_F(HtmlReportGeneratorTest, RegisteredImagesAreCopiedOnlyUnderPlainNamesAndNeverReplaced)
{
    const fs::path source = dir_.WriteFile("stamp.png", "png");
    store_.WriteString("Images/stamp.png", source.string());
    // The part of the key after "Images/" becomes the file name in the picture folder, and ".."
    // would name the folder above it. Installed() expects success, so such an entry must not make
    // the installation fail.
    store_.WriteString("Images/..", source.string());
    Installed();
    const fs::path images = dir_.Path() / "base" / "xmltransform" / "img";
    EXPECT_EQ(ReadFile(images / "stamp.png"), "png");
    // The copy is changed and the source is not, so a second copying would bring "png" back.
    std::ofstream(images / "stamp.png", std::ios::trunc) << "kept";
    Installed();
    EXPECT_EQ(ReadFile(images / "stamp.png"), "kept");
}

TEST_F(HtmlReportGeneratorTest, AnUnwritableBaseAsksForAFolderAndCancelEndsTheInstallation)
{
    // A file where the base folder should be: nothing can be made there.
    const fs::path file = dir_.WriteFile("blocked", "x");
    store_.WriteString(kTransformPathKey, file.string());
    // Installed() can't be used here, since it passes no function to ask with and expects success.
    HtmlReportGenerator generator(*list_, report_);
    int asked = 0;
    // The configured base is a file, so the function is asked. Its first answer is that same file,
    // which is unusable, so it is asked again; the second answer, nullopt, means cancel and makes
    // the call return false. That gives asked == 2.
    EXPECT_FALSE(generator.InstallGenerator([&]() -> std::optional<fs::path> {
        ++asked;
        return asked == 1 ? std::optional<fs::path>(file) : std::nullopt;
    }));
    EXPECT_EQ(asked, 2) << "an unusable choice asks again";
    const fs::path chosen = dir_.Path() / "chosen";
    fs::create_directories(chosen);
    // The same generator can be installed after a cancelled attempt. The key still names the
    // blocked file, so the function is asked again, and the accepted folder is then stored under
    // the key for later runs.
    EXPECT_TRUE(generator.InstallGenerator([&] { return std::optional<fs::path>(chosen); }));
    EXPECT_TRUE(fs::is_regular_file(chosen / "xmltransform" / "toc.xsl"));
    EXPECT_EQ(store_.ReadString(kTransformPathKey, ""), chosen.string());
}

TEST_F(HtmlReportGeneratorTest, SpotsPerPageZeroWritesTheMainScriptButNoDetailPage)
{
    store_.WriteLong(kSpotsPerPageKey, 0);
    HtmlReportGenerator& generator = Written();
    // This script would write a page whenever it was run, so the missing details_1.htm below shows
    // that no detail page was transformed.
    generator.SetTransformer(WriteTransformerScript(dir_.Path(), "echo page > \"$OUT\""));
    EXPECT_TRUE(generator.RunStage(1, [] { return false; }));
    EXPECT_TRUE(fs::is_regular_file(report_ / "make" / "makeall.sh"));
    EXPECT_FALSE(fs::exists(report_ / "details_1.htm"));
    EXPECT_FALSE(fs::exists(report_ / "xml" / "spot2page.xml"));
}

TEST_F(HtmlReportGeneratorTest, OnePerPageCutsTheSelectedSuperSpotsIntoLinkedPages)
{
    store_.WriteLong(kSpotsPerPageKey, 1);
    HtmlReportGenerator& generator = Written();
    generator.SetTransformer(WriteTransformerScript(dir_.Path(), "cp \"${SRC%/*}/spots2render.xml\" \"$OUT\""));
    EXPECT_TRUE(generator.RunStage(1, [] { return false; }));
    // Spots 5 and 9 are selected; at one per page this makes two pages, numbered from 1 in that
    // order. The map tells on which page a spot's details are found.
    EXPECT_EQ(ReadFile(report_ / "xml" / "spot2page.xml"),
              "<?xml version='1.0'?>\r\n<spots>\r\n<spot name='5' page='details_1.htm' />\r\n"
              "<spot name='9' page='details_2.htm' />\r\n</spots>\r\n");
    // The first page has a link forward and none back; the last page below has the reverse.
    EXPECT_EQ(ReadFile(report_ / "details_1.htm"),
              "<?xml version='1.0'?>\r\n<spots>\r\n<spot name = '5'/>\r\n<nextpage href='details_2.htm'/>\r\n"
              "</spots>\r\n");
    EXPECT_EQ(ReadFile(report_ / "details_2.htm"),
              "<?xml version='1.0'?>\r\n<spots>\r\n<spot name = '9'/>\r\n<previouspage href='details_1.htm'/>\r\n"
              "</spots>\r\n");
    for (const char* copy : {"this_1.xml", "this_2.xml"})
        EXPECT_NE(ReadFile(report_ / "xml" / copy).find("<pagetotal>2</pagetotal>"), std::string::npos) << copy;
    // The script made for repeating the run by hand must bring in the data of each page before
    // transforming it, so the copy for page 2 has to be named in it.
    const std::string script = ReadFile(report_ / "make" / "build_details.sh");
    EXPECT_NE(script.find("cp -f '" + (report_ / "xml" / "this_2.xml").string() + "'"), std::string::npos);
    EXPECT_TRUE(generator.FailedPages().empty());
}

TEST_F(HtmlReportGeneratorTest, CancelInStageThreeSkipsFourAndFiveAndLeavesNoChild)
{
    HtmlReportGenerator& generator = Written();
    // Only the statistics stage hangs; the other stylesheets get a page at once. exec puts sleep
    // in the shell's own process, so the signal sent to the child reaches the sleep itself and no
    // grandchild is left behind.
    generator.SetTransformer(WriteTransformerScript(
        dir_.Path(), "case \"$XSL\" in *statistics.xsl) exec sleep 60;; esac\necho page > \"$OUT\""));
    int polls = 0;
    const auto start = std::chrono::steady_clock::now();
    // The && leaves polls at 0 until stage 2 has written toc.htm. From then on the sixth poll
    // cancels, which falls into stage 3 while its child sleeps. Cancelling earlier would leave
    // toc.htm unwritten and fail the checks below.
    generator.RunStages([&] { return fs::exists(report_ / "toc.htm") && ++polls > 5; });
    // The limit is far below the 60 seconds of the sleep, so waiting for the child to end by
    // itself would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "SIGTERM ends the child";
    EXPECT_TRUE(fs::exists(report_ / "details_1.htm"));
    EXPECT_TRUE(fs::exists(report_ / "toc.htm"));
    EXPECT_FALSE(fs::exists(report_ / "statistics.htm"));
    EXPECT_FALSE(fs::exists(report_ / "analysissets.htm"));
    EXPECT_FALSE(fs::exists(report_ / "settings.htm"));
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(HtmlReportGeneratorTest, AChildThatIgnoresSigtermIsKilledAfterTheGracePeriod)
{
    TransformerRequest request;
    // An ignored signal stays ignored in the programs a shell starts, so neither the shell nor its
    // sleep ends on SIGTERM. Only the SIGKILL after the grace period can end the child.
    request.arguments = {"/bin/sh", "-c", "trap '' TERM; sleep 60"};
    const auto start = std::chrono::steady_clock::now();
    int polls = 0;
    // Cancelling at the eleventh poll leaves the shell time to set its trap; a SIGTERM before that
    // would end it the ordinary way and the kill would go untested. The last argument is the grace
    // period.
    const TransformerOutcome outcome = RunTransformer(request, [&] { return ++polls > 10; }, 300);
    EXPECT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(NoChildLeft());
}

// The database password may come from TESSARUNE_DB_PASSWORD; the
// transformer used to inherit it with the rest of the environment.
TEST_F(HtmlReportGeneratorTest, TheTransformerGetsTheEnvironmentWithoutTheDatabasePassword)
{
    const fs::path seen = dir_.Path() / "environment.txt";
    ::setenv("TESSARUNE_DB_PASSWORD", "s3cret", 1);
    ::setenv("TQ_CHILD_MARK", "kept", 1);
    // The variables are set in the test process itself, because the child's environment is derived
    // from it. They are removed right after the run, before the checks, so a failure does not
    // leave them to later tests.
    TransformerRequest request;
    request.arguments = {"/bin/sh", "-c", "env > '" + seen.string() + "'"};
    const TransformerOutcome outcome = RunTransformer(request, [] { return false; });
    ::unsetenv("TESSARUNE_DB_PASSWORD");
    ::unsetenv("TQ_CHILD_MARK");
    EXPECT_TRUE(outcome.Succeeded());
    const std::string environment = ReadFile(seen);
    // This check also proves that the child's output was written and read. Without it the two
    // checks below would pass on an empty string.
    EXPECT_NE(environment.find("TQ_CHILD_MARK=kept\n"), std::string::npos) << "the rest of the environment";
    EXPECT_EQ(environment.find("TESSARUNE_DB_PASSWORD"), std::string::npos);
    // The value is looked for apart from the name, so passing it on under another name would be
    // noticed too.
    EXPECT_EQ(environment.find("s3cret"), std::string::npos);
}

TEST_F(HtmlReportGeneratorTest, FailingOrMissingTransformersAreNamedAndTheRunGoesOn)
{
    HtmlReportGenerator& generator = Written();
    // The text goes to standard error, which must end up in make/transform.log, and the exit code
    // alone marks the page as failed.
    generator.SetTransformer(WriteTransformerScript(dir_.Path(), "echo broken >&2\nexit 254"));
    generator.RunStages([] { return false; });
    // The pages are listed in the order of the stages. Both selected spots fit on one page at the
    // default number per page, so there is a single detail page.
    EXPECT_EQ(generator.FailedPages(), (std::vector<std::string>{"details_1.htm", "toc.htm", "statistics.htm",
                                                                 "analysissets.htm", "settings.htm"}));
    EXPECT_NE(ReadFile(report_ / "make" / "transform.log").find("broken"), std::string::npos);

    HtmlReportGenerator missing(*list_, report_);
    ASSERT_TRUE(missing.InstallGenerator({}));
    missing.SetTransformer(dir_.Path() / "no-such-program");
    // The stage returns true although its page failed, so the result can't be used to tell whether
    // the page was made; FailedPages() tells that. A fresh generator is used so that the five
    // names above are not in its list.
    EXPECT_TRUE(missing.RunStage(2, [] { return false; }));
    EXPECT_EQ(missing.FailedPages(), std::vector<std::string>{"toc.htm"});
}

// The files of a report were written in place: a link planted under one of
// their names (a shared report folder, a report made again) had its target
// overwritten, and a script's target made executable.
TEST_F(HtmlReportGeneratorTest, NoFileOfTheReportIsWrittenThroughALinkPlantedUnderItsName)
{
    // These names fit a report with one detail page, hence the single "_1" files. A file that the
    // report gains later is covered by this test only when its name is added here.
    const std::vector<std::string> names = {
        "toc.htm", "statistics.htm", "analysissets.htm", "settings.htm", "details_1.htm", "author.htm",
        "xml/settings.xml", "xml/spots.xml", "xml/analysissets.xml", "xml/logo.xml", "xml/spot2page.xml",
        "xml/this.xml", "xml/this_1.xml", "xml/spots2render.xml", "xml/spots2render_1.xml", "make/makeall.sh",
        "make/build_details.sh", "make/build_toc.sh", "make/build_statistics.sh", "make/build_analysis.sh",
        "make/build_settings.sh", "make/transform.log", "img/logo.png"};
    const fs::path victims = dir_.Path() / "victims";
    fs::create_directories(victims);
    // The folders are made before the installation, because the links must already stand in them
    // when the generator writes its first file.
    for (const char* sub : {"xml", "img", "make"})
        fs::create_directories(report_ / sub);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const fs::path victim = victims / std::to_string(i);
        std::ofstream(victim) << "victim";
        // The mode is set outright and has no execute bit, so a chmod that followed a link would
        // show in the check of owner_exec below. The victim is named by its index because the
        // report's names contain slashes: victims/0 stands behind toc.htm.
        fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                    fs::perms::others_read);
        fs::create_symlink(victim, report_ / names[i]);
    }
    HtmlReportGenerator& generator = Written();
    generator.SetTransformer(WriteTransformerScript(dir_.Path(), "echo page > \"$OUT\""));
    generator.RunStages([] { return false; });
    EXPECT_TRUE(generator.FailedPages().empty());
    EXPECT_TRUE(generator.FailedFiles().empty()) << generator.FailedFiles().front();
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const fs::path victim = victims / std::to_string(i);
        EXPECT_EQ(ReadFile(victim), "victim");
        EXPECT_EQ(fs::status(victim).permissions() & fs::perms::owner_exec, fs::perms::none)
            << "a script's target was made executable";
        // symlink_status looks at the name itself. fs::status would follow a remaining link to its
        // victim and report a regular file as well.
        EXPECT_EQ(fs::symlink_status(report_ / names[i]).type(), fs::file_type::regular)
            << "the link is replaced by the report's own file";
    }
    EXPECT_EQ(ReadFile(report_ / "toc.htm"), "page\n");
    // The script must still be executable, so the bit has to be set on the report's own file and
    // not merely left out.
    EXPECT_NE(fs::status(report_ / "make" / "makeall.sh").permissions() & fs::perms::owner_exec, fs::perms::none);
}

// The generator folder may be shared (the settings allow any folder): its
// picture folder was copied into every report following links, so a link
// planted there brought any file the reporting user can read into the
// report; the script that repeats the copy by hand did the same.
TEST_F(HtmlReportGeneratorTest, OnlyRegularFilesOfThePictureFolderAreCopiedByTheRunAndByItsScript)
{
    // With no detail pages, stage 1 still writes makeall.sh, the script whose copying line is
    // taken below.
    store_.WriteLong(kSpotsPerPageKey, 0);
    HtmlReportGenerator& generator = Installed();
    const fs::path pictures = generator.GeneratorFolder() / "img";
    std::ofstream(pictures / "stamp.png") << "stamp";
    const fs::path secret = dir_.WriteFile("secret.txt", "secret");
    // The links are called .png like real pictures, so what keeps them out has to be their file
    // type and not their ending.
    fs::create_symlink(secret, pictures / "secret.png");
    fs::create_directories(dir_.Path() / "elsewhere");
    fs::create_symlink(dir_.Path() / "elsewhere", pictures / "folder.png");
    fs::create_directories(pictures / "sub");
    const fs::path victim = dir_.WriteFile("victim.txt", "victim");

    // Both ways of copying the pictures go through the same checks. The order of the rows matters:
    // the spot data is written in the first row, and the stage in the second row runs on that
    // report.
    struct Row {
        const char* name;
        std::function<void()> copy;
    };
    const Row rows[] = {
        {"the report's run", [&] { EXPECT_TRUE(generator.WriteSpotsXml({0.5f, 0.25f}, ReportTime())); }},
        {"the script that repeats it",
         [&] {
             generator.SetTransformer(WriteTransformerScript(dir_.Path(), "echo page > \"$OUT\""));
             ASSERT_TRUE(generator.RunStage(1, [] { return false; }));
             std::ifstream script(report_ / "make" / "makeall.sh");
             std::string line, copy;
             while (std::getline(script, line)) {
                 // rfind with position 0 tests for a prefix. Only the line that copies the
                 // pictures is run, so the result can't come from another part of the script.
                 if (line.rfind("find ", 0) == 0)
                     copy = line;
             }
             ASSERT_FALSE(copy.empty()) << ReadFile(report_ / "make" / "makeall.sh");
             // ShellQuote turns the line into one argument, so the outer shell of std::system
             // hands it unchanged to the inner one, which expands it as the script would.
             const int status = std::system(("/bin/sh -c " + ShellQuote(copy)).c_str());
             EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << copy;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from an empty picture folder with the link planted anew; otherwise the
        // files of the first row would satisfy the checks of the second.
        fs::remove_all(report_ / "img");
        fs::create_directories(report_ / "img");
        fs::create_symlink(victim, report_ / "img" / "stamp.png");
        row.copy();
        EXPECT_EQ(ReadFile(report_ / "img" / "stamp.png"), "stamp");
        EXPECT_EQ(fs::symlink_status(report_ / "img" / "stamp.png").type(), fs::file_type::regular);
        EXPECT_EQ(ReadFile(victim), "victim") << "the planted link's target is not written";
        EXPECT_TRUE(fs::is_regular_file(report_ / "img" / "logo.png"));
        // fs::exists on the path alone would follow a link and miss one whose target is gone. The
        // symlink status answers whether the name exists at all.
        EXPECT_FALSE(fs::exists(fs::symlink_status(report_ / "img" / "secret.png"))) << "a link is not copied";
        EXPECT_FALSE(fs::exists(fs::symlink_status(report_ / "img" / "folder.png")));
        EXPECT_FALSE(fs::exists(report_ / "img" / "sub"));
    }
    EXPECT_TRUE(generator.FailedFiles().empty()) << generator.FailedFiles().front();
}

// The generator folder may be any folder, a shared one too: when its "img"
// was itself a symbolic link to another folder, every file of that folder
// went into the report and the logo and the registered images were written
// into it. A picture folder that is no folder of its own is not used at
// all: the report says so, nothing of the linked folder reaches it (by the
// run or by its script), and nothing is written into that folder. A named
// pipe or a plain file standing there is told the same way.
TEST_F(HtmlReportGeneratorTest, APictureFolderThatIsNoFolderOfItsOwnIsNotUsedAndTheReportSaysSo)
{
    store_.WriteLong(kSpotsPerPageKey, 0);
    // A registered image gives the installation something to write into the picture folder, so
    // following the link would leave stamp.png in the linked folder.
    store_.WriteString("Images/stamp.png", dir_.WriteFile("stamp.png", "stamp").string());
    const fs::path generator = dir_.Path() / "base" / "xmltransform";
    // The generator folder is made by hand, because the thing called "img" has to stand in it
    // before the first installation.
    fs::create_directories(generator);
    struct Row {
        const char* name;
        std::function<void(const fs::path& pictures)> plant;
        const char* what;  // what the report says of it
        fs::file_type type;  // what stays under the name
    };
    const Row rows[] = {
        {"a link to a folder of other files",
         [this](const fs::path& pictures) {
             dir_.WriteFile("shared/secret.png", "secret");
             fs::create_symlink(dir_.Path() / "shared", pictures);
         },
         "is a symbolic link, not a folder of its own", fs::file_type::symlink},
        {"a link to no folder yet",
         [this](const fs::path& pictures) { fs::create_symlink(dir_.Path() / "missing", pictures); },
         "is a symbolic link, not a folder of its own", fs::file_type::symlink},
        // These ended the command without a word: the folders were "not
        // writable", and nothing said why.
        {"a named pipe", [](const fs::path& pictures) { ASSERT_EQ(::mkfifo(pictures.c_str(), 0600), 0); },
         "is a named pipe, not a folder", fs::file_type::fifo},
        {"a plain file",
         [](const fs::path& pictures) { std::ofstream(pictures, std::ios::binary) << "not a folder"; },
         "is a file, not a folder", fs::file_type::regular},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path pictures = generator / "img";
        // remove_all on a link removes the link and not what it points to, so "shared" needs a
        // removal of its own. The report is made anew as well, so neither pictures nor messages of
        // the previous row remain.
        fs::remove_all(pictures);
        fs::remove_all(dir_.Path() / "shared");
        fs::remove_all(report_);
        fs::create_directories(report_);
        row.plant(pictures);

        generator_ = std::make_unique<HtmlReportGenerator>(*list_, report_);
        ASSERT_TRUE(generator_->InstallGenerator({})) << "the stylesheets and the pages do not need the pictures";
        EXPECT_TRUE(generator_->WriteSpotsXml({0.5f, 0.25f}, ReportTime()));
        generator_->SetTransformer(WriteTransformerScript(dir_.Path(), "echo page > \"$OUT\""));
        ASSERT_TRUE(generator_->RunStage(1, [] { return false; }));
        std::ifstream script(report_ / "make" / "makeall.sh");
        for (std::string line; std::getline(script, line);) {
            if (line.rfind("find ", 0) == 0) {
                // The script may have no such line here. When it has one, the line must end with 0
                // although there is no folder to copy from.
                EXPECT_EQ(std::system(("/bin/sh -c " + ShellQuote(line) + " 2>/dev/null").c_str()), 0) << line;
            }
        }

        // The whole list is compared: installing, writing the spots and running the stage may each
        // come upon the folder, but the report names it once and nothing else.
        EXPECT_EQ(generator_->FailedFiles(),
                  std::vector<std::string>{"the pictures of the report generator: its folder '" + pictures.string() +
                                           "' " + row.what + "; nothing was copied from it or into it"});
        EXPECT_TRUE(fs::is_empty(report_ / "img")) << "nothing of the linked folder reached the report";
        EXPECT_EQ(fs::symlink_status(pictures).type(), row.type) << "what stands there stays as it was";
        // Only the first row makes "shared". Its single file must still be the only one, so
        // neither the logo nor stamp.png was written through the link.
        if (fs::exists(dir_.Path() / "shared")) {
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(dir_.Path() / "shared"))
                names.push_back(entry.path().filename().string());
            EXPECT_EQ(names, std::vector<std::string>{"secret.png"}) << "nothing was written into the linked folder";
        }
        EXPECT_FALSE(fs::exists(dir_.Path() / "missing")) << "no folder was made where the link points";
        EXPECT_TRUE(fs::is_regular_file(generator / "toc.xsl"));
    }
    // A folder of its own in the link's place is used again.
    fs::remove(generator / "img");
    HtmlReportGenerator& generator2 = Written();
    EXPECT_TRUE(fs::is_regular_file(generator2.GeneratorFolder() / "img" / "logo.png"));
    EXPECT_EQ(ReadFile(report_ / "img" / "stamp.png"), "stamp");
}

// Our stylesheets through Debian's Xalan on the report made in memory.
TEST_F(HtmlReportGeneratorTest, TheRealTransformerMakesEveryPageFromOurStylesheets)
{
    if (!fs::exists(HtmlReportGenerator::kDefaultTransformer))
        GTEST_SKIP() << "no " << HtmlReportGenerator::kDefaultTransformer;
    store_.WriteLong(kSpotsPerPageKey, 1);
    // No transformer is set, so the default program is used, on the stylesheets just installed in
    // the test's folder.
    HtmlReportGenerator& generator = Written();
    generator.RunStages([] { return false; });
    EXPECT_TRUE(generator.FailedPages().empty()) << ReadFile(report_ / "make" / "transform.log");
    for (const char* page :
         {"toc.htm", "statistics.htm", "analysissets.htm", "settings.htm", "details_1.htm", "details_2.htm"}) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(fs::is_regular_file(report_ / page));
        EXPECT_EQ(ParseHtml(report_ / page), 0);
    }
    const std::string toc = ReadFile(report_ / "toc.htm");
    // The "&" and "<" of the name must reach the page escaped, or the browser would read them as
    // markup.
    EXPECT_NE(toc.find("A&amp;B &lt;"), std::string::npos) << "the group's name as written";
    // At one spot per page, spot 5 is on page 1 and spot 9 on page 2. The link needs both the page
    // and the anchor to be right.
    EXPECT_NE(toc.find("details_1.htm#spot_5"), std::string::npos);
    EXPECT_NE(ReadFile(report_ / "details_2.htm").find("spot_9"), std::string::npos);

    // A broken stylesheet: the page is named, nothing hangs.
    std::ofstream(generator.GeneratorFolder() / "statistics.xsl", std::ios::trunc) << "<xsl:stylesheet";
    // The file now ends inside its first tag and is no well-formed XML. The list of failed pages
    // was empty before, so it names this page alone.
    generator.RunStage(3, [] { return false; });
    EXPECT_EQ(generator.FailedPages(), std::vector<std::string>{"statistics.htm"});
}

}  // namespace
