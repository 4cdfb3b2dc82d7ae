/*
 * Keeps the one slot for the normalization routines and calls whichever is installed, counting a
 * missing one as success.
 */
#include "core/spot/SpotNormalizationService.h"

namespace spotnormalization {

ServiceSlot<Services>& GetServices()
{
    // Made on the first call, so static initializers elsewhere can already use it.
    static ServiceSlot<Services> slot;
    return slot;
}

bool NormalizeGelPairWithPrompt(int operation, Experiment& experiment, bool flag)
{
    const auto routine = GetServices().Get().normalizeGelPairWithPrompt;
    return !routine || routine(operation, experiment, flag);
}

bool RunSpotNormalization(int operation, Experiment& experiment)
{
    const auto routine = GetServices().Get().runSpotNormalization;
    return !routine || routine(operation, experiment);
}

}  // namespace spotnormalization
