/*
 * Carries out the decisions behind opening, creating, importing and exporting experiments and
 * loading the default colour scheme. Windows, database work and questions to the user are reached
 * through interfaces the caller passes in, so these functions hold no state between calls. The
 * import loop ties several together: it derives a name from each file, settles a clash, imports,
 * and words a failure.
 */
#include "app/ExperimentCommands.h"

#include "core/base/ConfigStore.h"

#include <algorithm>
#include <cctype>

bool ApplyExperimentChoice(const ExperimentChoice& choice, ExperimentWindowFactory& windows)
{
    bool opened = false;
    if (choice.result == 0) {
        // The call stands before the "||" so that each id is tried; with "opened" first, the first
        // success would skip the others.
        for (const int id : choice.ids)
            opened = windows.OpenExperimentWindow(id) || opened;
    } else if (choice.result == 1 && !choice.name.empty()) {
        for (const int folder : choice.ids)
            opened = windows.CreateExperimentWindow(choice.name, folder, choice.type == 2, choice.type == 1) || opened;
    }
    return opened;
}

int DefaultSettingsProfileId(const ConfigStore& config)
{
    return static_cast<int>(config.ReadLong("profile_id", 0));
}

std::string ImportedExperimentName(std::string_view file)
{
    // "/data/run.2/gel.a.pkg" gives "gel.a": the folder is cut off first, so its dots do not
    // count. "gel" and ".pkg" both give an empty name.
    const std::size_t slash = file.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? file : file.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(0, dot));
}

void ImportExperimentFiles(const std::vector<std::string>& files, int folderId, ExperimentImportSteps& steps)
{
    for (const std::string& file : files) {
        std::string name = ImportedExperimentName(file);
        std::string reason;
        if (name.empty()) {
            reason = "The file name has no '.' before an extension, so it gives no experiment name.";
        } else if (steps.ExperimentExists(name, folderId)) {
            name = steps.AskAnotherName();
            if (name.empty())
                reason = "No experiment name was given.";
        }
        // Without a name Import is not called and the reason set above stands; otherwise Import
        // supplies the reason. A failure is told only when the yield reports no cancel.
        if (!name.empty() && steps.Import(file, name, folderId, reason))
            steps.Tell(kImportedMessage, false);
        else if (!steps.YieldAndCheckCancel())
            steps.Tell(ImportFailureText(file, reason), true);
        steps.YieldAndCheckCancel();
    }
}

std::string ImportFailureText(const std::string& file, const std::string& reason)
{
    std::string text = std::string(kImportFailedMessage) + "\n" + file;
    if (!reason.empty()) {
        // The reader's reasons start in lower case, as parts of a sentence.
        std::string sentence = reason;
        // "file is damaged" becomes "File is damaged."; a first character outside a to z is left
        // alone. front() and back() rely on the test for an empty reason above.
        if (sentence.front() >= 'a' && sentence.front() <= 'z')
            sentence.front() = static_cast<char>(sentence.front() - 'a' + 'A');
        if (sentence.back() != '.')
            sentence += '.';
        text += "\n" + sentence;
    }
    return text;
}

std::string ExportFileNameFor(std::string_view experimentName)
{
    std::string name(experimentName);
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos; }, '_');
    return name;
}

bool ExportsAsXml(std::string_view file)
{
    const std::size_t slash = file.find_last_of('/');
    const std::size_t dot = file.rfind('.');
    // A dot before the last slash belongs to a folder: "/a.xml/gel" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return false;
    const std::string_view extension = file.substr(dot + 1);
    // The length is tested first because std::equal reads as many characters of "xml" as the
    // extension has. The cast keeps negative char values out of tolower, where they are undefined.
    return extension.size() == 3 && std::equal(extension.begin(), extension.end(), "xml", [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

std::string LoadDefaultColorScheme(ConfigStore& config, ColourSchemeLoader& loader)
{
    const std::string scheme = config.ReadString("DefaultColors", "");
    // With no scheme named, the loader is not called and the setting stays untouched.
    if (scheme.empty() || loader.LoadSchemeFile(scheme))
        return {};
    config.WriteString("DefaultColors", "");
    // The values hold for this session; a settings file that cannot be
    // written keeps the earlier ones.
    static_cast<void>(config.Flush());
    return "Default color scheme " + scheme + " was not found!\nOriginal color scheme has been restored.";
}
