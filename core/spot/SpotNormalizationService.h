#pragma once

#include "core/base/ServiceSlot.h"

#include <functional>

class Experiment;

// The spot normalizations that the core's operations run lie in the analysis
// layer above the core: it fills this slot at start-up, tests fill it with
// doubles. Without a registered routine nothing is normalized.
namespace spotnormalization {

struct Services {
    // The pair-match based normalization of the experiment under the
    // operation; when spots are selected it first asks the user ("There are
    // selected spots for pair-match normalization." ...). `flag` is passed
    // through.
    std::function<void(int operation, Experiment& experiment, bool flag)> normalizeGelPairWithPrompt;
    // The MFA (IPS based) spot normalization of the experiment under the
    // operation.
    std::function<void(int operation, Experiment& experiment)> runSpotNormalization;
};

// The routines in use (empty at start); Exchange installs others.
ServiceSlot<Services>& GetServices();

// Call the registered routine; without one they do nothing.
void NormalizeGelPairWithPrompt(int operation, Experiment& experiment, bool flag);
void RunSpotNormalization(int operation, Experiment& experiment);

}  // namespace spotnormalization
