#include "app/CommandDispatch.h"

#include "app/CommandEnable.h"
#include "compare/ConfidenceLevels.h"
#include "gui/CommandIds.h"

#include <array>
#include <cstdio>

#include <wx/event.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/window.h>

namespace {

using N = CommandNeed;
using W = CommandWrap;

constexpr std::array kActions = {
    // File
    CommandAction{cmd::kExportImageToClipboard, N::OneView, W::ResendToView, nullptr},
    CommandAction{cmd::kExportImageToFile, N::OneView, W::ResendToView, nullptr},
    CommandAction{cmd::kPrint, N::Component, W::None, nullptr},
    CommandAction{cmd::kExportTableToFile, N::None, W::None, nullptr},
    CommandAction{cmd::kGenerateHtmlReport, N::None, W::None, nullptr},
    CommandAction{cmd::kLoadPickerImage, N::OneGel, W::None, nullptr},
    CommandAction{cmd::kAcquireBrukerPickerImage, N::OneGel, W::None, nullptr},
    CommandAction{cmd::kRedoPickerImageMatching, N::None, W::Busy, nullptr},
    CommandAction{cmd::kTransformSpotsToPickerImage, N::None, W::Busy, nullptr},
    CommandAction{cmd::kPickListToExcel, N::OneGel, W::None, nullptr},
    CommandAction{cmd::kPickListToCortinel, N::OneGel, W::None, nullptr},
    CommandAction{cmd::kPickListToGelPix, N::OneGel, W::None, nullptr},
    CommandAction{cmd::kPickListToEttan, N::OneGel, W::None, nullptr},
    CommandAction{cmd::kPickListToProteinScape, N::OneGel, W::None, nullptr},
    CommandAction{cmd::kPickListToProteineer, N::OneGel, W::None, nullptr},
    CommandAction{cmd::kPickListToXcise, N::OneGel, W::None, nullptr},
    CommandAction{cmd::kPickListToProPic, N::OneGel, W::None, nullptr},
    CommandAction{cmd::kSendPlateToSarnoquel, N::None, W::None, nullptr},
    CommandAction{cmd::kImportIdentificationData, N::None, W::None, nullptr},
    CommandAction{cmd::kImportSuperSpotMetadataValues, N::None, W::None, nullptr},
    // Edit
    CommandAction{cmd::kInvertImages, N::None, W::Busy, nullptr},
    CommandAction{cmd::kRotateImages, N::None, W::None, nullptr},
    CommandAction{cmd::kFlipHorizontally, N::None, W::Busy, nullptr},
    CommandAction{cmd::kFlipVertically, N::None, W::Busy, nullptr},
    CommandAction{cmd::kImageLoadingWizard, N::None, W::None, nullptr},
    CommandAction{cmd::kAddMfaGels, N::None, W::None, nullptr},
    CommandAction{cmd::kDeleteGelImages, N::None, W::StatusDialog, "Are you sure you want to delete selected gels?"},
    CommandAction{cmd::kNewMfaGroupSet, N::None, W::None, nullptr},
    CommandAction{cmd::kLinkMfaGels, N::None, W::Busy, nullptr},
    CommandAction{cmd::kUnlinkImages, N::None, W::Busy, nullptr},
    CommandAction{cmd::kMarkAsPooledStandard, N::None, W::Busy, nullptr},
    CommandAction{cmd::kCreateCropPolygon, N::OneView, W::ResendToView, nullptr},
    CommandAction{cmd::kDeleteCropPolygon, N::None, W::None, nullptr},
    CommandAction{cmd::kCopyCropPolygon, N::GelCropPolygon, W::None, nullptr},
    CommandAction{cmd::kPasteCropPolygon, N::CropClipboard, W::None, nullptr},
    CommandAction{cmd::kEditPuzzleInfo, N::None, W::None, nullptr},
    CommandAction{cmd::kEditCalibrationPoints, N::OneView, W::ResendToView, nullptr},
    CommandAction{cmd::kRemoveAllCalibrationPoints, N::None, W::None, nullptr},
    CommandAction{cmd::kCopyCalibrationPoints, N::GelCalibration, W::None, nullptr},
    CommandAction{cmd::kPasteCalibrationPoints, N::CalibrationClipboard, W::Busy, nullptr},
    CommandAction{cmd::kFindSpot, N::None, W::None, nullptr},
    CommandAction{cmd::kSelectAllSpots, N::Selection, W::None, nullptr},
    CommandAction{cmd::kDeselectAllSpots, N::Selection, W::None, nullptr},
    CommandAction{cmd::kInvertSpotSelection, N::Selection, W::None, nullptr},
    CommandAction{cmd::kSuperSpotMetadata, N::None, W::None, nullptr},
    // Process
    CommandAction{cmd::kDetectSpots, N::None, W::StatusDialog, nullptr},
    CommandAction{cmd::kClearSpots, N::None, W::StatusDialog, "Are you sure you want to clear spots in selected gels?"},
    CommandAction{cmd::kRecalculatePreMatchNormalization, N::None, W::StatusDialog, nullptr},
    CommandAction{cmd::kClearMatchMatrix, N::None, W::StatusDialog,
                  "Are you sure you want to delete all matches in the experiment?"},
    CommandAction{cmd::kClearSelectedMatch, N::PairMatch, W::Busy, nullptr},
    CommandAction{cmd::kRecalculatePrimaryVectors, N::Match, W::StatusDialog, nullptr},
    CommandAction{cmd::kRecalculateSecondaryVectors, N::Match, W::StatusDialog, nullptr},
    // Browse
    CommandAction{cmd::kTakeToZoomView, N::None, W::None, nullptr},
    CommandAction{cmd::kTakeToZoomViewAndTable, N::None, W::None, nullptr},
    CommandAction{cmd::kIncludeInAnalysis, N::None, W::None, nullptr},
    CommandAction{cmd::kRemoveFromAnalysis, N::None, W::None, nullptr},
    CommandAction{cmd::kRemoveAllFromView, N::None, W::None, nullptr},
    // View
    CommandAction{cmd::kToggleToolbars, N::None, W::None, nullptr},
    CommandAction{cmd::kToggleScrollbars, N::None, W::None, nullptr},
    CommandAction{cmd::kShowCrossHair, N::None, W::None, nullptr},
    CommandAction{cmd::kToggleColorMode, N::None, W::None, nullptr},
    CommandAction{cmd::kUseFilteredImageData, N::OneView, W::ResendToView, nullptr},
    CommandAction{cmd::kSynchronizeColorScheme, N::OneView, W::ResendToView, nullptr},
    CommandAction{cmd::kShowSpotIds, N::None, W::None, nullptr},
    CommandAction{cmd::kShowOverlays, N::OneView, W::None, nullptr},
    CommandAction{cmd::kSpotColorsFilledOutlined, N::None, W::None, nullptr},
    // Tools
    CommandAction{cmd::kHistogram, N::OneView, W::ResendToView, nullptr},
    CommandAction{cmd::kColorScheme, N::None, W::None, nullptr},
    CommandAction{cmd::kParameterWizard, N::None, W::None, nullptr},
    CommandAction{cmd::kSpotExpressions, N::None, W::None, nullptr},
    CommandAction{cmd::kAnalysisSets, N::None, W::None, nullptr},
    CommandAction{cmd::kPreMatchingFilter, N::OneView, W::ResendToView, nullptr},
};

}  // namespace

