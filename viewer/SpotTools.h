#pragma once

#include "gui/CommandIds.h"

// The spot editing tools: radio tools of the main window's tool row in the
// group of the spot-editing step (103).
namespace spot_tools {
inline constexpr int kSelect = cmd::kSelectSpotsTool;
inline constexpr int kDraw = cmd::kDrawSpotsTool;
inline constexpr int kGrow = cmd::kGrowSpotsTool;
inline constexpr int kShrink = cmd::kShrinkSpotsTool;
inline constexpr int kSplit = cmd::kSplitSpotsTool;
inline constexpr int kMerge = cmd::kMergeSpotsTool;
inline constexpr int kDelete = cmd::kDeleteSpotsTool;
inline constexpr int kSpotEditingStep = 103;
}  // namespace spot_tools

// SpotToolBar: where the gel views find which spot tool is pressed and press
// another (the right-click toggle). The main window installs the one over
// its tool row; tests install their own.
class SpotToolBar {
public:
    virtual ~SpotToolBar() = default;
    // Whether the toolbar holds the tools at all.
    virtual bool HasTools() = 0;
    // The first of the spot tools that is pressed, or 0.
    virtual int PressedTool() = 0;
    // Presses `id` alone among the radio tools.
    virtual void PressTool(int id) = 0;
};

// The toolbar in use: the installed one, else one without tools.
SpotToolBar& GetSpotToolBar();
// Installs `toolbar` (null: none); returns the one
// installed before (null for none).
SpotToolBar* SetSpotToolBar(SpotToolBar* toolbar);
