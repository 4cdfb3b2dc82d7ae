#pragma once

// Selecting gels on the experiment panel as a person does, for the window
// tests of the layers that have the panel.
#include "workspace/ExperimentPanel.h"
#include "workspace/GelPanelList.h"
#include "workspace/GroupContainer.h"
#include "workspace/GroupPanel.h"

namespace testgui {

// Clicks every gel panel, group by group, the first plainly and the others
// with Ctrl: every gel is selected.
inline void ClickEveryGelPanel(ExperimentPanel& panel)
{
    GroupContainer& groups = panel.GetGroupContainer();
    bool first = true;
    for (int g = 0; g < groups.GetCount(); ++g) {
        GelPanelList& list = groups.GetGroupPanel(g)->GetGelList();
        for (int i = 0; i < list.GetCount(); ++i) {
            list.ClickItem(*list.GetItem(i), !first, false);
            first = false;
        }
    }
}

}  // namespace testgui
