/*
 * Holds the program's commands as rows of one table: menu place, text, key, enable rule, question,
 * handler and tool button. A function for each menu makes its rows with helpers such as Item and
 * Check and chains CommandRow's setters, which fill in fields and return the row; where two
 * setters write the same field, the later call wins. BuildTable joins the menus in order and marks
 * each row with its menu. CommandTable keeps the result for the life of the program, and
 * FindCommand finds rows by id through an index that points into it. The rows only name their
 * functions; building the table runs none of them.
 */
#include "app/CommandTable.h"

#include "app/CommandEnable.h"
#include "app/CommandHandlers.h"
#include "app/ExperimentWindow.h"
#include "core/journal/WorkflowSteps.h"
#include "gui/CommandIds.h"

#include <unordered_map>

#include <wx/event.h>

// Handlers that serve several rows need the id to tell them apart: ChooseExperiment, for example,
// is named by both the New Experiment and the Open Experiment row.
int CommandCall::Id() const { return event.GetId(); }

// Gives null when there is no target or when the target is some other kind of object, so a handler
// has to test the result unless its row can only run with an experiment window. The cast needs the
// full class definition, hence the include of ExperimentWindow.h.
ExperimentWindow* CommandCall::Window() const { return dynamic_cast<ExperimentWindow*>(target); }

// Keeps the pointer and not a copy, so the text has to outlive the row; the string literals in
// this table do. It must not be null, because MenuText reads its first character.
CommandRow& CommandRow::Key(const char* keys)
{
    accelerator = keys;
    return *this;
}

// Optional: rows such as "Print..." and "Histogram..." leave it out and keep the default of the
// field.
CommandRow& CommandRow::Help(const char* text)
{
    help = text;
    return *this;
}

// Stores the rule without evaluating it. A row has room for one rule, and a second call replaces
// the first, so a combined condition needs a rule function of its own, as
// NoWindowDataSourceRegistered is for the Create Database row.
CommandRow& CommandRow::Rule(EnableRule rule)
{
    enable = rule;
    return *this;
}

// A field apart from the enable rule: setting one leaves the other as it was. The pick list rows
// state OneGel here, while the rule OneGelFromSpotEditing stands on the submenu row above them.
CommandRow& CommandRow::Needs(CommandNeed what)
{
    need = what;
    return *this;
}

// Chosen per row: flipping images is marked Busy, for example, and deleting gels StatusDialog.
// Rows that do not call this, such as "Rotate...", keep the default of the field.
CommandRow& CommandRow::Wrap(CommandWrap how)
{
    wrap = how;
    return *this;
}

// Text and condition are set together, so a question cannot end up with the condition of an
// earlier call. Rows that pass only the text take the condition from the default argument in the
// declaration.
CommandRow& CommandRow::Asks(const char* text, QuestionWhen when)
{
    question = text;
    askWhen = when;
    return *this;
}

// Takes a function and not a text, because the reason depends on the window at the time of the
// command. Detect Spots is the one row that uses it, with SpotsAlreadyDetected, whose empty result
// means there is no reason to refuse.
CommandRow& CommandRow::Refuses(CommandRefusal why)
{
    refusal = why;
    return *this;
}

// Sets scope and handler together and so overrides an earlier Runs or Works. Compact Match Matrix
// relies on this: Check first gives it window scope and ViewsReadTheCheck, and this call replaces
// both. A `work` set before stays in the row, as with Toggle Toolbars.
CommandRow& CommandRow::Frame(CommandHandler run)
{
    scope = CommandScope::Frame;
    handler = run;
    return *this;
}

// The counterpart of Frame for commands with window scope. It replaces the handler but not `work`:
// Color Scheme calls Works and then this, and ends up with ShowColourScheme as its handler and
// ShowGelsInColour still stored as its work.
CommandRow& CommandRow::Runs(CommandHandler run)
{
    scope = CommandScope::Window;
    handler = run;
    return *this;
}

// Stores the window's function and makes RunOnWindow the handler that leads to it. The scope is
// not touched: a Check row already has window scope, a plain Item keeps the default. A row that
// wants both a work and a handler of its own has to call this before Frame or Runs, otherwise
// RunOnWindow replaces that handler.
CommandRow& CommandRow::Works(WindowWork what)
{
    work = what;
    handler = &commands::RunOnWindow;
    return *this;
}

// Describes the state at the start only. Show Spots, Show Crop Lines, Show Only Active Spots and
// Animate 3D Views have it; a check row without it, such as Show Vectors, keeps the default.
CommandRow& CommandRow::Checked()
{
    checkedAtStart = true;
    return *this;
}

// Stands beside the enable rule and does not replace it: "Acquire Bruker Picker Image..." names
// ImageTool here and has a rule as well.
CommandRow& CommandRow::Client(CommandClient needed)
{
    client = needed;
    return *this;
}

// Edit Reference Marker is the one row that asks for this; its rule is AnyGel.
CommandRow& CommandRow::UncheckedWhenDisabled()
{
    uncheckWhenDisabled = true;
    return *this;
}

