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
    // through. False when the normalization could not be stored.
    std::function<bool(int operation, Experiment& experiment, bool flag)> normalizeGelPairWithPrompt;
    // The MFA (IPS based) spot normalization of the experiment under the
    // operation; false when it could not be stored.
    std::function<bool(int operation, Experiment& experiment)> runSpotNormalization;
};

// The routines in use (empty at start); Exchange installs others.
ServiceSlot<Services>& GetServices();

// Call the registered routine and give its answer; without one they do
// nothing (true: nothing failed).
[[nodiscard]] bool NormalizeGelPairWithPrompt(int operation, Experiment& experiment, bool flag);
[[nodiscard]] bool RunSpotNormalization(int operation, Experiment& experiment);

}  // namespace spotnormalization
