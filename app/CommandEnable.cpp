#include "app/CommandEnable.h"

#include "core/journal/OperationCodes.h"

namespace {

constexpr int kFirstExperimentCommand = 12346;
constexpr int kLastExperimentCommand = 12452;

bool In(int id, std::initializer_list<int> ids)
{
    for (int each : ids) {
        if (each == id)
            return true;
    }
    return false;
}

// The rule of one id, or nothing when none names it.
std::optional<bool> Rule(int id, const CommandContext& c)
{
    const bool oneGel = c.gels == 1;
    const bool oneView = c.selectedViews == 1;
    const bool gelsNoWizard = c.gels >= 1 && !c.wizardOpen;
    if (In(id, {1907, 1911, 12410, 12442, 1910, 1913}))
        return c.databaseOpen;
    if (id == 1908)
        return !c.windowActive && c.databaseOpen;
    if (In(id, {1912, 1914, 1941, 1942, 12381, 12443, 12454}))
        return c.windowActive;
    if (In(id, {1915, 12440}))
        return oneView && oneGel;
    if (id == 1919)
        return c.hasCurrentComponent;
    if (id == 1920)
        return c.statisticsRows >= 1;
    if (id == 1922)
        return c.selectedSuperSpots >= 1;
    if (In(id, {1923, 1924}))
        return c.currentStepId >= 111 && c.statisticsRows >= 1 && c.experimentPageShown;
    if (In(id, {1926, 1930}))
        return c.currentStepId >= 103 && oneGel;
    // Without the image tool nothing can be acquired: the item that the
    // start-up disabled stays disabled.
    if (id == 1927)
        return c.imageToolAvailable && c.currentStepId >= 103 && oneGel;
    // The spot cutter wizard works on the active experiment's selected gel.
    if (id == 1939)
        return c.windowActive;
    if (In(id, {1928, 1929}))
        return c.pickerPageShown;
    if ((id >= 1943 && id <= 1946) || In(id, {12355, 12369, 12370, 12414, 12419, 12421}))
        return gelsNoWizard;
    if (id == 1947)
        return c.selectedViews >= 1;
    if (id == 1948)
        return c.views >= 1;
    if (In(id, {1956, 12441}))
        return c.gels >= 1;
    if (id == 1980)
        return oneView || c.statisticsRows >= 1;
    if (In(id, {1981, 1982, 1983}))
        return c.hasSelection;
    if (id == 1985)
        return c.gels >= 1;
    if (id == 1986)
        return c.gels == 2;
    if (id == 12359)
        return c.gels >= 2;
    if (In(id, {12360, 12361, 12436}))
        return gelsNoWizard;
    if (id == 12365)
        return oneGel && oneView && !c.gelIsAverage;
    if (id == 12366)
        return c.cropClipboardFilled;
    if (In(id, {12371, 12372}))
        return oneView && oneGel && c.gelAllowsSpotEditing;
    if (id == 12384)
        return c.hasCurrentPairMatch;
    if (In(id, {12385, 12386}))
        return c.hasMatch;
    if (id == 12411)
        return !c.windowActive;
    if (id == 12420)
        return oneGel && c.gelHasCropPolygon;
    if (In(id, {12422, 12424}))
        return !c.calibrationEditorOpen && oneGel && oneView && !c.gelIsAverage;
    if (id == 12426)
        return oneGel && c.gelCalibrated;
    if (id == 12427)
        return c.calibrationClipboardCalibrated;
    if (id == 12428)
        return c.mfaExperiment;
    if (In(id, {12429, 12430}))
        return c.hasSelection && c.selectionNotEmpty && c.currentStepId == 103;
    if (id == 12431)
        return c.gels >= 1 && c.currentStepId == 102;
    if (In(id, {12437, 12438}))
        return !c.windowActive && c.dataSourceRegistered;
    if (id == 12439)
        return !c.windowActive && c.databaseOpen && c.sqlServerEngine;
    if (In(id, {12445, 12447, 12448}))
        return oneGel;
    if (In(id, {12446, 12449, 12450, 12451}))
        return oneGel && c.gelAllowsSpotEditing;
    return std::nullopt;
}

}  // namespace

std::optional<bool> CommandEnabled(int id, const CommandContext& context)
{
    const bool experimentCommand = id >= kFirstExperimentCommand && id <= kLastExperimentCommand;
    std::optional<bool> enabled;
    if (experimentCommand && context.windowActive && !context.readOnly)
        enabled = true;
    if (const std::optional<bool> rule = Rule(id, context))
        enabled = rule;
    if (id >= OperationCode::kFirst && id <= OperationCode::kLast) {
        if (!context.windowActive || !context.operationAllowed || !context.operationAllowed(id))
            enabled = false;
    }
    if (experimentCommand && context.readOnly)
        enabled = false;
    return enabled;
}
