/*
 * Keeps one Calibration per experiment id in a single static map, adding an entry at the first
 * lookup.
 */
#include "core/experiment/CalibrationTemplate.h"

#include "core/experiment/Experiment.h"
#include "core/gel/Calibration.h"

#include <map>

namespace {

std::map<int, Calibration>& Templates()
{
    static std::map<int, Calibration> templates;
    return templates;
}

}  // namespace

Calibration& CalibrationTemplateOf(const Experiment& experiment)
{
    // By id, not address, as the crop template.
    return Templates()[experiment.DatabaseId()];
}

// References that CalibrationTemplateOf returned earlier dangle after this.
void ClearCalibrationTemplates() { Templates().clear(); }
