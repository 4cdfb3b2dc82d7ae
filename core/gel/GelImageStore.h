#pragma once

#include <optional>
#include <string>

class Gel;

// The gel image files of an experiment: each stored gel keeps its pixels in
// "<gel name>.id<operation>.tif" in the experiment's gels folder (GELS_PATH),
// written again whenever the pixels change; the files of earlier operations
// stay. A gel's own file is mapped while its pixels are used.

// Writes the gel's image file and makes it the gel's image. With a target
// path the file goes into that path's folder instead, the gel's image stays
// as it is and `*target` receives the written file's path. A new file is
// written under a temporary name and renamed into place; only then does the
// gel take the new path, so a failure never loses the old image. Returns the
// cause of a failure ("cause[#1]: gel name is empty, ...", "cause[#2]: '<load
// error>', ...", "cause[#3]: '<system error>', ..."), or nothing.
[[nodiscard]] std::optional<std::string> WriteGelImageFileOfGel(int operation, Gel& gel, std::string* target);

// Reads the gel's image file when it is in this format: the attributes, the
// thumbnail, and the mapping of the full image's pixels. False for a file of
// another format, of a later version or damaged; "Cannot open <path>" is
// shown as a warning when the file cannot be opened.
[[nodiscard]] bool ReadGelImageFileOfGel(Gel& gel);

// Writes the gel's image file into its experiment's folder under the
// operation; a failure is shown as the warning "Cannot save gel: <name>\n(<cause>)"
// and gives false.
[[nodiscard]] bool SaveGelImage(int operation, Gel& gel);

// Removes from `folder` the gel image files the operation wrote
// (IsGelImageFileOfOperation), once the operation is taken back and no row
// names them any more. Only regular files are removed, never through a
// link; the number removed is returned.
int RemoveGelImageFilesOfOperation(const std::string& folder, int operation);

// Makes sure the gel's image file can be found, then reads it
// (ReadGelImageFileOfGel). Looked for at the image path, then in the
// experiment's gels folder, then in "<default images folder>/exp<id>", then
// in folders the user gives until it is found or the user cancels. A found
// folder becomes the experiment's gels folder; it is stored when the user
// asked for that.
void LocateGelImage(Gel& gel);

// The gel's attributes are read anew and may name another image file (an
// undo, an earlier state shown): the gel lets go of what it read from the
// old one (pixels, mapping, thumbnail, display range, load error), so that
// its next use reads the file the attributes then name. A gel never stored,
// pixels in use and pixels changed but not yet written stay.
void ForgetGelImageFile(Gel& gel);
