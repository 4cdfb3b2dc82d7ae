#include "core/gel/DescriptionAnnotation.h"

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
