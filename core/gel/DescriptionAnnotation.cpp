#include "core/gel/DescriptionAnnotation.h"

#include "core/journal/StoredChange.h"

namespace {

DescriptionAnnotationSink* g_descriptionSink = nullptr;

}  // namespace

DescriptionAnnotationSink* GetDescriptionAnnotationSink()
{
    return g_descriptionSink;
}

DescriptionAnnotationSink* SetDescriptionAnnotationSink(DescriptionAnnotationSink* sink)
{
    DescriptionAnnotationSink* previous = g_descriptionSink;
    g_descriptionSink = sink;
    return previous;
}

bool MoveOldAnnotation(DatabaseManager* db, const std::string& changeName, const OldAnnotation& old, bool readOnly,
                       const std::function<bool(int operation)>& endText)
{
    DescriptionAnnotationSink* sink = g_descriptionSink;
    if (sink == nullptr || old.text.empty())
        return false;
    if (readOnly)
        return sink->MoveToDescription(old.objectKind, old.objectId, old.experimentId, old.objectName, old.text, true);
    // The old text ends before the Description is written: a store that
    // ends the transaction then takes both along, never the Description
    // without the end, which would move the text again at the next load.
    StoredChange change(db, changeName, old.experimentId);
    return change.Begun() && endText(change.Operation()) &&
           sink->MoveToDescription(old.objectKind, old.objectId, old.experimentId, old.objectName, old.text, false) &&
           change.Commit();
}
