#pragma once

#include <string>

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
    // names it for the user). True when it was stored (in read-only mode:
    // when it is shown), so that the caller may clear the old text.
    [[nodiscard]]
    virtual bool MoveToDescription(int objectKind, int objectId, int experimentId, const std::string& objectName,
                                   const std::string& text, bool readOnly) = 0;
};

// The installed sink, or null.
DescriptionAnnotationSink* GetDescriptionAnnotationSink();
// Installs a sink that the caller keeps alive (null removes it); returns the
// previous one.
DescriptionAnnotationSink* SetDescriptionAnnotationSink(DescriptionAnnotationSink* sink);
