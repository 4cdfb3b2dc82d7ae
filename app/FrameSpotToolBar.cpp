#include "app/FrameSpotToolBar.h"

#include <wx/toolbar.h>

FrameSpotToolBar::FrameSpotToolBar(wxToolBar& toolBar) : toolBar_(toolBar), previous_(SetSpotToolBar(this)) {}

FrameSpotToolBar::~FrameSpotToolBar()
{
    // Another toolbar installed after this one (a test's) stays.
    if (&GetSpotToolBar() == this)
        SetSpotToolBar(previous_);
}

bool FrameSpotToolBar::HasTools() { return toolBar_.FindById(spot_tools::kSelect) != nullptr; }

int FrameSpotToolBar::PressedTool()
{
    // The tools show only at the spot-editing step; elsewhere none is on.
    for (int id = spot_tools::kSelect; id <= spot_tools::kDelete; ++id) {
        if (toolBar_.FindById(id) != nullptr && toolBar_.GetToolState(id))
            return id;
    }
    return 0;
}

void FrameSpotToolBar::PressTool(int id)
{
    for (int tool = spot_tools::kSelect; tool <= spot_tools::kDelete; ++tool) {
        if (toolBar_.FindById(tool) != nullptr)
            toolBar_.ToggleTool(tool, tool == id);
    }
}
