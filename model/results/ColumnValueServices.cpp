#include "results/model/ColumnValueServices.h"

#include "core/multimatch/SuperSpot.h"
#include "results/model/GroupStatistics.h"

void RegisterColumnValueServices()
{
    SetGroupAverageIntensity(&results::GroupAverageIntensity);
}
