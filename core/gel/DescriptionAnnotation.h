#pragma once

#include <functional>
#include <string>

class DatabaseManager;

// Where the free-text annotations of older databases go: experiments and
// groups once kept a plain ANNOT text; today that text is the object's
// "Description" metadata annotation. The metadata layer, which lives above
// the core, installs the sink; without a sink nothing moves and the old
// text stays where it is, so nothing is lost.
class DescriptionAnnotationSink {
public:
    // Object kinds, as the metadata layer numbers its entities.
    static constexpr int kExperiment = 2;
    static constexpr int kGroup = 3;
    static constexpr int kGel = 4;

    virtual ~DescriptionAnnotationSink() = default;

    // Makes `text` the "Description" annotation of the object (`objectName`
    // names it for the user). True when the Description holds it afterwards:
    // stored (in read-only mode: shown), or there already, since a value
    // that carries the text is never added a second time; the caller may
    // then clear the old text.
    [[nodiscard]]
    virtual bool MoveToDescription(int objectKind, int objectId, int experimentId, const std::string& objectName,
                                   const std::string& text, bool readOnly) = 0;
};

// The installed sink, or null.
DescriptionAnnotationSink* GetDescriptionAnnotationSink();
// Installs a sink that the caller keeps alive (null removes it); returns the
// previous one.
DescriptionAnnotationSink* SetDescriptionAnnotationSink(DescriptionAnnotationSink* sink);

// A stored free text found while an object loads: an older database's, or
// one a panel stored the old way.
struct OldAnnotation {
    int objectKind = 0;    // DescriptionAnnotationSink's kinds
    int objectId = 0;
    int experimentId = 0;  // of the object's rows, and the journal's
    std::string objectName;
    std::string text;
};

// Moves an old free text to the object's "Description" once, so that no
// later load finds it again. In a read-only experiment it is only shown
// there. Otherwise the journaled change `changeName` ends the stored text
// (`endText` writes it empty under the change's operation) and stores the
// Description, both in its one transaction or neither. True when the text
// now shows as the Description (the caller empties its copy); false without
// a sink or when the change was not stored (reported): the text stays, and
// the next load tries again.
[[nodiscard]] bool MoveOldAnnotation(DatabaseManager* db, const std::string& changeName, const OldAnnotation& old,
                                     bool readOnly, const std::function<bool(int operation)>& endText);
