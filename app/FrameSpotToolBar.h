#pragma once

#include "viewer/SpotTools.h"

class wxToolBar;

// FrameSpotToolBar: the spot tools as the main frame holds them, radio tools
// of the step tools in its own tool row (a panel, not the frame's toolbar).
// While it lives it is the toolbar the gel views ask which tool is pressed;
// it gives back the one installed before when it goes.
class FrameSpotToolBar : public SpotToolBar {
public:
    explicit FrameSpotToolBar(wxToolBar& toolBar);
    ~FrameSpotToolBar() override;
    FrameSpotToolBar(const FrameSpotToolBar&) = delete;
    FrameSpotToolBar& operator=(const FrameSpotToolBar&) = delete;

    bool HasTools() override;
    int PressedTool() override;
    void PressTool(int id) override;

private:
    wxToolBar& toolBar_;
    SpotToolBar* previous_ = nullptr;
};
