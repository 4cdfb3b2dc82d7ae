#include "core/experiment/CropTemplate.h"

#include "core/experiment/Experiment.h"
#include "core/spot/EditablePolygon.h"

#include <map>

namespace {

std::map<int, OutlinePolygon>& Templates()
{
    static std::map<int, OutlinePolygon> templates;
    return templates;
}

}  // namespace

OutlinePolygon& CropTemplateOf(const Experiment& experiment)
{
    // By id, not address: a later experiment at the same address must not
    // find an earlier one's template.
    return Templates()[experiment.DatabaseId()];
}

void ClearCropTemplates() { Templates().clear(); }
