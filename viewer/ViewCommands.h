#pragma once

#include "gui/CommandIds.h"

// Command and tool ids of the image views and their toolbars (200-229), and
// the main window's commands that the views receive or read.
namespace view_commands {

inline constexpr int kPreviousView = 200;
inline constexpr int kNextView = 201;
inline constexpr int kZoomIn = 202;
inline constexpr int kZoomOut = 203;
inline constexpr int kOriginalSize = 204;
inline constexpr int kFitToWindow = 205;
inline constexpr int kMagnifier = 206;
inline constexpr int kOverview = 207;
inline constexpr int kClose = 209;
inline constexpr int kScrollUp10 = 210;
inline constexpr int kScrollDown10 = 211;
inline constexpr int kScrollLeft10 = 212;
inline constexpr int kScrollRight10 = 213;
inline constexpr int kScrollUp100 = 214;
inline constexpr int kScrollDown100 = 215;
inline constexpr int kScrollLeft100 = 216;
inline constexpr int kScrollRight100 = 217;
inline constexpr int kDeleteBookmark = 218;
inline constexpr int kAddBookmark = 219;
inline constexpr int kFirstBookmark = 220;  // 220-229: bookmarks 1 to 10

// Main window commands.
inline constexpr int kCopyToClipboard = cmd::kExportImageToClipboard;
inline constexpr int kSaveImage = cmd::kExportImageToFile;
inline constexpr int kPrint = cmd::kPrint;
inline constexpr int kRemoveFromView = cmd::kRemoveFromView;
inline constexpr int kToggleToolbars = cmd::kToggleToolbars;
inline constexpr int kToggleScrollbars = cmd::kToggleScrollbars;
inline constexpr int kShowCrossHair = cmd::kShowCrossHair;              // check item
inline constexpr int kEditReferenceMarker = cmd::kEditReferenceMarker;  // check item

}  // namespace view_commands
