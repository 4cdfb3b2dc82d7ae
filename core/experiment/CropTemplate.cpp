#include "core/experiment/CropTemplate.h"

#include "core/experiment/Experiment.h"
#include "core/spot/EditablePolygon.h"

#include <map>

OutlinePolygon& CropTemplateOf(const Experiment& experiment)
{
    // By id, not address: a later experiment at the same address must not
    // find an earlier one's template.
    static std::map<int, OutlinePolygon> templates;
    return templates[experiment.DatabaseId()];
}