// `places` can join several work-flow steps with |, and the slot then holds in each of them: the
// "View" tool has slot 0 in ten steps. A row has one tool, so a second call would replace the
// first. The slot numbers of one place are spread over several menu functions, so look through all
// of them before giving a number to a new tool.
CommandRow& CommandRow::Tool(ToolPlaces places, int slot, const char* label, const char* icon, const char* shortHelp,
                             ToolKind kind)
{
    tools = places;
    toolSlot = slot;
    toolLabel = label;
    toolIcon = icon;
    toolHelp = shortHelp;
    toolKind = kind;
    return *this;
}

std::string MenuText(const CommandRow& row)
{
    std::string text = row.label;
    // wxWidgets takes what follows a tab in a menu text as the accelerator, so Open Experiment
    // becomes "Open Experiment...", a tab and "Ctrl+O". Rows without a key must not get the tab;
    // their accelerator is an empty text, not null.
    if (*row.accelerator != '\0')
        text += std::string("\t") + row.accelerator;
    return text;
}

namespace {

using namespace commands;
using N = CommandNeed;
using W = CommandWrap;

// The common start of the helpers below. It sets four fields and leaves the others at the defaults
// of CommandRow, which is what a row keeps for every setter it does not call.
CommandRow Row(int id, const char* label, MenuKind kind, int level)
{
    CommandRow row;
    row.id = id;
    row.label = label;
    row.kind = kind;
    row.level = level;
    return row;
}

// Rows of a menu, by their depth in it.
CommandRow Item(int id, const char* label, int level = 0) { return Row(id, label, MenuKind::Item, level); }
// A check row starts with a working handler, because many of them only change a state that the
// views read. A row that has more to do chains Works, Runs or Frame afterwards, which replaces
// this handler.
CommandRow Check(int id, const char* label, int level = 0)
{
    return Row(id, label, MenuKind::Check, level).Runs(&ViewsReadTheCheck);
}
// Unlike Check, this sets no handler, so each radio row has to name one; the background rows do so
// with Frame.
CommandRow Radio(int id, const char* label, int level = 0) { return Row(id, label, MenuKind::Radio, level); }
// A submenu has an id like any command, so it can carry an enable rule and FindCommand can find
// it, but it has no handler.
CommandRow Submenu(int id, const char* label, int level = 0) { return Row(id, label, MenuKind::Submenu, level); }
// Separators share the id 0 and are the one kind of row that FindCommand leaves out. They also
// have level 0, so this helper cannot put a line inside a submenu.
CommandRow Separator() { return Row(0, "", MenuKind::Separator, 0); }
// A command of no menu: a tool, or an item of a pop-up menu.
CommandRow Command(int id, const char* label) { return Row(id, label, MenuKind::Item, 0); }

namespace step = workflow_steps;

// Every step with a step tool "View" (MFA quantification has none).
constexpr ToolPlaces kViewSteps = InStep(step::kExperimentBuilding) | InStep(step::kSpotDetection) |
                                  InStep(step::kSpotEditing) | InStep(step::kPairMatching) |
                                  InStep(step::kMatchEditing) | InStep(step::kMultiMatching) |
                                  InStep(step::kSuperSpotEditing) | InStep(step::kNormalization) |
                                  InStep(step::kAverageGels) | InStep(step::kAnalysis);

// The nesting lies in the order and the level of the rows. "Spot Picker" has level 0, "Export Pick
// List To" below it level 1, and the pick list formats level 2. Moving a row, or changing its
// level, therefore puts it under another heading.
std::vector<CommandRow> FileMenu()
{
    // The setters return a reference to the temporary row a helper made, and the list copies each
    // row before that temporary ends; keeping such a reference instead would leave it dangling.
    // The picker image and pick list rows share RunPickerCommand, which gets the id to tell them
    // apart. New and Open take slots 0 and 1 of the fixed tools; slot 2 belongs to the Operation
    // History row in ToolsMenu.
    return {
        Item(cmd::kNewExperiment, "New Experiment...").Help("Create new experiment").Rule(enable::DatabaseOpen)
            .Frame(&ChooseExperiment).Tool(kFixedTool, 0, "New", "I_NEW", "New experiment"),
        Item(cmd::kOpenExperiment, "Open Experiment...").Key("Ctrl+O").Help("Open or create new experiment")
            .Rule(enable::DatabaseOpen).Frame(&ChooseExperiment).Tool(kFixedTool, 1, "Open", "I_OPEN", "Open experiment"),
        Item(cmd::kCloseExperiment, "Close Experiment").Help("Close the experiment").Rule(enable::WindowActive)
            .Runs(&CloseExperiment),
        Separator(),
        Item(cmd::kImportExperiment, "Import Experiment...").Help("Import an experiment from .exp file")
            .Rule(enable::DatabaseOpen).Frame(&ImportExperiment),
        Item(cmd::kExportExperiment, "Export Experiment...").Help("Export the experiment to a file")
            .Rule(enable::WindowActive).Frame(&ExportExperiment),
        Separator(),
        Submenu(cmd::kTableSubmenu, "Table").Rule(enable::StatisticsHaveRows),
        Item(cmd::kImportSuperSpotMetadataValues, "Import Superspot Metadata Values...", 1)
            .Help("Import superspot metadata values from .csv file").Runs(&ImportSuperSpotMetadata),
        Item(cmd::kExportTableToFile, "Export Table to File...", 1)
            .Help("Export the whole spots table (or only selected rows) to a file").Works(&ExportSpotTable),
        Item(cmd::kGenerateHtmlReport, "Generate HTML Report...", 1).Help("Generate HTML report for selected spots")
            .Rule(enable::SuperSpotsSelected).Runs(&GenerateHtmlReport),
        Submenu(cmd::kSpotPickerSubmenu, "Spot Picker"),
        Item(cmd::kLoadPickerImage, "Load Picker Image...", 1)
            .Help("Load a spot picker image from file for the selected gel image").Rule(enable::OneGelFromSpotEditing)
            .Works(&RunPickerCommand),
        Item(cmd::kAcquireBrukerPickerImage, "Acquire Bruker Picker Image...", 1)
            .Help("Scan a spot picker image for the selected gel image")
            .Rule(enable::OneGelFromSpotEditingWithImageTool).Client(CommandClient::ImageTool).Works(&RunPickerCommand),
        Item(cmd::kRedoPickerImageMatching, "Redo Picker Image Matching", 1)
            .Help("Recalculate primary and secondory vectors for picker image match").Rule(enable::PickerPageShown)
            .Wrap(W::Busy).Works(&RunPickerCommand),
        Item(cmd::kTransformSpotsToPickerImage, "Transform Spots to Picker Image", 1)
            .Help("Transform spots from original image to the picker image").Rule(enable::PickerPageShown)
            .Wrap(W::Busy).Works(&RunPickerCommand),
        Submenu(cmd::kExportPickListSubmenu, "Export Pick List To", 1).Rule(enable::OneGelFromSpotEditing),
        Item(cmd::kPickListToCortinel, "Marvello Cortinel ...", 2)
            .Help("Export the pick list to Marvello Cortinel .csv file format").Needs(N::OneGel)
            .Works(&RunPickerCommand),
        Item(cmd::kPickListToGelPix, "Genetix GelPix...", 2)
            .Help("Export the pick list to Genetix GelPix .csv file format").Needs(N::OneGel).Works(&RunPickerCommand),
        Item(cmd::kPickListToEttan, "Amersham Ettan...", 2)
            .Help("Export the pick list to Amersham Ettan .txt file format").Needs(N::OneGel).Works(&RunPickerCommand),
        Item(cmd::kPickListToXcise, "Shimadzu Xcise...", 2)
            .Help("Export the pick list to Shimadzu Xcise .tds file format").Needs(N::OneGel).Works(&RunPickerCommand),
        Item(cmd::kPickListToProPic, "Genomic Solutions ProPic...", 2)
            .Help("Export the pick list to Genomic Solutions ProPic .tds file format").Needs(N::OneGel)
            .Works(&RunPickerCommand),
        Item(cmd::kPickListToProteinScape, "Bruker ProteinScape...", 2)
            .Help("Export the pick list to the Bruker ProteinScape Database").Client(CommandClient::ProteinScape)
            .Needs(N::OneGel).Works(&RunPickerCommand),
        Item(cmd::kPickListToProteineer, "Bruker Proteineer SP...", 2).Help("Export to Bruker Proteineer SP")
            .Needs(N::OneGel).Works(&RunPickerCommand),
        Item(cmd::kPickListToExcel, "Excel via OLE...", 2)
            .Help("Start Microsoft Excel and export the pick list to it").Needs(N::OneGel).Works(&RunPickerCommand),
        Item(cmd::kSpotCutterWizard, "Spot Cutter Wizard...", 1).Rule(enable::WindowActive)
            .Runs(&OpenSpotCutterWizard),
        Submenu(cmd::kSarnoquelSubmenu, "Sarnoquel"),
        Item(cmd::kSendPlateToSarnoquel, "Send Plate to Sarnoquel", 1).Help("Send Plate to Sarnoquel")
            .Rule(enable::WindowActive).Runs(&SendPlateToIdentificationServer),
        Item(cmd::kImportIdentificationData, "Import Identification Data from Sarnoquel", 1)
            .Help("Import Identification Data from Sarnoquel").Rule(enable::WindowActive)
            .Runs(&ImportIdentificationData),
        Separator(),
        Submenu(cmd::kExportImageSubmenu, "Export Image").Rule(enable::OneViewOneGel),
        Item(cmd::kExportImageToClipboard, "To Clipboard", 1)
            .Help("Copy the content of the selected zoom window in a screen resolution to the clipboard")
            .Needs(N::OneView).Runs(&ResendToSelectedView),
        Item(cmd::kExportImageToFile, "To File...", 1)
            .Help("Save the content of the selected zoom window in a original resolution to a file")
            .Needs(N::OneView).Runs(&ResendToSelectedView),
        Item(cmd::kPrint, "Print...").Rule(enable::HasCurrentComponent).Runs(&ResendToCurrentComponent),
        Separator(),
        Item(cmd::kMetadataKeys, "Metadata Keys...").Rule(enable::DatabaseOpen).Frame(&ShowMetadataKeys),
        Separator(),
        Item(cmd::kExit, "E&xit").Key("Alt-X").Frame(&ExitProgram),
    };
}

// Rows here often leave the rule to the submenu above them: "Invert" and "Rotate..." have none,
// but "Image" has GelsWithoutWizard. Other rows add a narrower one, as "Paste" under "Crop
// Polygon" does with CropClipboardFilled. When moving a row out of its submenu, check whether it
// then needs a rule of its own.
std::vector<CommandRow> EditMenu()
{
    // Two pairs of rows share one function and differ by id: the two flips, and Deactivate and
    // Reactivate Selected Spots. The latter two ask their question under the condition
    // TwoOrMoreSuperSpots, while Delete Gel Images gives none and so uses the default. Creating a
    // crop polygon and editing calibration points are passed to the selected view with Runs; the
    // other crop and calibration items work on the window, except Show Points, which is a plain
    // check.
    return {
        Submenu(cmd::kImageSubmenu, "Image").Rule(enable::GelsWithoutWizard),
        Item(cmd::kInvertImages, "Invert", 1).Help("Invert images").Wrap(W::Busy).Works(&InvertImages),
        Item(cmd::kRotateImages, "Rotate...", 1).Help("Rotate images").Works(&RotateImages),
        Item(cmd::kFlipHorizontally, "Flip Horizontally", 1).Help("Flip images horizontally").Wrap(W::Busy)
            .Works(&FlipImages),
        Item(cmd::kFlipVertically, "Flip Vertically", 1).Help("Flip images vertically").Wrap(W::Busy)
            .Works(&FlipImages),
        Item(cmd::kImageLoadingWizard, "Image Loading Wizard...").Rule(enable::WindowActive)
            .Works(&AddGelsWithWizard),
        Item(cmd::kDeleteGelImages, "Delete Gel Images").Help("Remove selected images from the experiment")
            .Rule(enable::GelsWithoutWizard).Asks("Are you sure you want to delete selected gels?")
            .Wrap(W::StatusDialog).Works(&DeleteGels),
        Separator(),
        Submenu(cmd::kMfaSubmenu, "MFA").Rule(enable::MfaExperiment),
        Item(cmd::kNewMfaGroupSet, "New MFA Group Set", 1).Help("Add new MFA group set").Works(&NewMfaGroupSet),
        Item(cmd::kLinkMfaGels, "Link MFA Gels", 1).Help("Link selected images to one MFA gel")
            .Rule(enable::TwoOrMoreGels).Wrap(W::Busy).Works(&LinkMfaGels),
        Item(cmd::kUnlinkImages, "Unlink Images", 1).Help("Remove selected images from any MFA gels")
            .Rule(enable::GelsWithoutWizard).Wrap(W::Busy).Works(&UnlinkImages),
        Item(cmd::kMarkAsPooledStandard, "Mark as Pooled Standard", 1)
            .Help("Mark selected images as Internal Pooled Standard").Rule(enable::GelsWithoutWizard).Wrap(W::Busy)
            .Works(&MarkAsPooledStandard),
        Separator(),
        Submenu(cmd::kCropPolygonSubmenu, "Crop Polygon").Rule(enable::GelsWithoutWizard),
        Item(cmd::kCreateCropPolygon, "Create", 1).Help("Create a crop polygon").Rule(enable::CropPolygonCanBeDrawn)
            .Runs(&ResendToSelectedView),
        Item(cmd::kDeleteCropPolygon, "Delete", 1).Help("Delete crop polygons").Works(&DeleteCropPolygon),
        Item(cmd::kCopyCropPolygon, "Copy", 1).Help("Copy the crop polygon from the selected image")
            .Rule(enable::GelHasCropPolygon).Works(&CopyCropPolygon),
        Item(cmd::kPasteCropPolygon, "Paste", 1).Help("Paste the crop polygon to all selected images")
            .Rule(enable::CropClipboardFilled).Works(&PasteCropPolygon),
        Item(cmd::kEditPuzzleInfo, "Edit Puzzle Info...").Help("Edit the puzzle info")
            .Rule(enable::GelsWithoutWizard).Works(&EditPuzzleInfo),
        Separator(),
        Submenu(cmd::kCalibrationSubmenu, "Calibration").Rule(enable::GelsWithoutWizard),
        Item(cmd::kEditCalibrationPoints, "Edit Points", 1).Help("Edit calibration points")
            .Rule(enable::CalibrationCanBeEdited).Runs(&ResendToSelectedView),
        Item(cmd::kRemoveAllCalibrationPoints, "Remove All Points", 1).Help("Remove all calibration points")
            .Rule(enable::CalibrationCanBeEdited).Works(&RemoveAllCalibrationPoints),
        Check(cmd::kShowCalibrationPoints, "Show Points", 1).Help("Show calibration points"),
        Item(cmd::kCopyCalibrationPoints, "Copy Points", 1).Help("Copy the calibration points from the selected image")
            .Rule(enable::GelCalibrated).Works(&CopyCalibrationPoints),
        Item(cmd::kPasteCalibrationPoints, "Paste Points", 1)
            .Help("Paste the calibration points to all selected images").Rule(enable::CalibrationClipboardCalibrated)
            .Wrap(W::Busy).Works(&PasteCalibrationPoints),
        Check(cmd::kEditReferenceMarker, "Edit Reference Marker").Help("Adds or delete reference markers")
            .Rule(enable::AnyGel).UncheckedWhenDisabled(),
        Separator(),
        Item(cmd::kFindSpot, "Find Spot...").Key("Ctrl+F").Help("Search for a specified spot")
            .Rule(enable::OneViewOrStatistics).Works(&ShowFindSpotDialog),
        Item(cmd::kSelectAllSpots, "Select All Spots").Help("Select all spots in choosen gels")
            .Rule(enable::SelectionExists).Works(&SelectAllSpots),
        Item(cmd::kDeselectAllSpots, "Deselect All Spots").Key("Esc").Help("Deselect all spots")
            .Rule(enable::SelectionExists).Works(&DeselectAllSpots),
        Item(cmd::kInvertSpotSelection, "Invert Spot Selection").Key("*").Help("Invert the spot selection")
            .Rule(enable::SelectionExists).Works(&InvertSpotSelection),
        Separator(),
        Item(cmd::kDeactivateSelectedSpots, "Deactivate Selected Spots").Key("Del").Help("Delete selected spots")
            .Rule(enable::SpotsSelectedWhileEditing)
            .Asks("Are you sure you want to deactivate selected spots?", QuestionWhen::TwoOrMoreSuperSpots)
            .Wrap(W::Busy).Works(&SetSelectedSpotsActive),
        Item(cmd::kReactivateSelectedSpots, "Reactivate Selected Spots").Key("Ins")
            .Help("Make deleted or not active spots active again").Rule(enable::SpotsSelectedWhileEditing)
            .Asks("Are you sure you want to activate selected spots?", QuestionWhen::TwoOrMoreSuperSpots)
            .Wrap(W::Busy).Works(&SetSelectedSpotsActive),
        Separator(),
        Item(cmd::kMetadataPanel, "Metadata...").Help("View and edit annotations").Rule(enable::WindowActive)
            .Frame(&ShowMetadataPanel),
    };
}

// Every command here is window work, reached through RunOnWindow. Clear Selected Match is wrapped
// as Busy, the others as StatusDialog.
std::vector<CommandRow> ProcessMenu()
{
    // Detect Spots has a refusal where Clear Spots and Clear Match Matrix have a question. Its
    // tool takes slot 1 of the spot detection step, between "View" in slot 0 and "Wizard" in slot
    // 2, which BrowseMenu and ToolsMenu define. The two Recalculate Vectors rows share one
    // function and rely on the id.
    return {
        Item(cmd::kDetectSpots, "Detect Spots").Help("Detect spots").Rule(enable::GelsWithoutWizard)
            .Refuses(&SpotsAlreadyDetected).Wrap(W::StatusDialog).Works(&DetectSpots)
            .Tool(InStep(step::kSpotDetection), 1, "Detect", "I_DETECT", "Detect spots"),
        Item(cmd::kClearSpots, "Clear Spots").Help("Clear spots").Rule(enable::GelsWithoutWizard)
            .Asks("Are you sure you want to clear spots in selected gels?").Wrap(W::StatusDialog).Works(&ClearSpots),
        Item(cmd::kRecalculatePreMatchNormalization, "Recalculate Pre-Match Normalization")
            .Help("Recalculate Pre-Match Normalization").Rule(enable::AnyGelInSpotDetection).Wrap(W::StatusDialog)
            .Works(&RecalculatePreMatchNormalization),
        Separator(),
        Item(cmd::kClearMatchMatrix, "Clear Match Matrix").Help("Clear the match matrix").Rule(enable::WindowActive)
            .Asks("Are you sure you want to delete all matches in the experiment?").Wrap(W::StatusDialog)
            .Works(&ClearMatchMatrix),
        Item(cmd::kClearSelectedMatch, "Clear Selected Match").Help("Clear the selected match")
            .Rule(enable::CurrentPairMatch).Wrap(W::Busy).Works(&ClearSelectedMatch),
        Item(cmd::kRecalculatePrimaryVectors, "Recalculate Primary Vectors").Help("Recreate pair-matches")
            .Rule(enable::MatchExists).Wrap(W::StatusDialog).Works(&RecalculateVectors),
        Item(cmd::kRecalculateSecondaryVectors, "Recalculate Secondary Vectors").Key("Ctrl+R").Help("Rewarp overlays")
            .Rule(enable::MatchExists).Wrap(W::StatusDialog).Works(&RecalculateVectors),
    };
}

// All items here are window work without a question or a wrap.
std::vector<CommandRow> BrowseMenu()
{
    // Both Take to Zoom View rows run TakeToZoomView, and both analysis rows run
    // SetGelsInAnalysis; the id decides between the variants, so a new row that reuses one of
    // these functions also needs a case for its id there. Only the first row has a tool, which
    // kViewSteps places in each step it lists.
    return {
        Item(cmd::kTakeToZoomView, "Take to Zoom View").Help("Take selected images to the zoom view")
            .Rule(enable::GelsWithoutWizard).Works(&TakeToZoomView)
            .Tool(kViewSteps, 0, "View", "I_ZOOMVIEW", "Take to zoomview"),
        Item(cmd::kTakeToZoomViewAndTable, "Take to Zoom View and Table")
            .Help("Take selected images to the zoom view and put them in the table").Rule(enable::GelsWithoutWizard)
            .Works(&TakeToZoomView),
        Item(cmd::kRemoveFromView, "Remove from View").Help("Close selected components").Rule(enable::SelectedViews)
            .Works(&RemoveFromView),
        Item(cmd::kRemoveAllFromView, "Remove All from View").Help("Close all shown components")
            .Rule(enable::AnyView).Works(&RemoveAllFromView),
        Separator(),
        Item(cmd::kIncludeInAnalysis, "Include in Analysis").Help("Include spots from selected gels in analysis")
            .Rule(enable::GelsWithoutWizard).Works(&SetGelsInAnalysis),
        Item(cmd::kRemoveFromAnalysis, "Remove from Analysis").Help("Remove spots from selected gels from analysis")
            .Rule(enable::GelsWithoutWizard).Works(&SetGelsInAnalysis),
    };
}

// Mostly check rows, in two sorts. Those with no handler call, such as Show Vectors or Show Simple
// Ids, keep ViewsReadTheCheck from the Check helper. The others, such as Show Cross Hair or Show
// Overlays, replace it with window work, a resend to the selected view or a handler in the frame.
std::vector<CommandRow> ViewMenu()
{
    // In the first row the order counts: Works stores ToggleBars and sets RunOnWindow, then Frame
    // puts ToggleToolbars in as handler and gives the row frame scope, with ToggleBars still
    // stored. Swapped, RunOnWindow would be the handler. Toggle Scrollbars has the same work but
    // no Frame, so it stays with RunOnWindow. The three background rows share ChooseBackground and
    // differ by id.
    return {
        // Without a view set the frame's own tool row.
        Item(cmd::kToggleToolbars, "Toggle Toolbars").Key("Ctrl+T").Help("Show/hide toolbars").Works(&ToggleBars)
            .Frame(&ToggleToolbars),
        Item(cmd::kToggleScrollbars, "Toggle Scrollbars").Key("B").Help("Show/hide scrollbars").Works(&ToggleBars),
        Check(cmd::kShowCrossHair, "Show Cross Hair").Key("C").Help("Show/hide cross hairs").Works(&ShowCrossHair),
        Separator(),
        Item(cmd::kToggleColorMode, "Toggle Color Mode").Key("K").Help("Use either gray value or color display")
            .Rule(enable::AnyGel).Works(&ToggleColourMode),
        Check(cmd::kUseFilteredImageData, "Use Filtered Image").Key("Ctrl+I")
            .Help("Use either raw or median-filtered image data in display").Needs(N::OneView)
            .Runs(&ResendToSelectedView),
        Item(cmd::kLabelProperties, "Label Properties...").Help("Sets label font and colors...")
            .Frame(&ShowLabelProperties),
        Check(cmd::kShowCropLines, "Show Crop Lines").Key("X").Help("Show the crop polygon").Checked(),
        Check(cmd::kShowSpots, "Show Spots").Key("S").Help("Show the spots").Checked(),
        Check(cmd::kShowOnlyActiveSpots, "Show Only Active Spots").Key("Ctrl+S").Help("Show only active spots")
            .Checked(),
        Check(cmd::kShowSpotIds, "Show Spot Ids").Key("I").Help("Show spot names or ids").Works(&CycleSpotIds),
        Check(cmd::kShowSimpleIds, "Show Simple Ids").Key("E").Help("Show simple ids"),
        Check(cmd::kShowSpotOutlines, "Show Spot Outlines").Key("O").Help("Show the spot outlines")
            .Runs(&WarnAboutSpotOutlines),
        Check(cmd::kHighlightPickedSpots, "Highlight Picked Spots").Help("Highlight spots that already has been picked"),
        Check(cmd::kShowTransparent3D, "Show Transparent 3D").Key("T"),
        Check(cmd::kPointSelectedSpots, "Point Selected Spots").Key("Z").Help("Point selected spots"),
        Separator(),
        Submenu(cmd::kVectorsSubmenu, "Vectors"),
        Check(cmd::kShowVectors, "Show Vectors", 1).Key("V").Help("Show the identification vectors"),
        Check(cmd::kHidePrimaryVectors, "Hide Primary Vectors", 1).Key("Alt+V").Help("Hide the primary vectors"),
        Check(cmd::kHideSecondaryVectors, "Hide Secondary Vectors", 1).Key("Shift+V")
            .Help("Hide the secondary vectors"),
        Check(cmd::kHideHandMatchVectors, "Hide Hand-Match Vectors", 1).Key("Shift+Alt+V")
            .Help("Hide the hand-match vectors"),
        Check(cmd::kShowTransformationGrids, "Show Transformation Grids").Key("G").Help("Show transformation grids"),
        Check(cmd::kShowOverlays, "Show Overlays").Key("Ctrl+W").Help("Show overlays").Needs(N::OneView)
            .Works(&ToggleOverlay),
        Check(cmd::kSpotColorsFilledOutlined, "Spot Colors Filled/Outlined").Key("D")
            .Help("Color spots by expression ratio").Works(&ToggleSpotColours),
        Separator(),
        Check(cmd::kSynchronizeColorScheme, "Synchronize Color Scheme").Help("Synchronize color scheme")
            .Needs(N::OneView).Runs(&ResendToSelectedView),
        Check(cmd::kSynchronize3DViews, "Synchronize 3D Views").Help("Synchronize 3D views"),
        Check(cmd::kAnimate3DViews, "Animate 3D Views").Help("Animate 3D views").Checked(),
        Separator(),
        Submenu(cmd::kBackgroundSubmenu, "Background"),
        Radio(cmd::kNoBackground, "No Background", 1).Help("Show no background image").Frame(&ChooseBackground),
        Radio(cmd::kGrayBackground, "Gray Background", 1).Help("Show gray background image").Frame(&ChooseBackground),
        Radio(cmd::kColoredBackground, "Colored Background", 1).Help("Show colored background image")
            .Frame(&ChooseBackground),
        Check(cmd::kCompactMatchMatrix, "Compact Match Matrix").Help("Do not display empty colums for average gels.")
            .Frame(&SetCompactMatchMatrix),
    };
}

// Mixes all the ways to name a handler: Operation History belongs to the frame, Histogram is
// resent to the selected view, and Spot Expressions and Analysis Sets are window work.
std::vector<CommandRow> ToolsMenu()
{
    // Color Scheme needs Works before Runs, so that ShowColourScheme stays the handler and
    // ShowGelsInColour is kept as the work; the other way round RunOnWindow would take the
    // handler's place. The Parameter Wizard tool has slot 2 of the spot detection step, after
    // "View" and "Detect", and Analysis Sets has slot 1 of the analysis step, after "View".
    return {
        Item(cmd::kOperationHistory, "Operation History / Undo...")
            .Help("Show operations history and optionally restore the old state").Rule(enable::DatabaseOpen)
            .Frame(&ShowOperationHistory).Tool(kFixedTool, 2, "History", "I_HISTORY", "Operation history / Undo"),
        Separator(),
        Item(cmd::kHistogram, "Histogram...").Key("H").Rule(enable::OneViewOneGel).Runs(&ResendToSelectedView),
        Item(cmd::kColorScheme, "Color Scheme...").Key("R").Rule(enable::AnyGel).Works(&ShowGelsInColour)
            .Runs(&ShowColourScheme),
        Separator(),
        Item(cmd::kParameterWizard, "Parameter Wizard...").Key("J").Rule(enable::OneViewOneGelForSpotEditing)
            .Runs(&OpenParameterWizard).Tool(InStep(step::kSpotDetection), 2, "Wizard", "I_PARWIZ", "Parameter wizard"),
        Item(cmd::kSpotExpressions, "Spot Expressions...").Key("Y").Rule(enable::AnalysisOnExperimentPage)
            .Works(&ShowSpotExpressions),
        Item(cmd::kAnalysisSets, "Analysis Sets...").Key("Q").Rule(enable::AnalysisOnExperimentPage)
            .Works(&ShowAnalysisSets)
            .Tool(InStep(step::kAnalysis), 1, "Analysis Sets", "I_ANSETS", "Show analysis sets dialog"),
        Separator(),
        Item(cmd::kReplicateQualityTest, "Replicate Quality Test...").Rule(enable::TwoGels)
            .Runs(&RunReplicateQualityTest),
    };
}

// Every item here has frame scope, so none of them goes through RunOnWindow.
std::vector<CommandRow> OptionsMenu()
{
    // The commands that change, create, connect to or import a database, and the one that deletes
    // the history, carry rules of the NoWindow family, unlike Set Default Images Folder, whose
    // rule is DatabaseOpen. The last three rows have no rule; of these, the ProteinScape login
    // names a client it needs.
    return {
        Item(cmd::kDatabaseSettings, "Database Settings...").Help("Change database settings").Rule(enable::NoWindow)
            .Frame(&ChangeDatabaseSettings),
        Item(cmd::kCreateDatabase, "Create Database...").Help("Create a new database")
            .Rule(enable::NoWindowDataSourceRegistered).Frame(&CreateDatabase),
        Item(cmd::kConnectToDatabase, "Connect to Database...")
            .Help("Provide login and password to connect to the database").Rule(enable::NoWindowDataSourceRegistered)
            .Frame(&ConnectToDatabase),
        Item(cmd::kImportDatabase, "Import Database...").Help("Import database from an older version of Tessarune")
            .Rule(enable::NoWindowSqlServerDatabase).Frame(&ImportDatabase),
        Separator(),
        Item(cmd::kSetDefaultImagesFolder, "Set Default Images Folder...").Help("Set the default images folder")
            .Rule(enable::DatabaseOpen).Frame(&SetDefaultImagesFolder),
        Item(cmd::kDeleteOperationHistory, "Delete Operation History...")
            .Help("Delete operation history up to selected date").Rule(enable::NoWindowDatabaseOpen)
            .Frame(&DeleteOperationHistory),
        Separator(),
        Item(cmd::kIdentificationServerSetup, "Setup Sarnoquel Connection...")
            .Help("Setup the connection to the Sarnoquel server.").Frame(&SetupIdentificationServer),
        Item(cmd::kProteinScapeLogin, "Set Bruker ProteinScape Login...")
            .Help("Provide login and password to connect to the Bruker ProteinScape database")
            .Client(CommandClient::ProteinScape).Frame(&SetProteinScapeLogin),
        Item(cmd::kHtmlReportSettings, "HTML Report Settings...")
            .Help("Edit the user defined settings of the HTML report").Frame(&ShowHtmlReportSettings),
    };
}

// Both commands are the frame's and carry no enable rule.
std::vector<CommandRow> HelpMenu()
{
    return {
        Item(cmd::kDumpSystemConfiguration, "Dump System Configuration...")
            .Help("Dump the system configuration to file").Frame(&DumpSystemConfiguration),
        Separator(),
        Item(cmd::kAbout, "About...").Help("Show the about dialog").Frame(&ShowAbout),
    };
}

// The spot editing tools of step 103 and the commands that pop-up menus and
// other windows send up to the main window.
std::vector<CommandRow> OtherCommands()
{
    // Builds the rows that differ only in id, slot, texts and rule. The label serves twice, as the
    // name of the command and as the text on the tool.
    const auto spotTool = [](int id, int slot, const char* label, const char* icon, const char* help,
                             EnableRule rule) {
        // The chain ends in a reference to a temporary, but a lambda with a deduced return type
        // drops the reference and returns a copy, so the row outlives this call. Declaring a
        // reference as the return type would leave it dangling.
        return Command(id, label).Rule(rule).Runs(&SwitchSpotTool)
            .Tool(InStep(step::kSpotEditing), slot, label, icon, help, ToolKind::Radio);
    };
    // The tools take slots 1 to 7 because "View" already has slot 0 in the spot editing step. They
    // all name SwitchSpotTool, which has to go by the id. Select, Grow, Shrink use the rule
    // OneGel; Draw, Split, Merge and Delete use OneGelForSpotEditing.
    return {
        spotTool(cmd::kSelectSpotsTool, 1, "Select", "I_SELECT", "Select spots", enable::OneGel),
        spotTool(cmd::kDrawSpotsTool, 2, "Draw", "I_DRAW", "Draw spots", enable::OneGelForSpotEditing),
        spotTool(cmd::kGrowSpotsTool, 3, "Grow", "I_GROW", "Grow spots", enable::OneGel),
        spotTool(cmd::kShrinkSpotsTool, 4, "Shrink", "I_SHRINK", "Shrink spots", enable::OneGel),
        spotTool(cmd::kSplitSpotsTool, 5, "Split", "I_SPLIT", "Split spots", enable::OneGelForSpotEditing),
        spotTool(cmd::kMergeSpotsTool, 6, "Merge", "I_MERGE", "Merge spots", enable::OneGelForSpotEditing),
        spotTool(cmd::kDeleteSpotsTool, 7, "Delete", "I_DELETE", "Delete spots", enable::OneGelForSpotEditing),
        // "Metadata..." of the gel views' and the spot table's pop-up menus.
        Command(cmd::kSuperSpotMetadata, "Metadata...").Works(&ShowSuperSpotMetadata),
        // "Pre-Matching Filter..." of the gel views' pop-up menu: the view
        // answers it itself; its rule says when the parameter wizard can run.
        Command(cmd::kPreMatchingFilter, "Pre-Matching Filter...").Rule(enable::OneViewOneGelForSpotEditing),
        // Sent by the operation history after it changed what is stored.
        Command(cmd::kReloadExperiment, "Reload Experiment").Frame(&ReloadExperiment),
    };
}

// Runs once, from CommandTable. The order of the calls below is the order of the menus in the
// table, and the rows of a menu stay together in the order its function lists them.
std::vector<CommandRow> BuildTable()
{
    std::vector<CommandRow> table;
    // Takes the rows by value, so it can write the menu into its own copies. The menu functions
    // need not know the title they are put under.
    const auto add = [&table](const char* menu, std::vector<CommandRow> rows) {
        for (CommandRow& row : rows) {
            row.menu = menu;
            table.push_back(row);
        }
    };
    add("&File", FileMenu());
    add("&Edit", EditMenu());
    add("&Process", ProcessMenu());
    add("&Browse", BrowseMenu());
    add("V&iew", ViewMenu());
    add("&Tools", ToolsMenu());
    add("&Options", OptionsMenu());
    add("&Help", HelpMenu());
    // The null menu marks rows that belong to no menu, so code that reads `menu` has to test it
    // before using it as text. FindCommand finds these rows like any others.
    add(nullptr, OtherCommands());
    return table;
}

}  // namespace

const std::vector<CommandRow>& CommandTable()
{
    // Built at the first call and constant from then on. Callers may keep references and pointers
    // to the rows, as the index in FindCommand does, because the vector never grows or moves
    // again.
    static const std::vector<CommandRow> table = BuildTable();
    return table;
}

// Gives null for an id without a row and for 0 when no command uses it, so the caller has to test
// the result. The pointer stays good until the program ends.
const CommandRow* FindCommand(int id)
{
    // The index is made once, at the first lookup; the call to CommandTable inside it builds the
    // table first if that has not happened yet.
    static const std::unordered_map<int, const CommandRow*> byId = [] {
        std::unordered_map<int, const CommandRow*> rows;
        // Has to be a reference: the address stored below must be that of the row in the table.
        // With a copy, the index would be full of pointers to a loop variable that is gone.
        for (const CommandRow& row : CommandTable()) {
            // Separators all have the id 0 and run nothing. Among the other rows emplace keeps the
            // first one for an id, so a second row with the same id would stay in the table but
            // could not be found here.
            if (row.kind != MenuKind::Separator)
                rows.emplace(row.id, &row);
        }
        return rows;
    }();
    const auto found = byId.find(id);
    return found != byId.end() ? found->second : nullptr;
}
