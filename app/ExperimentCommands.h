#pragma once

#include <string>
#include <string_view>
#include <vector>

// The groups an MFA group set has (one per dye).
inline constexpr int kMfaGroupSetSize = 3;

class ConfigStore;

// What the main frame does around its experiment commands (New, Open,
// Import, Export) and the default colour scheme, apart from the windows:
// the decisions and texts live here, the frame supplies the windows and the
// model through the small interfaces below.

// ---- New and Open ------------------------------------------------------------

// The experiment chooser's answer: 0 stored experiments were chosen (ids),
// 1 a new experiment was asked for (its name, the folder ids to create it
// in, and its type: 0 standard, 1 MFA, 2 built from other experiments),
// -1 cancelled.
struct ExperimentChoice {
    int result = -1;
    std::vector<int> ids;
    std::string name;
    int type = 0;
};

// What opening and creating take of the main frame.
class ExperimentWindowFactory {
public:
    virtual ~ExperimentWindowFactory() = default;
    // Opens the stored experiment in a window; false when none came up.
    virtual bool OpenExperimentWindow(int experimentId) = 0;
    // Creates the experiment in the folder with its first group (or MFA
    // group set) and a window for it; false when none came up.
    virtual bool CreateExperimentWindow(const std::string& name, int folderId, bool builtFromOthers, bool mfa) = 0;
};

// Opens or creates the windows of a choice in order: each stored id for
// result 0; for result 1, when the name is not empty, one new experiment per
// folder id. True when at least one window came up (the caller then starts
// the maximize timer, once).
bool ApplyExperimentChoice(const ExperimentChoice& choice, ExperimentWindowFactory& windows);

// The settings profile new experiments start with: "profile_id", 0 when
// missing.
int DefaultSettingsProfileId(const ConfigStore& config);

// ---- Import ------------------------------------------------------------------

// The top-level database folder that imported experiments go into.
inline constexpr const char* kImportFolderName = "Imported Experiments";

// The experiment name an imported file gets: its file name up to the last
// '.'; empty when the name has no '.'.
std::string ImportedExperimentName(std::string_view file);

// What importing files takes of the frame, the database and the user.
class ExperimentImportSteps {
public:
    virtual ~ExperimentImportSteps() = default;
    virtual bool ExperimentExists(const std::string& name, int folderId) = 0;
    // Asks once for another name; empty when cancelled.
    virtual std::string AskAnotherName() = 0;
    // Imports the package file as the named experiment of the folder; on
    // failure `reason` says why.
    virtual bool Import(const std::string& file, const std::string& name, int folderId, std::string& reason) = 0;
    // Lets pending events run once; true when the user cancelled the import.
    virtual bool YieldAndCheckCancel() = 0;
    // Tells the user (an information or an error message box).
    virtual void Tell(const std::string& message, bool error) = 0;
};

inline constexpr const char* kImportedMessage = "Experiment imported succesfully";
inline constexpr const char* kImportFailedMessage = "Cannot import experiment file";
inline constexpr const char* kNameTakenQuestion =
    "The experiment name already exits in the import folder.\nPlease enter a new experiment name:";

// Imports the files in order into the folder. A name taken in the folder is
// asked for again once (the answer is used as given); a file without a name
// or whose import fails is reported, unless the user cancelled, and the next
// file is tried. The report is kImportFailedMessage with the file and the
// reason on the lines below it (ImportFailureText).
void ImportExperimentFiles(const std::vector<std::string>& files, int folderId, ExperimentImportSteps& steps);
// "Cannot import experiment file", then the file, then the reason.
std::string ImportFailureText(const std::string& file, const std::string& reason);

// ---- Export ------------------------------------------------------------------

// The file name the export suggests: the experiment name with each of
// / \ : * ? " < > | replaced by '_' ("a/b:c" gives "a_b_c").
std::string ExportFileNameFor(std::string_view experimentName);
// Whether the chosen file gets the XML form: its extension is "xml" in any
// case; any other file gets the experiment package.
bool ExportsAsXml(std::string_view file);

// ---- Default colour scheme ---------------------------------------------------

// What loading the default scheme takes of the comparison views.
class ColourSchemeLoader {
public:
    virtual ~ColourSchemeLoader() = default;
    virtual bool LoadSchemeFile(const std::string& scheme) = 0;
};

// Loads the scheme that "DefaultColors" names (nothing when it names none).
// A scheme that cannot be loaded is forgotten ("DefaultColors" written empty)
// and the returned message says so; otherwise the message is empty.
std::string LoadDefaultColorScheme(ConfigStore& config, ColourSchemeLoader& loader);
