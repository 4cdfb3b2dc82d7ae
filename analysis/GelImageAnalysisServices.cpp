/*
 * Connects the core's service slots to this layer: two small lambdas adapt the display-range
 * routines to the signatures the core expects, the filled table is handed over in one call, and
 * the other analysis stages then register themselves through their own functions.
 */
#include "analysis/GelImageAnalysisServices.h"

#include "analysis/ImageStatistics.h"
#include "analysis/MultiMatchComputation.h"
#include "analysis/MultiMatchLinking.h"
#include "analysis/PairMatchNormalization.h"
#include "analysis/PairMatchDriver.h"
#include "analysis/SpotEditing.h"
#include "analysis/SpotDetectionDriver.h"
#include "core/gel/GelImageAnalysis.h"

void RegisterGelImageAnalysis()
{
    gelanalysis::Services services;
    services.computeDisplayRange = [](Image16& image, int factor, bool scale, bool invert) {
        ComputeDisplayRange(image, factor, scale, invert);
    };
    services.computeDisplayRangeAutoInvert = [](Image16& image, bool invert) {
        const DisplayRange range = ComputeDisplayRangeAutoInvert(image, invert);
        // The core has its own DisplayRange type, so the result is copied across field by field.
        return gelanalysis::DisplayRange{range.low, range.high, range.inverted};
    };
    gelanalysis::SetServices(std::move(services));
    RegisterSpotDetection();
    RegisterMultiMatchComputation();
    RegisterMultiMatchPairLinking();
    RegisterPairMatching();
    RegisterSpotEditing();
    RegisterPairMatchNormalization();
}
