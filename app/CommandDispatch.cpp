/*
 * Helpers behind the main window's commands: they test a command's selection condition, pass a
 * command event on to another window, and convert between the replicate quality dialog's texts and
 * its numbers. They keep no state. ResendEvent depends on FromFrameInput to tell the frame's own
 * input from events that climbed up from an inner window.
 */
#include "app/CommandDispatch.h"

#include "app/CommandEnable.h"
#include "app/CommandTable.h"
#include "compare/ConfidenceLevels.h"
#include "gui/CommandIds.h"

#include <cstdio>

#include <wx/event.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/window.h>

bool CommandNeedMet(CommandNeed need, const CommandContext& c)
{
    switch (need) {
    case CommandNeed::None: return true;
    case CommandNeed::OneView: return c.selectedViews == 1;
    case CommandNeed::OneGel: return c.gels == 1;
    }
    // Reached only by a value outside the enumerators, which counts as not met.
    return false;
}

namespace {

// Whether the command came from the frame's own menus, tools or code, not
// from a window inside it that passed it up.
bool FromFrameInput(wxWindow& frame, const wxObject* source)
{
    if (source == &frame)
        return true;
    if (const auto* menu = dynamic_cast<const wxMenu*>(source)) {
        // Climbs from a submenu to its topmost menu. One that hangs on no menu bar, such as a
        // popup menu, gives false.
        while (menu->GetParent() != nullptr)
            menu = menu->GetParent();
        return menu->GetMenuBar() != nullptr && menu->GetMenuBar()->GetFrame() == &frame;
    }
    const auto* tools = dynamic_cast<const wxToolBar*>(source);
    return tools != nullptr && tools->GetParent() == &frame;
}

}  // namespace

bool ResendEvent(wxWindow& frame, wxCommandEvent& event, wxWindow* target)
{
    if (!target || !FromFrameInput(frame, event.GetEventObject()))
        return false;
    // Must come before ProcessEvent: if the event climbs back to the frame during that call,
    // FromFrameInput sees the new source and the passing on ends there.
    event.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(event);
    // True even when the target did not handle the event, as ProcessEvent's result is not used.
    return true;
}

std::string ReplicateQualityMessage(const ReplicateQualityReport& q)
{
    // A factor of 1.25 is shown as 25.00%.
    const auto percent = [](double factor) { return (factor - 1.0) * 100.0; };
    char text[1024];
    std::snprintf(text, sizeof text,
                  "Based on the %d highest intensity spot-pairs,\nan average replicate deviation of %.2f%% was "
                  "found.\nThe standard deviation of the average intensities\nfor a group with %d gels is "
                  "%.2f%%.\nThe regulatin factor between two such groups has a\nstandard deviation of "
                  "%.2f%%.\nThe selected confidence level results in a\ntrust factor of %.4g\nExponentiating the "
                  "standard deviation of the\nregulation factors with the trust factor results in\na minimal "
                  "significant regulation factor of:",
                  q.spotPairs, percent(q.replicateDeviation), q.groupSize, percent(q.groupAverageDeviation),
                  percent(q.regulationDeviation), q.trustFactor);
    return text;
}

std::string ReplicateQualityValue(const ReplicateQualityReport& q)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4g", q.minimalFactor);
    return text;
}

int SpotPairsFromField(const std::string& field)
{
    constexpr int kDefaultPairs = 500;
    const int pairs = ParsePairCount(field);
    return pairs > 0 ? pairs : kDefaultPairs;
}
