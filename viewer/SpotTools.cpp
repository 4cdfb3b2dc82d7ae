#include "viewer/SpotTools.h"

namespace {

// Without a program window that holds the tools (a view alone), no tool is
// pressed and the views select only.
class NoSpotTools : public SpotToolBar {
public:
    bool HasTools() override { return false; }
    int PressedTool() override { return 0; }
    void PressTool(int) override {}
};

SpotToolBar*& Installed()
{
    static SpotToolBar* toolbar = nullptr;
    return toolbar;
}

}  // namespace

SpotToolBar& GetSpotToolBar()
{
    static NoSpotTools none;
    return Installed() != nullptr ? *Installed() : none;
}

SpotToolBar* SetSpotToolBar(SpotToolBar* toolbar)
{
    SpotToolBar* previous = Installed();
    Installed() = toolbar;
    return previous;
}
