/*
 * Makes the core's group average use the same function as the "Avg" column.
 */
#include "model/results/ColumnValueServices.h"

#include "core/multimatch/SuperSpot.h"
#include "model/results/GroupStatistics.h"

void RegisterColumnValueServices()
{
    SetGroupAverageIntensity(&results::GroupAverageIntensity);
}
