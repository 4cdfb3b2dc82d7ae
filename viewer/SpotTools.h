#pragma once

// The spot editing tools: radio tools of the main window's tool row in the
// group of the spot-editing step (103).
namespace spot_tools {
inline constexpr int kSelect = 12445;
inline constexpr int kDraw = 12446;
inline constexpr int kGrow = 12447;
inline constexpr int kShrink = 12448;
inline constexpr int kSplit = 12449;
inline constexpr int kMerge = 12450;
inline constexpr int kDelete = 12451;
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
    // The first of 12445-12451 that is pressed, or 0.
    virtual int PressedTool() = 0;
    // Presses `id` alone among the radio tools.
    virtual void PressTool(int id) = 0;
};

// The toolbar in use: the installed one, else one without tools.
SpotToolBar& GetSpotToolBar();
// Installs `toolbar` (null: none); returns the one
// installed before (null for none).
SpotToolBar* SetSpotToolBar(SpotToolBar* toolbar);
