#include "core/spot/SpotNormalizationService.h"

namespace spotnormalization {

ServiceSlot<Services>& GetServices()
{
    static ServiceSlot<Services> slot;
    return slot;
}

void NormalizeGelPairWithPrompt(int operation, Experiment& experiment, bool flag)
{
    if (const auto routine = GetServices().Get().normalizeGelPairWithPrompt)
        routine(operation, experiment, flag);
}

void RunSpotNormalization(int operation, Experiment& experiment)
{
    if (const auto routine = GetServices().Get().runSpotNormalization)
        routine(operation, experiment);
}

}  // namespace spotnormalization
