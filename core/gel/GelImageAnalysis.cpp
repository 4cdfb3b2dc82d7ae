#include "core/gel/GelImageAnalysis.h"
#include "core/base/ServiceSlot.h"

#include "core/base/Image16.h"

#include <algorithm>
#include <utility>

namespace gelanalysis {

namespace {

ServiceSlot<Services>& Slot()
{
    static ServiceSlot<Services> slot;
    return slot;
}

Services Current()
{
    return Slot().Get();
}

}  // namespace

Services SetServices(Services services)
{
    return Slot().Exchange(std::move(services));
}

void ComputeDisplayRange(Image16& image, int factor, bool scale, bool invert)
{
    if (const auto routine = Current().computeDisplayRange)
        routine(image, factor, scale, invert);
}

DisplayRange ComputeDisplayRangeAutoInvert(Image16& image, bool invert)
{
    if (const auto routine = Current().computeDisplayRangeAutoInvert)
        return routine(image, invert);
    DisplayRange range;
    if (image.IsEmpty())
        return range;
    range.low = 65535;
    for (int i = image.height / 4; i < image.height * 3 / 4; ++i) {
        const uint16_t* row = image.RowAt(i);
        for (int j = image.width / 4; j < image.width * 3 / 4; ++j) {
            range.low = std::min<int>(range.low, row[j]);
            range.high = std::max<int>(range.high, row[j]);
        }
    }
    if (range.low > range.high)
        range.low = range.high = 0;
    return range;
}

}  // namespace gelanalysis
