#pragma once

#include <vector>

// Ids of the main frame's commands, timers and windows that this folder
// binds. Menu ids of user operations equal their operation codes.
namespace cmd {

inline constexpr int kExit = 1901;
inline constexpr int kAbout = 1902;
inline constexpr int kDumpSystemConfiguration = 1904;
inline constexpr int kConnectToDatabase = 12438;
inline constexpr int kImportDatabase = 12439;
inline constexpr int kDatabaseSettings = 12411;
inline constexpr int kCreateDatabase = 12437;
inline constexpr int kSetDefaultImagesFolder = 12410;
// Sent by the operation history: the active experiment is read again.
inline constexpr int kReloadExperiment = 1909;
// View > Toggle Toolbars.
inline constexpr int kToggleToolbars = 1950;
inline constexpr int kProteinScapeLogin = 1906;
inline constexpr int kOperationHistory = 1907;
inline constexpr int kDeleteOperationHistory = 1908;
inline constexpr int kIdentificationServerSetup = 12435;
// The experiment commands the frame handles itself.
inline constexpr int kOpenExperiment = 1910;
inline constexpr int kNewExperiment = 1911;
inline constexpr int kImportExperiment = 1913;
inline constexpr int kExportExperiment = 1914;
// The tool windows the frame opens itself.
inline constexpr int kHtmlReportSettings = 12432;
inline constexpr int kLabelProperties = 12434;
inline constexpr int kMetadataKeys = 12442;
inline constexpr int kMetadataPanel = 12443;

// The range that reaches the main frame's command handler.
inline constexpr int kFirstCommand = 1900;
inline constexpr int kLastCommand = 12455;

inline constexpr int kMaximizeTimer = 12457;  // one-shot, 20 ms
inline constexpr int kCommitTimer = 12458;    // every 500 ms
inline constexpr int kStepBar = 27635;

// The database commands the frame handles itself (besides the connect).
inline const std::vector<int>& OptionsCommandIds()
{
    static const std::vector<int> ids = {kDatabaseSettings, kCreateDatabase, kImportDatabase,
                                         kSetDefaultImagesFolder, kReloadExperiment,
                                         kProteinScapeLogin,      kOperationHistory,       kDeleteOperationHistory,
                                         kIdentificationServerSetup};
    return ids;
}

}  // namespace cmd
