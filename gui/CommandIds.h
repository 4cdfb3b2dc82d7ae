#pragma once

#include "core/journal/OperationCodes.h"

#include <string_view>
#include <vector>

// The names of the main window's command ids: every item of its menus, the
// tools of its tool row, and the items of the pop-up menus that send the same
// ids up to it. The command table (app/CommandTable.cpp) gives each id its
// label, rule and handler; everything else says the name. A command that runs a user operation has
// the operation's code as its id (the journal stores the code), so its name
// is defined from the code.
//
// Each name is listed once, in TQ_COMMAND_IDS: X(name, id) for every command,
// in the order of the menus and then the tools and pop-ups. The constants
// below and the table of (name, id) pairs are made from this one list, so a
// test can check that every id of the menu table has exactly one name.
#define TQ_COMMAND_IDS(X)                                                       \
    /* File */                                                                  \
    X(kNewExperiment, 1911)                                                     \
    X(kOpenExperiment, 1910)                                                    \
    X(kCloseExperiment, 1912)                                                   \
    X(kImportExperiment, 1913)                                                  \
    X(kExportExperiment, 1914)                                                  \
    X(kTableSubmenu, 1920)                                                      \
    X(kImportSuperSpotMetadataValues, 12409)                                    \
    X(kExportTableToFile, 1921)                                                 \
    X(kGenerateHtmlReport, 1922)                                                \
    X(kSpotPickerSubmenu, 1925)                                                 \
    X(kLoadPickerImage, 1926)                                                   \
    X(kAcquireBrukerPickerImage, 1927)                                          \
    X(kRedoPickerImageMatching, 1928)                                           \
    X(kTransformSpotsToPickerImage, 1929)                                       \
    X(kExportPickListSubmenu, 1930)                                             \
    X(kPickListToExcel, 1931)                                                   \
    X(kPickListToCortinel, 1932)                                                \
    X(kPickListToGelPix, 1933)                                                  \
    X(kPickListToEttan, 1934)                                                   \
    X(kPickListToProteinScape, 1935)                                            \
    X(kPickListToProteineer, 1936)                                              \
    X(kPickListToXcise, 1937)                                                   \
    X(kPickListToProPic, 1938)                                                  \
    X(kSpotCutterWizard, 1939)                                                  \
    X(kSarnoquelSubmenu, 1940)                                                  \
    X(kSendPlateToSarnoquel, 1941)                                              \
    X(kImportIdentificationData, 1942)                                          \
    X(kExportImageSubmenu, 1915)                                                \
    X(kExportImageToClipboard, 1916)                                            \
    X(kExportImageToFile, 1917)                                                 \
    X(kPrint, 1919)                                                             \
    X(kMetadataKeys, 12442)                                                     \
    X(kExit, 1901)                                                              \
    /* Edit */                                                                  \
    X(kImageSubmenu, 12414)                                                     \
    X(kInvertImages, 12415)                                                     \
    X(kRotateImages, 12416)                                                     \
    X(kFlipHorizontally, 12417)                                                 \
    X(kFlipVertically, 12418)                                                   \
    X(kImageLoadingWizard, 12454)                                               \
    X(kDeleteGelImages, OperationCode::REMOVE_GELS)                             \
    X(kMfaSubmenu, 12428)                                                       \
    X(kNewMfaGroupSet, OperationCode::CREATE_MFA_GROUP)                         \
    X(kLinkMfaGels, OperationCode::SET_MFA_TRIPLET)                             \
    X(kUnlinkImages, OperationCode::RESET_MFA_INFO)                             \
    X(kMarkAsPooledStandard, OperationCode::SET_MFA_IPS_IMAGES)                 \
    X(kCropPolygonSubmenu, 12419)                                               \
    X(kCreateCropPolygon, OperationCode::CREATE_CROP_POLYGON)                   \
    X(kDeleteCropPolygon, OperationCode::DELETE_CROP_POLYGON)                   \
    X(kCopyCropPolygon, 12420)                                                  \
    X(kPasteCropPolygon, OperationCode::PASTE_CROP_POLYGON)                     \
    X(kEditPuzzleInfo, 12436)                                                   \
    X(kCalibrationSubmenu, 12421)                                               \
    X(kEditCalibrationPoints, 12422)                                            \
    X(kRemoveAllCalibrationPoints, 12424)                                       \
    X(kShowCalibrationPoints, 12425)                                            \
    X(kCopyCalibrationPoints, 12426)                                            \
    X(kPasteCalibrationPoints, 12427)                                           \
    X(kEditReferenceMarker, 1985)                                               \
    X(kFindSpot, 1980)                                                          \
    X(kSelectAllSpots, 1981)                                                    \
    X(kDeselectAllSpots, 1982)                                                  \
    X(kInvertSpotSelection, 1983)                                               \
    X(kDeactivateSelectedSpots, 12430)                                          \
    X(kReactivateSelectedSpots, 12429)                                          \
    X(kMetadataPanel, 12443)                                                    \
    /* Process */                                                               \
    X(kDetectSpots, OperationCode::DETECT_SPOTS)                                \
    X(kClearSpots, OperationCode::DELETE_SPOTS)                                 \
    X(kRecalculatePreMatchNormalization, 12431)                                 \
    X(kClearMatchMatrix, OperationCode::CLEAR_MATRIX)                           \
    X(kClearSelectedMatch, OperationCode::CLEAR_MATCH)                          \
    X(kRecalculatePrimaryVectors, OperationCode::RECALC_PRIM_VECTORS)           \
    X(kRecalculateSecondaryVectors, OperationCode::RECALC_SCND_VECTORS)         \
    /* Browse */                                                                \
    X(kTakeToZoomView, 1943)                                                    \
    X(kTakeToZoomViewAndTable, 1944)                                            \
    X(kRemoveFromView, 1947)                                                    \
    X(kRemoveAllFromView, 1948)                                                 \
    X(kIncludeInAnalysis, 1945)                                                 \
    X(kRemoveFromAnalysis, 1946)                                                \
    /* View */                                                                  \
    X(kToggleToolbars, 1950)                                                    \
    X(kToggleScrollbars, 1951)                                                  \
    X(kShowCrossHair, 1952)                                                     \
    X(kToggleColorMode, 1956)                                                   \
    X(kUseFilteredImageData, 12433)                                             \
    X(kLabelProperties, 12434)                                                  \
    X(kShowCropLines, 1958)                                                     \
    X(kShowSpots, 1959)                                                         \
    X(kShowOnlyActiveSpots, 1961)                                               \
    X(kShowSpotIds, 1960)                                                       \
    X(kShowSimpleIds, 1962)                                                     \
    X(kShowSpotOutlines, 1964)                                                  \
    X(kHighlightPickedSpots, 1963)                                              \
    X(kShowTransparent3D, 1955)                                                 \
    X(kPointSelectedSpots, 1974)                                                \
    X(kVectorsSubmenu, 1966)                                                    \
    X(kShowVectors, 1967)                                                       \
    X(kHidePrimaryVectors, 1968)                                                \
    X(kHideSecondaryVectors, 1969)                                              \
    X(kHideHandMatchVectors, 1970)                                              \
    X(kShowTransformationGrids, 1971)                                           \
    X(kShowOverlays, 1972)                                                      \
    X(kSpotColorsFilledOutlined, 1973)                                          \
    X(kSynchronizeColorScheme, 1957)                                            \
    X(kSynchronize3DViews, 1954)                                                \
    X(kAnimate3DViews, 1953)                                                    \
    X(kBackgroundSubmenu, 1978)                                                 \
    X(kNoBackground, 1975)                                                      \
    X(kGrayBackground, 1976)                                                    \
    X(kColoredBackground, 1977)                                                 \
    X(kCompactMatchMatrix, 1979)                                                \
    /* Tools */                                                                 \
    X(kOperationHistory, 1907)                                                  \
    X(kHistogram, 12440)                                                        \
    X(kColorScheme, 12441)                                                      \
    X(kParameterWizard, OperationCode::APPLY_SD_PARAM_WIZ)                      \
    X(kSpotExpressions, 1924)                                                   \
    X(kAnalysisSets, 1923)                                                      \
    X(kReplicateQualityTest, 1986)                                              \
    /* Options */                                                               \
    X(kDatabaseSettings, 12411)                                                 \
    X(kCreateDatabase, 12437)                                                   \
    X(kConnectToDatabase, 12438)                                                \
    X(kImportDatabase, 12439)                                                   \
    X(kSetDefaultImagesFolder, 12410)                                           \
    X(kDeleteOperationHistory, 1908)                                            \
    X(kIdentificationServerSetup, 12435)                                        \
    X(kProteinScapeLogin, 1906)                                                 \
    X(kHtmlReportSettings, 12432)                                               \
    /* Help */                                                                  \
    X(kDumpSystemConfiguration, 1904)                                           \
    X(kAbout, 1902)                                                             \
    /* The spot editing tools of the tool row (radio tools). */                 \
    X(kSelectSpotsTool, 12445)                                                  \
    X(kDrawSpotsTool, 12446)                                                    \
    X(kGrowSpotsTool, 12447)                                                    \
    X(kShrinkSpotsTool, 12448)                                                  \
    X(kSplitSpotsTool, 12449)                                                   \
    X(kMergeSpotsTool, 12450)                                                   \
    X(kDeleteSpotsTool, 12451)                                                  \
    /* Items of pop-up menus and panel buttons: "Metadata..." of the gel     */ \
    /* views and the spot table, "Pre-Matching Filter..." and "Add Point" of */ \
    /* the gel views, "Remove match" of the match matrix, "Add New Group",   */ \
    /* "Add New Images" and "Set Group Name" of the experiment's panels, the */ \
    /* adding of MFA gels, and the reload the operation history sends.       */ \
    X(kSuperSpotMetadata, 1984)                                                 \
    X(kPreMatchingFilter, OperationCode::SET_INTN_CLIP)                         \
    X(kAddCalibrationPoint, 12423)                                              \
    X(kRemoveMatch, OperationCode::REMOVE_MATCH)                                \
    X(kAddNewGroup, OperationCode::ADD_GROUP)                                   \
    X(kAddNewImages, OperationCode::ADD_GEL)                                    \
    X(kSetGroupName, 12407)                                                     \
    X(kAddMfaGels, OperationCode::ADD_MFA_GELS)                                 \
    X(kReloadExperiment, 1909)

