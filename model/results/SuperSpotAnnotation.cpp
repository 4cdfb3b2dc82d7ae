/*
 * Reads a superspot's stored texts through an object-info record bound to its database id. The
 * services come from the superspot's experiment and are null when it has none.
 */
#include "model/results/SuperSpotAnnotation.h"

#include "core/experiment/Experiment.h"
#include "core/multimatch/SuperSpot.h"

#include <string>

namespace {

CoreServices* CoreOf(const SuperSpot& superSpot)
{
    const Experiment* experiment = superSpot.GetExperiment();
    return experiment != nullptr ? experiment->OwnerServices() : nullptr;
}

}  // namespace

SuperSpotAnnotationBinding::SuperSpotAnnotationBinding(const SuperSpot& superSpot)
    : ObjectInfoRecord(CoreOf(superSpot), "SUPER_SPOT"), superSpot_(superSpot)
{
}

int SuperSpotAnnotationBinding::GetObjectId() const
{
    return superSpot_.DatabaseId();
}

void LoadSuperSpotAnnotation(SuperSpot& superSpot)
{
    if (superSpot.Owner() == nullptr)
        return;
    // The present texts are the starting values, because SetTexts replaces all three at once. If a
    // key occurs twice, the later row wins.
    std::string name = superSpot.Name();
    std::string annotation = superSpot.Annotation();
    std::string url = superSpot.Url();
    const SuperSpotAnnotationBinding binding(superSpot);
    for (const ObjectInfoRow& row : binding.ReadValues(std::nullopt, 1, 0)) {
        if (row.infoType == "NAME")
            name = row.text;
        else if (row.infoType == "ANNOT")
            annotation = row.text;
        else if (row.infoType == "URL")
            url = row.text;
    }
    superSpot.SetTexts(std::move(name), std::move(annotation), std::move(url));
}
