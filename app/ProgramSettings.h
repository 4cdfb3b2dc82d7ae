#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class wxConfigBase;
class wxFileConfig;

// The program settings file and its one-time migration.
//
// Settings live in $XDG_CONFIG_HOME/Marvello/Tessarune.conf (default
// ~/.config); the settings of the earlier product version lie beside it in
// Halvorith/Tessarune3.conf. The file is readable by its owner only (it holds
// the enciphered database password) and is written after every change, so
// that a crash or a Terminate of the database error dialog loses nothing.
// Damaged lines are skipped on reading; a folder that cannot be written leaves
// the settings working in memory. Neither case shows a message.
//
// A settings file that is not a regular file (a named pipe, whose opening
// waits for a writer for ever, a device or a folder; a link is followed) is
// neither read nor written: the settings work in memory for the session,
// and the caller tells the user why (SettingsFileProblem).
namespace settings {

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
std::filesystem::path ConfigFolder();
std::filesystem::path CurrentSettingsFile();  // Marvello/Tessarune.conf
std::filesystem::path EarlierSettingsFile();  // Halvorith/Tessarune3.conf

// Why the settings file cannot be used: "The settings file '<path>' is not
// a regular file: ..." when something else stands under its name. Empty
// when it is a regular file or there is none yet.
std::string SettingsFileProblem(const std::filesystem::path& file);

// Opens a settings file that writes itself after every change, with mode
// 0600. The folder is created when missing. A file with a problem
// (SettingsFileProblem) gives settings in memory that touch no file.
std::unique_ptr<wxFileConfig> OpenSettingsFile(const std::filesystem::path& file);

// Makes a settings file for CurrentSettingsFile() the process-wide
// configuration object (wxConfigBase::Get) and returns it.
wxConfigBase& InstallProgramSettings();

// Deletes the process-wide configuration object (writing what is pending).
void ReleaseProgramSettings();

// Writes pending changes of the process-wide configuration, if there is one.
void FlushProgramSettings();

// Copies every value of the source's current group into the target's current
// group, by kind; subgroups are not visited.
void CopyConfigEntries(const wxConfigBase& source, wxConfigBase& target);

// The one-time migration from the earlier settings file (only when it exists
// and the current one does not: its values and its first-level groups, not
// deeper ones), then, at every start, "DB pw" becomes the enciphered
// "DB password" and "HTMLREPORT_TRANSFORMPATH" is dropped. The earlier file
// is never changed; nothing is done while the current file has a problem
// (SettingsFileProblem). `encipher` is the stored-password cipher.
using PasswordCipher = std::function<std::string(const std::string&)>;
void MigrateSettings(const std::filesystem::path& earlierFile, const std::filesystem::path& currentFile,
                     const PasswordCipher& encipher);

}  // namespace settings
