#include "core/experiment/CalibrationTemplate.h"

#include "core/experiment/Experiment.h"
#include "core/gel/Calibration.h"

#include <map>

Calibration& CalibrationTemplateOf(const Experiment& experiment)
{
    // By id, not address, as the crop template.
    static std::map<int, Calibration> templates;
    return templates[experiment.DatabaseId()];
}
