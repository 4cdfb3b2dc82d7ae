#pragma once

#include <filesystem>
#include <ostream>
#include <string>

struct PickListJob;

// The "brukergelspotlist" document that Bruker's picking systems read: the
// command gel and one line per picked spot in the job's order (not sorted),
// each at its cutter position (which marks it picked; a mark that cannot be
// stored does not stop the list). Lines end with CR LF; numbers are written
// in the C locale. `dateText` is the fileinfo date (the caller formats the
// current time).
void WriteBrukerSpotList(std::ostream& out, PickListJob& job, const std::string& dateText);

// The current local date and time in the locale's "%c" form.
std::string BrukerDateText();

// A file of its own in the system's temporary folder, named "bruker" and six
// random characters (mkstemp), removed when the object goes, whatever path
// the export took.
class BrukerTemporaryFile {
public:
    BrukerTemporaryFile();
    ~BrukerTemporaryFile();
    BrukerTemporaryFile(const BrukerTemporaryFile&) = delete;
    BrukerTemporaryFile& operator=(const BrukerTemporaryFile&) = delete;

    // False when no file could be made; Path() then holds the pattern.
    bool IsOpen() const { return created_; }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    bool created_ = false;
};

// The folder the Proteineer picker reads its spot list from: the setting
// "Proteineer export folder", by default the program's folder + "/Export".
std::filesystem::path ProteineerExportFolder();
inline constexpr const char* kProteineerFolderSetting = "Proteineer export folder";
