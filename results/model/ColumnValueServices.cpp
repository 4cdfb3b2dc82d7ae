/*
 * Passes the address of results::GroupAverageIntensity to SetGroupAverageIntensity.
 */
#include "results/model/ColumnValueServices.h"

#include "core/SuperSpot.h"
#include "results/model/GroupStatistics.h"

void RegisterColumnValueServices()
{
    SetGroupAverageIntensity(&results::GroupAverageIntensity);
}
