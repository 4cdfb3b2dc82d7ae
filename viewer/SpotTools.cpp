#include "viewer/SpotTools.h"

#include "gui/MessageBox.h"

#include <wx/mdi.h>
#include <wx/toolbar.h>

namespace {

class MainWindowToolBar : public SpotToolBar {
public:
    bool HasTools() override
    {
        wxToolBar* bar = Bar();
        return bar != nullptr && bar->FindById(spot_tools::kSelect) != nullptr;
    }
    int PressedTool() override
    {
        wxToolBar* bar = Bar();
        if (bar == nullptr)
            return 0;
        for (int id = spot_tools::kSelect; id <= spot_tools::kDelete; ++id) {
            if (bar->FindById(id) != nullptr && bar->GetToolState(id))
                return id;
        }
        return 0;
    }
    void PressTool(int id) override
    {
        wxToolBar* bar = Bar();
        if (bar == nullptr)
            return;
        for (int tool = spot_tools::kSelect; tool <= spot_tools::kDelete; ++tool) {
            if (bar->FindById(tool) != nullptr)
                bar->ToggleTool(tool, tool == id);
        }
    }

private:
    static wxToolBar* Bar()
    {
        wxMDIParentFrame* main = GetMainWindow();
        return main != nullptr ? main->GetToolBar() : nullptr;
    }
};

SpotToolBar*& Installed()
{
    static SpotToolBar* toolbar = nullptr;
    return toolbar;
}

}  // namespace

SpotToolBar& GetSpotToolBar()
{
    static MainWindowToolBar mainToolBar;
    return Installed() != nullptr ? *Installed() : mainToolBar;
}

SpotToolBar* SetSpotToolBar(SpotToolBar* toolbar)
{
    SpotToolBar* previous = Installed();
    Installed() = toolbar;
    return previous;
}
