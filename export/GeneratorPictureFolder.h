#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// GeneratorPictureFolder: the report generator's picture folder
// ("<generator>/img"), whose files every report copies and into which the
// logo and the registered images go.
//
// The generator folder may be any folder, a shared one too, so its "img"
// is used only when it is a folder of its own: it is opened with
// O_NOFOLLOW | O_DIRECTORY on the folder itself, and a symbolic link
// standing there (to another folder of anyone's files) is not used at all.
// Every later look, read and write goes through the opened folder, never
// through its name again, so that a link put in its place meanwhile
// changes nothing. Inside it only regular files are read; links are not
// followed.
class GeneratorPictureFolder {
public:
    // Makes the folder when nothing stands under its name (mkdir, which
    // follows no link) and opens it.
    explicit GeneratorPictureFolder(std::filesystem::path folder);
    ~GeneratorPictureFolder();
    GeneratorPictureFolder(const GeneratorPictureFolder&) = delete;
    GeneratorPictureFolder& operator=(const GeneratorPictureFolder&) = delete;

    // Whether it is a folder of its own that could be opened.
    bool IsUsable() const { return fd_ >= 0; }
    // Why it is not used, for the report's list of what it lacks ("the
    // pictures of the report generator: its folder '<path>' is a symbolic
    // link, not a folder of its own; nothing was copied from it or into
    // it"); empty when it is usable.
    const std::string& Problem() const { return problem_; }
    const std::filesystem::path& Path() const { return path_; }

    // The names of its entries, lower case (the generator's names are
    // compared without regard to case).
    std::set<std::string> LowerCaseNames() const;
    // Whether an entry of exactly this name stands there (a link too).
    bool Has(const std::string& name) const;

    // Writes the bytes as its file `name`, whole or not at all: they go to a
    // new temporary name of ours in the folder, which then replaces the
    // name. False with the reason in `error` ("cannot write '<path>': ...").
    [[nodiscard]] bool WriteFile(const std::string& name, std::string_view bytes, std::string& error) const;
    // Copies the regular file `source` (a link there is not followed) into
    // the folder as `name`, as WriteFile does.
    [[nodiscard]] bool CopyFileIn(const std::string& source, const std::string& name, std::string& error) const;
    // Copies each of its regular files into the folder `target` (each whole,
    // replacing what stands under its name there); the reasons of the
    // files that could not be copied are appended to `errors`. False when
    // any could not.
    [[nodiscard]] bool CopyRegularFilesTo(const std::filesystem::path& target, std::vector<std::string>& errors) const;

private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::string problem_;
};
