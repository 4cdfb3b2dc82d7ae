#pragma once

#include <string>

class CMVIdServerExport;
class CMVXmlDocument;

// The three exchanges the program has with an identification server. Each
// asks for the server information first on a connection of its own, then
// (export and import) sends its request on a second one. They never throw:
// failures come back as false with the text to show.

// true with "Server title: " + the title; false with "Unable to connect to
// specified server.\n" + the reason.
bool TestIdServer(const std::string& host, const std::string& port, std::string& message);
// IMPORT_2DGEL_SAMPLES of the export; false with the failure's text, or
// "Unknown export error." for a failure without one.
bool ExportToIdServer(const CMVIdServerExport& data, const std::string& host, const std::string& port,
                      std::string& message);
// LIST_SAMPLES of one gel into the export's hits (cleared first).
bool ImportIdServerHits(CMVIdServerExport& data, const std::string& gelUserId, const std::string& host,
                        const std::string& port, std::string& message);

// The IMPORT_2DGEL_SAMPLES request of the export. Throws CMVException
// "Unable to open jpeg file.\n" + path when the gel names a JPEG that exists
// but cannot be read; one that no longer exists is sent as the text "jpeg
// data here" (with a warning in the log).
void BuildImportSamplesRequest(const CMVIdServerExport& data, CMVXmlDocument& request);
// The superspot number of a sample name: its first 31 characters, cut at
// the first blank or '(', read as a decimal number (0 when none).
long ParseSampleNumber(const std::string& name);

// Seconds every connect and wait for reply data may take; 60 unless
// changed (tests make it short).
int GetIdServerTimeout();
void SetIdServerTimeout(int seconds);
