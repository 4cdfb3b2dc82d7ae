#pragma once

#include "export/CMVIdServerExport.h"

#include <istream>
#include <memory>
#include <string>
#include <vector>

class Experiment;
class Gel;

// The gel's name on the identification server: experiment name, "_",
// experiment id, "_", the gel's seven-character identifier.
std::string MakeGelUserId(Gel& gel);

// Reads the next line of a cut list (ended by LF, CR LF or CR; the last
// line may have none) into its fields: cut at tabs, a run of tabs counting
// as one and tabs at either end ignored, one double quote removed at each
// end of a field; blanks are kept. False at the end of the input.
bool ReadTabSeparatedLine(std::istream& in, std::vector<std::string>& fields);

// What the send-plate and import dialogs hold while they work with the
// identification server: the export that a cut-list import fills and a
// send delivers, and the temporary JPEG of the gel image, removed with the
// session. The server comes from the settings (GetConfigStore()).
class SarnoquelSession {
public:
    static constexpr int kJpegQuality = 50;

    SarnoquelSession();
    ~SarnoquelSession();
    SarnoquelSession(const SarnoquelSession&) = delete;
    SarnoquelSession& operator=(const SarnoquelSession&) = delete;

    CMVIdServerExport& Export() { return *export_; }
    const std::string& ImagePath() const { return imagePath_; }

    // A new empty export (the temporary JPEG stays until the session goes).
    void ResetExport();
    void SetPlateSize(int rows, int columns) { export_->SetPlateSize(rows, columns); }
    // False without network access when the stored server or port is empty;
    // else whether the server answers with its information.
    bool TestConnection();
    // Sends the export to the stored server; false with the text to show
    // (that no server is set up when the stored server is empty or the port
    // is not a port number).
    bool SendPlates(std::string& message);
    // Reads the identification results of every gel of the experiment into
    // its superspots' texts (one IMP_ANNOT_SARNOQUEL journal entry per gel
    // with results, stored with all of the gel's annotations or none);
    // `count` counts the annotations stored. False when a journal entry
    // cannot be begun or the database refused a gel's annotations (told by
    // its dialog; the gels before it stay stored). A gel whose results
    // cannot be fetched contributes nothing. Cancel in the current progress
    // scope ends the import after the gel it came during (true, with what
    // was written).
    bool ImportIdentificationHits(Experiment& experiment, int& count);
    // Fills the export from a cut-list file for the gel. False with the
    // message to show; true with an empty message, or with "Unable to read
    // gel image" when the export carries no image.
    bool ImportCutList(const std::string& path, Gel& gel, std::string& message);

private:
    void RemoveImage();

    std::unique_ptr<CMVIdServerExport> export_;
    std::string imagePath_;
};
