#pragma once

#include "app/CommandTable.h"

#include <string>

// The handlers the command table (app/CommandTable.cpp) names: the frame's
// part of each command (FrameCommands.cpp) and the experiment window's part
// (ExperimentWindowCommands.cpp, ExperimentWindowGelView.cpp). Each is named
// by exactly the rows whose command it does; nothing else calls them.
namespace commands {

// ---- the frame's part ---------------------------------------------------------
// Passes the command to the active window's RunCommand, which runs the row's
// window work.
bool RunOnWindow(CommandCall& call);
// A check item that the views read when the common end repaints them.
bool ViewsReadTheCheck(CommandCall& call);
bool CloseExperiment(CommandCall& call);
// Passed on to the one selected view, or to the window's current component.
bool ResendToSelectedView(CommandCall& call);
bool ResendToCurrentComponent(CommandCall& call);
// At most one spot tool is on; the views read the chosen tool.
bool SwitchSpotTool(CommandCall& call);
bool OpenParameterWizard(CommandCall& call);
bool ImportSuperSpotMetadata(CommandCall& call);
bool GenerateHtmlReport(CommandCall& call);
bool RunReplicateQualityTest(CommandCall& call);
bool OpenSpotCutterWizard(CommandCall& call);
bool SendPlateToIdentificationServer(CommandCall& call);
bool ImportIdentificationData(CommandCall& call);
bool ShowColourScheme(CommandCall& call);
bool WarnAboutSpotOutlines(CommandCall& call);

bool ChooseExperiment(CommandCall& call);
bool ImportExperiment(CommandCall& call);
bool ExportExperiment(CommandCall& call);
bool ShowMetadataKeys(CommandCall& call);
bool ShowMetadataPanel(CommandCall& call);
bool ShowLabelProperties(CommandCall& call);
bool ShowHtmlReportSettings(CommandCall& call);
bool ExitProgram(CommandCall& call);
bool ShowAbout(CommandCall& call);
bool DumpSystemConfiguration(CommandCall& call);
bool ChangeDatabaseSettings(CommandCall& call);
bool CreateDatabase(CommandCall& call);
bool ConnectToDatabase(CommandCall& call);
bool ImportDatabase(CommandCall& call);
bool SetDefaultImagesFolder(CommandCall& call);
bool ReloadExperiment(CommandCall& call);
bool ShowOperationHistory(CommandCall& call);
bool DeleteOperationHistory(CommandCall& call);
bool SetProteinScapeLogin(CommandCall& call);
bool SetupIdentificationServer(CommandCall& call);
bool ChooseBackground(CommandCall& call);
bool SetCompactMatchMatrix(CommandCall& call);
bool ToggleToolbars(CommandCall& call);

// ---- the experiment window's part ---------------------------------------------
bool ExportSpotTable(ExperimentWindow& window, int id);
bool RunPickerCommand(ExperimentWindow& window, int id);
bool InvertImages(ExperimentWindow& window, int id);
bool RotateImages(ExperimentWindow& window, int id);
bool FlipImages(ExperimentWindow& window, int id);
bool AddGelsWithWizard(ExperimentWindow& window, int id);
bool DeleteGels(ExperimentWindow& window, int id);
bool NewMfaGroupSet(ExperimentWindow& window, int id);
bool LinkMfaGels(ExperimentWindow& window, int id);
bool UnlinkImages(ExperimentWindow& window, int id);
bool MarkAsPooledStandard(ExperimentWindow& window, int id);
bool DeleteCropPolygon(ExperimentWindow& window, int id);
bool CopyCropPolygon(ExperimentWindow& window, int id);
bool PasteCropPolygon(ExperimentWindow& window, int id);
bool EditPuzzleInfo(ExperimentWindow& window, int id);
bool RemoveAllCalibrationPoints(ExperimentWindow& window, int id);
bool CopyCalibrationPoints(ExperimentWindow& window, int id);
bool PasteCalibrationPoints(ExperimentWindow& window, int id);
bool ShowFindSpotDialog(ExperimentWindow& window, int id);
bool SelectAllSpots(ExperimentWindow& window, int id);
bool DeselectAllSpots(ExperimentWindow& window, int id);
bool InvertSpotSelection(ExperimentWindow& window, int id);
// Reactivate (cmd::kReactivateSelectedSpots) or deactivate the selection.
bool SetSelectedSpotsActive(ExperimentWindow& window, int id);
bool ShowSuperSpotMetadata(ExperimentWindow& window, int id);
bool DetectSpots(ExperimentWindow& window, int id);
// Why Detect Spots finds nothing to do among the selected gels, or empty.
std::string SpotsAlreadyDetected(ExperimentWindow& window);
bool ClearSpots(ExperimentWindow& window, int id);
bool RecalculatePreMatchNormalization(ExperimentWindow& window, int id);
bool ClearMatchMatrix(ExperimentWindow& window, int id);
bool ClearSelectedMatch(ExperimentWindow& window, int id);
bool RecalculateVectors(ExperimentWindow& window, int id);
// Take to Zoom View, and with cmd::kTakeToZoomViewAndTable into the table too.
bool TakeToZoomView(ExperimentWindow& window, int id);
// Include in (cmd::kIncludeInAnalysis) or remove from the analysis.
bool SetGelsInAnalysis(ExperimentWindow& window, int id);
bool RemoveFromView(ExperimentWindow& window, int id);
bool RemoveAllFromView(ExperimentWindow& window, int id);
// The view set's toolbars (cmd::kToggleToolbars) or scroll bars.
bool ToggleBars(ExperimentWindow& window, int id);
bool ShowCrossHair(ExperimentWindow& window, int id);
bool ToggleColourMode(ExperimentWindow& window, int id);
bool CycleSpotIds(ExperimentWindow& window, int id);
bool ToggleOverlay(ExperimentWindow& window, int id);
bool ToggleSpotColours(ExperimentWindow& window, int id);
// Every selected gel still grey changes to colour display.
bool ShowGelsInColour(ExperimentWindow& window, int id);
bool ShowSpotExpressions(ExperimentWindow& window, int id);
bool ShowAnalysisSets(ExperimentWindow& window, int id);

}  // namespace commands
