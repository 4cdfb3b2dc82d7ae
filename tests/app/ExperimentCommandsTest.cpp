// The main frame's experiment commands apart from their windows: which
// windows a chooser answer opens, the names of imports and exports, the
// import of several files, and the default colour scheme.
#include "app/ExperimentCommands.h"
#include "core/base/MapConfigStore.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

// Fake window factory. A request is written to calls before its result is returned, so refused
// windows appear in the list too. The single refusedId is compared with an experiment id when
// opening and with a folder id when creating.
class RecordingWindows : public ExperimentWindowFactory {
public:
    bool OpenExperimentWindow(int experimentId) override
    {
        calls.push_back("open " + std::to_string(experimentId));
        return experimentId != refusedId;
    }
    bool CreateExperimentWindow(const std::string& name, int folderId, bool builtFromOthers, bool mfa) override
    {
        calls.push_back("create " + name + " in " + std::to_string(folderId) + (builtFromOthers ? " x-exp" : "") +
                        (mfa ? " mfa" : ""));
        return folderId != refusedId;
    }
    std::vector<std::string> calls;
    // -1 matches no experiment or folder id used in the rows. 0 would not do as the neutral value,
    // because one row creates in folder 0.
    int refusedId = -1;
};

TEST(ExperimentCommands, TheChoosersAnswerOpensOrCreatesItsWindowsInOrder)
{
    using Strings = std::vector<std::string>;
    // The braces of a choice hold, in order, the chooser's answer, a list of ids, a name and the
    // kind of experiment. Answer 0 opens the ids as experiments, 1 creates the name in the ids
    // taken as folders, and -1 is a cancel that ignores the rest. Kind 1 sets the mfa flag, kind 2
    // the built-from-others flag and kind 0 neither.
    struct Row {
        const char* name;
        ExperimentChoice choice;
        int refusedId;
        Strings calls;
        bool opened;
    } rows[] = {
        {"three stored experiments", {0, {4, 2, 9}, "", 0}, -1, {"open 4", "open 2", "open 9"}, true},
        {"one of them refused", {0, {4, 2}, "", 0}, 4, {"open 4", "open 2"}, true},
        {"all refused", {0, {4}, "", 0}, 4, {"open 4"}, false},
        {"a new standard experiment in two folders", {1, {3, 0}, "E", 0}, -1, {"create E in 3", "create E in 0"}, true},
        {"a new MFA experiment", {1, {3}, "M", 1}, -1, {"create M in 3 mfa"}, true},
        {"built from others", {1, {3}, "X", 2}, -1, {"create X in 3 x-exp"}, true},
        {"a new experiment without a name", {1, {3}, "", 0}, -1, {}, false},
        {"a new experiment without a folder", {1, {}, "E", 0}, -1, {}, false},
        {"cancelled", {-1, {4}, "E", 0}, -1, {}, false},
    };
    // The result is true once at least one window has opened. With ids 4 and 2 and 4 refused, 2 is
    // still tried and the result is true; with 4 alone it is false. A new experiment needs both a
    // name and a folder, otherwise no window is requested.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new recorder for each row keeps the calls of one row out of the next comparison.
        RecordingWindows windows;
        windows.refusedId = row.refusedId;
        EXPECT_EQ(ApplyExperimentChoice(row.choice, windows), row.opened);
        // Comparing the whole list checks the order of the requests as well as that there were no
        // others.
        EXPECT_EQ(windows.calls, row.calls);
    }
}

TEST(ExperimentCommands, NewExperimentsStartWithTheStoredProfile)
{
    MapConfigStore config;
    // With no stored profile the id is 0; afterwards the stored number comes back unchanged.
    EXPECT_EQ(DefaultSettingsProfileId(config), 0);
    config.WriteLong("profile_id", 17);
    EXPECT_EQ(DefaultSettingsProfileId(config), 17);
}