const CommandAction* FindCommandAction(int id)
{
    for (const CommandAction& action : kActions) {
        if (action.id == id)
            return &action;
    }
    return nullptr;
}

bool CommandNeedMet(CommandNeed need, const CommandContext& c)
{
    switch (need) {
    case N::None: return true;
    case N::OneView: return c.selectedViews == 1;
    case N::OneGel: return c.gels == 1;
    case N::TwoGels: return c.gels == 2;
    case N::Selection: return c.hasSelection;
    case N::Match: return c.hasMatch;
    case N::PairMatch: return c.hasCurrentPairMatch;
    case N::CropClipboard: return c.cropClipboardFilled;
    case N::CalibrationClipboard: return c.calibrationClipboardCalibrated;
    case N::GelCropPolygon: return c.gels == 1 && c.gelHasCropPolygon;
    case N::GelCalibration: return c.gels == 1 && c.gelCalibrated;
    case N::EditingStep: return c.hasSelection && c.currentStepId == 103;
    case N::Component: return c.hasCurrentComponent;
    }
    return false;
}

namespace {

// Whether the command came from the frame's own menus, tools or code, not
// from a window inside it that passed it up.
bool FromFrameInput(wxWindow& frame, const wxObject* source)
{
    if (source == &frame)
        return true;
    if (const auto* menu = dynamic_cast<const wxMenu*>(source)) {
        while (menu->GetParent() != nullptr)
            menu = menu->GetParent();
        return menu->GetMenuBar() != nullptr && menu->GetMenuBar()->GetFrame() == &frame;
    }
    const auto* tools = dynamic_cast<const wxToolBar*>(source);
    return tools != nullptr && tools->GetParent() == &frame;
}

}  // namespace

bool ResendEvent(wxWindow& frame, wxCommandEvent& event, wxWindow* target)
{
    if (!target || !FromFrameInput(frame, event.GetEventObject()))
        return false;
    event.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(event);
    return true;
}

std::string ReplicateQualityMessage(const ReplicateQualityReport& q)
{
    const auto percent = [](double factor) { return (factor - 1.0) * 100.0; };
    char text[1024];
    std::snprintf(text, sizeof text,
                  "Based on the %d highest intensity spot-pairs,\nan average replicate deviation of %.2f%% was "
                  "found.\nThe standard deviation of the average intensities\nfor a group with %d gels is "
                  "%.2f%%.\nThe regulatin factor between two such groups has a\nstandard deviation of "
                  "%.2f%%.\nThe selected confidence level results in a\ntrust factor of %.4g\nExponentiating the "
                  "standard deviation of the\nregulation factors with the trust factor results in\na minimal "
                  "significant regulation factor of:",
                  q.spotPairs, percent(q.replicateDeviation), q.groupSize, percent(q.groupAverageDeviation),
                  percent(q.regulationDeviation), q.trustFactor);
    return text;
}

std::string ReplicateQualityValue(const ReplicateQualityReport& q)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4g", q.minimalFactor);
    return text;
}

int SpotPairsFromField(const std::string& field)
{
    constexpr int kDefaultPairs = 500;
    const int pairs = ParsePairCount(field);
    return pairs > 0 ? pairs : kDefaultPairs;
}
