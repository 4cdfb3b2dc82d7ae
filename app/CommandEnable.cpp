#include "app/CommandEnable.h"

#include "core/journal/OperationCodes.h"
#include "gui/CommandIds.h"

namespace {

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
    if (In(id, {cmd::kOperationHistory, cmd::kNewExperiment, cmd::kSetDefaultImagesFolder, cmd::kMetadataKeys,
                cmd::kOpenExperiment, cmd::kImportExperiment}))
        return c.databaseOpen;
    if (id == cmd::kDeleteOperationHistory)
        return !c.windowActive && c.databaseOpen;
    if (In(id, {cmd::kCloseExperiment, cmd::kExportExperiment, cmd::kSendPlateToSarnoquel,
                cmd::kImportIdentificationData, cmd::kClearMatchMatrix, cmd::kMetadataPanel, cmd::kImageLoadingWizard}))
        return c.windowActive;
    if (In(id, {cmd::kExportImageSubmenu, cmd::kHistogram}))
        return oneView && oneGel;
    if (id == cmd::kPrint)
        return c.hasCurrentComponent;
    if (id == cmd::kTableSubmenu)
        return c.statisticsRows >= 1;
    if (id == cmd::kGenerateHtmlReport)
        return c.selectedSuperSpots >= 1;
    if (In(id, {cmd::kAnalysisSets, cmd::kSpotExpressions}))
        return c.currentStepId >= 111 && c.statisticsRows >= 1 && c.experimentPageShown;
    if (In(id, {cmd::kLoadPickerImage, cmd::kExportPickListSubmenu}))
        return c.currentStepId >= 103 && oneGel;
    // Without the image tool nothing can be acquired: the item that the
    // start-up disabled stays disabled.
    if (id == cmd::kAcquireBrukerPickerImage)
        return c.imageToolAvailable && c.currentStepId >= 103 && oneGel;
    // The spot cutter wizard works on the active experiment's selected gel.
    if (id == cmd::kSpotCutterWizard)
        return c.windowActive;
    if (In(id, {cmd::kRedoPickerImageMatching, cmd::kTransformSpotsToPickerImage}))
        return c.pickerPageShown;
    if (In(id, {cmd::kTakeToZoomView, cmd::kTakeToZoomViewAndTable, cmd::kIncludeInAnalysis, cmd::kRemoveFromAnalysis,
                cmd::kDeleteGelImages, cmd::kDetectSpots, cmd::kClearSpots, cmd::kImageSubmenu,
                cmd::kCropPolygonSubmenu, cmd::kCalibrationSubmenu}))
        return gelsNoWizard;
    if (id == cmd::kRemoveFromView)
        return c.selectedViews >= 1;
    if (id == cmd::kRemoveAllFromView)
        return c.views >= 1;
    if (In(id, {cmd::kToggleColorMode, cmd::kColorScheme}))
        return c.gels >= 1;
    if (id == cmd::kFindSpot)
        return oneView || c.statisticsRows >= 1;
    if (In(id, {cmd::kSelectAllSpots, cmd::kDeselectAllSpots, cmd::kInvertSpotSelection}))
        return c.hasSelection;
    if (id == cmd::kEditReferenceMarker)
        return c.gels >= 1;
    if (id == cmd::kReplicateQualityTest)
        return c.gels == 2;
    if (id == cmd::kLinkMfaGels)
        return c.gels >= 2;
    if (In(id, {cmd::kMarkAsPooledStandard, cmd::kUnlinkImages, cmd::kEditPuzzleInfo}))
        return gelsNoWizard;
    if (id == cmd::kCreateCropPolygon)
        return oneGel && oneView && !c.gelIsAverage;
    if (id == cmd::kPasteCropPolygon)
        return c.cropClipboardFilled;
    if (In(id, {cmd::kParameterWizard, cmd::kPreMatchingFilter}))
        return oneView && oneGel && c.gelAllowsSpotEditing;
    if (id == cmd::kClearSelectedMatch)
        return c.hasCurrentPairMatch;
    if (In(id, {cmd::kRecalculatePrimaryVectors, cmd::kRecalculateSecondaryVectors}))
        return c.hasMatch;
    if (id == cmd::kDatabaseSettings)
        return !c.windowActive;
    if (id == cmd::kCopyCropPolygon)
        return oneGel && c.gelHasCropPolygon;
    if (In(id, {cmd::kEditCalibrationPoints, cmd::kRemoveAllCalibrationPoints}))
        return !c.calibrationEditorOpen && oneGel && oneView && !c.gelIsAverage;
    if (id == cmd::kCopyCalibrationPoints)
        return oneGel && c.gelCalibrated;
    if (id == cmd::kPasteCalibrationPoints)
        return c.calibrationClipboardCalibrated;
    if (id == cmd::kMfaSubmenu)
        return c.mfaExperiment;
    if (In(id, {cmd::kReactivateSelectedSpots, cmd::kDeactivateSelectedSpots}))
        return c.hasSelection && c.selectionNotEmpty && c.currentStepId == 103;
    if (id == cmd::kRecalculatePreMatchNormalization)
        return c.gels >= 1 && c.currentStepId == 102;
    if (In(id, {cmd::kCreateDatabase, cmd::kConnectToDatabase}))
        return !c.windowActive && c.dataSourceRegistered;
    if (id == cmd::kImportDatabase)
        return !c.windowActive && c.databaseOpen && c.sqlServerEngine;
    if (In(id, {cmd::kSelectSpotsTool, cmd::kGrowSpotsTool, cmd::kShrinkSpotsTool}))
        return oneGel;
    if (In(id, {cmd::kDrawSpotsTool, cmd::kSplitSpotsTool, cmd::kMergeSpotsTool, cmd::kDeleteSpotsTool}))
        return oneGel && c.gelAllowsSpotEditing;
    return std::nullopt;
}

}  // namespace

std::optional<bool> CommandEnabled(int id, const CommandContext& context)
{
    const bool experimentCommand = id >= cmd::kFirstExperimentCommand && id <= cmd::kLastExperimentCommand;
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