namespace cmd {

#define TQ_COMMAND_ID_CONSTANT(name, id) inline constexpr int name = id;
TQ_COMMAND_IDS(TQ_COMMAND_ID_CONSTANT)
#undef TQ_COMMAND_ID_CONSTANT

struct CommandName {
    std::string_view name;
    int id;
};

// Every command name with its id, in the order of TQ_COMMAND_IDS.
inline constexpr CommandName kCommandNames[] = {
#define TQ_COMMAND_ID_ROW(name, id) {#name, id},
    TQ_COMMAND_IDS(TQ_COMMAND_ID_ROW)
#undef TQ_COMMAND_ID_ROW
};

// The range that reaches the main frame's one command dispatch.
inline constexpr int kFirstCommand = 1900;
inline constexpr int kLastCommand = 12455;
// The experiment's commands: the operation codes and the commands numbered
// after them. An active writable experiment enables them unless a rule says
// otherwise; a read-only one disables them all.
inline constexpr int kFirstExperimentCommand = OperationCode::kFirst;
inline constexpr int kLastExperimentCommand = 12452;

// Ids of the main frame's timers and step bar: no commands.
inline constexpr int kMaximizeTimer = 12457;  // one-shot, 20 ms
inline constexpr int kCommitTimer = 12458;    // every 500 ms
inline constexpr int kStepBar = 27635;

}  // namespace cmd