TEST(ExperimentCommands, AnImportedExperimentIsNamedAfterItsFileUpToTheLastDot)
{
    // The last dot counts only within the file name. "/data.d/gelrun" has its dot in the folder,
    // so it gives an empty name, and so does "/data/.exp", which has nothing before its dot.
    // "relative/a.b.c" loses only ".c".
    struct Row {
        const char* file;
        const char* name;
    } rows[] = {
        {"/data/gel.run1.exp", "gel.run1"}, {"gel.exp", "gel"},       {"/data/gelrun", ""},
        {"/data.d/gelrun", ""},              {"/data/.exp", ""},        {"relative/a.b.c", "a.b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        EXPECT_EQ(ImportedExperimentName(row.file), row.name);
    }
}

TEST(ExperimentCommands, TheExportSuggestsTheNameWithoutCharactersFilesCannotHave)
{
    EXPECT_EQ(ExportFileNameFor("a/b:c"), "a_b_c");
    // Each forbidden character becomes its own underscore and runs are not merged: the five
    // characters between z and w give five underscores.
    EXPECT_EQ(ExportFileNameFor("x\\y*z?\"<>|w"), "x_y_z_____w");
    EXPECT_EQ(ExportFileNameFor("plain name.v2"), "plain name.v2");
}

TEST(ExperimentCommands, AnXmlExtensionInAnyCaseWritesTheXmlForm)
{
    EXPECT_TRUE(ExportsAsXml("/out/e.xml"));
    EXPECT_TRUE(ExportsAsXml("/out/e.XmL"));
    EXPECT_FALSE(ExportsAsXml("/out/e.exp"));
    // The extension must match as a whole, so "xmlx" fails. It must also belong to the file name:
    // a dot in the folder, or a bare "xml" without any dot, does not count.
    EXPECT_FALSE(ExportsAsXml("/out/e.xmlx"));
    EXPECT_FALSE(ExportsAsXml("/out.xml/e"));
    EXPECT_FALSE(ExportsAsXml("xml"));
}

// Scripted import steps. Questions, imports and messages go into one list, so a test can check
// their order against each other. The existence and cancel checks leave no entry there.
class ScriptedImport : public ExperimentImportSteps {
public:
    // The folder is ignored and only one name can be taken. Since existing starts empty, an empty
    // name would count as taken too.
    bool ExperimentExists(const std::string& name, int) override { return name == existing; }
    std::string AskAnotherName() override
    {
        calls.push_back("ask");
        // Answers are used up from the front. When none are left the answer is empty, which the
        // import treats as no name given.
        std::string answer = answers.empty() ? std::string() : answers.front();
        if (!answers.empty())
            answers.pop_front();
        return answer;
    }
    bool Import(const std::string& file, const std::string& name, int folderId, std::string& reason) override
    {
        calls.push_back("import " + file + " as " + name + " in " + std::to_string(folderId));
        // A file fails when "corrupt" stands anywhere in its path; all others succeed and leave
        // reason untouched.
        if (file.find("corrupt") == std::string::npos)
            return true;
        // The reason starts in lower case and has no full stop. The message expected below has
        // "Record" and a closing stop, so the import is held to turning it into a sentence.
        reason = "record 'g' at byte 40 runs past the end of the file";
        return false;
    }
    // The answer stays the same for the whole run, so a cancel part of the way through is not
    // covered by this fake.
    bool YieldAndCheckCancel() override { return cancelled; }
    void Tell(const std::string& message, bool error) override
    {
        calls.push_back((error ? "error: " : "info: ") + message);
    }
    std::string existing;
    std::deque<std::string> answers;
    bool cancelled = false;
    std::vector<std::string> calls;
};

TEST(ExperimentCommands, EachFileIsImportedOrReportedAndTheNextIsTried)
{
    ScriptedImport steps;
    // Good, failing, nameless and good again: the import of last.exp shows that neither kind of
    // failure ends the loop. The file without a dot is reported without an import call or a
    // question.
    ImportExperimentFiles({"/d/gel.run1.exp", "/d/corrupt.exp", "/d/gelrun", "/d/last.exp"}, 8, steps);
    EXPECT_EQ(steps.calls, (std::vector<std::string>{
                               "import /d/gel.run1.exp as gel.run1 in 8",
                               "info: Experiment imported succesfully",
                               "import /d/corrupt.exp as corrupt in 8",
                               "error: Cannot import experiment file\n/d/corrupt.exp\nRecord 'g' at byte 40 runs past "
                               "the end of the file.",
                               "error: Cannot import experiment file\n/d/gelrun\nThe file name has no '.' before an "
                               "extension, so it gives no experiment name.",
                               "import /d/last.exp as last in 8",
                               "info: Experiment imported succesfully",
                           }));
}

TEST(ExperimentCommands, ATakenNameIsAskedForOnceAndTheAnswerUsedAsGiven)
{
    ScriptedImport steps;
    steps.existing = "gel";
    // The first answer is itself the taken name, yet the import goes ahead with it and does not
    // ask again. The second file gets the empty answer, so it is reported and never reaches the
    // import.
    steps.answers = {"gel", ""};
    ImportExperimentFiles({"/a/gel.exp", "/b/gel.exp"}, 8, steps);
    EXPECT_EQ(steps.calls, (std::vector<std::string>{
                               "ask",
                               "import /a/gel.exp as gel in 8",
                               "info: Experiment imported succesfully",
                               "ask",
                               "error: Cannot import experiment file\n/b/gel.exp\nNo experiment name was given.",
                           }));
}

TEST(ExperimentCommands, AfterCancelFailuresAreNotShown)
{
    ScriptedImport steps;
    // The cancel is already set at the start, yet the import is still called once; only its error
    // message is held back.
    steps.cancelled = true;
    ImportExperimentFiles({"/d/corrupt.exp"}, 8, steps);
    EXPECT_EQ(steps.calls, std::vector<std::string>{"import /d/corrupt.exp as corrupt in 8"});
}

// Fake loader that knows one scheme, "present", and records each name it is asked for.
class ScriptedSchemes : public ColourSchemeLoader {
public:
    bool LoadSchemeFile(const std::string& scheme) override
    {
        loaded.push_back(scheme);
        return scheme == "present";
    }
    std::vector<std::string> loaded;
};

TEST(ExperimentCommands, AMissingDefaultColourSchemeIsForgottenWithAMessage)
{
    MapConfigStore config;
    ScriptedSchemes schemes;
    // An empty result means there is nothing to tell the user, both when no scheme is stored and
    // when the stored one loads.
    EXPECT_EQ(LoadDefaultColorScheme(config, schemes), "");
    EXPECT_TRUE(schemes.loaded.empty()) << "no scheme named: nothing loaded";

    config.WriteString("DefaultColors", "present");
    EXPECT_EQ(LoadDefaultColorScheme(config, schemes), "");
    EXPECT_EQ(config.ReadString("DefaultColors", ""), "present");

    config.WriteString("DefaultColors", "gone");
    EXPECT_EQ(LoadDefaultColorScheme(config, schemes),
              "Default color scheme gone was not found!\nOriginal color scheme has been restored.");
    // The setting is emptied, not deleted: the key still exists, and reading it gives the stored
    // empty text instead of the default "x". The next start therefore finds no scheme named.
    EXPECT_TRUE(config.Has("DefaultColors"));
    EXPECT_EQ(config.ReadString("DefaultColors", "x"), "");
}

}  // namespace
