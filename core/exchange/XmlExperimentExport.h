#pragma once

#include <string>

class Core;
class Experiment;

// XmlExperimentExporter: the experiment as one XML document with its own
// document type, for other programs (nothing here reads it back): the
// experiment, its superspots, groups, gels with every spot, the pair matches
// with their vectors, and the metadata of each object (through the metadata
// layer, PackageMetadata.h). Numbers are written with six decimals whatever
// the locale; names are escaped with XmlEscape, so an '&' of a name becomes
// "&#38;".
//
// Only superspots of the experiment's current set get an element, and a
// spot refers to one of them or to "Superspot.0", so every reference has
// its target; vectors whose spots are gone are left out for the same
// reason.
class XmlExperimentExporter {
public:
    virtual ~XmlExperimentExporter() = default;
    // Not supported: nothing is read.
    [[nodiscard]] virtual bool Import(const std::string& path, Experiment& experiment, int folderId);
    // Writes the document; false, after the warning "Cannot open <path> for
    // saving", when the file cannot be created, and false, after "Cannot
    // save <path>", when a write failed (the document is written beside the
    // path and put under it only when whole, so nothing is left then).
    [[nodiscard]] virtual bool Export(Experiment& experiment, const std::string& path);
};

// Chooses the form by the file's extension: "xml" in any case writes the XML
// document, anything else the package. Nothing for an empty path. Whether
// the file was written.
[[nodiscard]] bool ExportExperiment(Core& core, Experiment& experiment, const std::string& path);
