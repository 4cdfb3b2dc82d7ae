#include "app/CommandDispatch.h"

#include "app/CommandEnable.h"
#include "compare/ConfidenceLevels.h"

#include <array>
#include <cstdio>

#include <wx/event.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/window.h>

namespace {

using N = CommandNeed;
using W = CommandWrap;

constexpr std::array kActions = {
    // File
    CommandAction{1916, N::OneView, W::ResendToView, nullptr},
    CommandAction{1917, N::OneView, W::ResendToView, nullptr},
    CommandAction{1919, N::Component, W::None, nullptr},
    CommandAction{1921, N::None, W::None, nullptr},
    CommandAction{1922, N::None, W::None, nullptr},
    CommandAction{1926, N::OneGel, W::None, nullptr},
    CommandAction{1927, N::OneGel, W::None, nullptr},
    CommandAction{1928, N::None, W::Busy, nullptr},
    CommandAction{1929, N::None, W::Busy, nullptr},
    CommandAction{1931, N::OneGel, W::None, nullptr},
    CommandAction{1932, N::OneGel, W::None, nullptr},
    CommandAction{1933, N::OneGel, W::None, nullptr},
    CommandAction{1934, N::OneGel, W::None, nullptr},
    CommandAction{1935, N::OneGel, W::None, nullptr},
    CommandAction{1936, N::OneGel, W::None, nullptr},
    CommandAction{1937, N::OneGel, W::None, nullptr},
    CommandAction{1938, N::OneGel, W::None, nullptr},
    CommandAction{1941, N::None, W::None, nullptr},
    CommandAction{1942, N::None, W::None, nullptr},
    CommandAction{12409, N::None, W::None, nullptr},
    // Edit
    CommandAction{12415, N::None, W::Busy, nullptr},
    CommandAction{12416, N::None, W::None, nullptr},
    CommandAction{12417, N::None, W::Busy, nullptr},
    CommandAction{12418, N::None, W::Busy, nullptr},
    CommandAction{12454, N::None, W::None, nullptr},
    CommandAction{12358, N::None, W::None, nullptr},
    CommandAction{12355, N::None, W::StatusDialog, "Are you sure you want to delete selected gels?"},
    CommandAction{12357, N::None, W::None, nullptr},
    CommandAction{12359, N::None, W::Busy, nullptr},
    CommandAction{12361, N::None, W::Busy, nullptr},
    CommandAction{12360, N::None, W::Busy, nullptr},
    CommandAction{12365, N::OneView, W::ResendToView, nullptr},
    CommandAction{12368, N::None, W::None, nullptr},
    CommandAction{12420, N::GelCropPolygon, W::None, nullptr},
    CommandAction{12366, N::CropClipboard, W::None, nullptr},
    CommandAction{12436, N::None, W::None, nullptr},
    CommandAction{12422, N::OneView, W::ResendToView, nullptr},
    CommandAction{12424, N::None, W::None, nullptr},
    CommandAction{12426, N::GelCalibration, W::None, nullptr},
    CommandAction{12427, N::CalibrationClipboard, W::Busy, nullptr},
    CommandAction{1980, N::None, W::None, nullptr},
    CommandAction{1981, N::Selection, W::None, nullptr},
    CommandAction{1982, N::Selection, W::None, nullptr},
    CommandAction{1983, N::Selection, W::None, nullptr},
    CommandAction{1984, N::None, W::None, nullptr},
    // Process
    CommandAction{12369, N::None, W::StatusDialog, nullptr},
    CommandAction{12370, N::None, W::StatusDialog, "Are you sure you want to clear spots in selected gels?"},
    CommandAction{12431, N::None, W::StatusDialog, nullptr},
    CommandAction{12381, N::None, W::StatusDialog, "Are you sure you want to delete all matches in the experiment?"},
    CommandAction{12384, N::PairMatch, W::Busy, nullptr},
    CommandAction{12385, N::Match, W::StatusDialog, nullptr},
    CommandAction{12386, N::Match, W::StatusDialog, nullptr},
    // Browse
    CommandAction{1943, N::None, W::None, nullptr},
    CommandAction{1944, N::None, W::None, nullptr},
    CommandAction{1945, N::None, W::None, nullptr},
    CommandAction{1946, N::None, W::None, nullptr},
    CommandAction{1948, N::None, W::None, nullptr},
    // View
    CommandAction{1950, N::None, W::None, nullptr},
    CommandAction{1951, N::None, W::None, nullptr},
    CommandAction{1952, N::None, W::None, nullptr},
    CommandAction{1956, N::None, W::None, nullptr},
    CommandAction{12433, N::OneView, W::ResendToView, nullptr},
    CommandAction{1957, N::OneView, W::ResendToView, nullptr},
    CommandAction{1960, N::None, W::None, nullptr},
    CommandAction{1972, N::OneView, W::None, nullptr},
    CommandAction{1973, N::None, W::None, nullptr},
    // Tools
    CommandAction{12440, N::OneView, W::ResendToView, nullptr},
    CommandAction{12441, N::None, W::None, nullptr},
    CommandAction{12371, N::None, W::None, nullptr},
    CommandAction{1924, N::None, W::None, nullptr},
    CommandAction{1923, N::None, W::None, nullptr},
    CommandAction{12372, N::OneView, W::ResendToView, nullptr},
};

}  // namespace

const CommandAction* FindCommandAction(int id)
{
    for (const CommandAction& action : kActions) {
        if (action.id == id)
            return &action;
    }
    return nullptr;
}

bool CommandNeedMet(CommandNeed need, const CommandContext& c)
{
    switch (need) {
    case N::None: return true;
    case N::OneView: return c.selectedViews == 1;
    case N::OneGel: return c.gels == 1;
    case N::TwoGels: return c.gels == 2;
    case N::Selection: return c.hasSelection;
    case N::Match: return c.hasMatch;
    case N::PairMatch: return c.hasCurrentPairMatch;
    case N::CropClipboard: return c.cropClipboardFilled;
    case N::CalibrationClipboard: return c.calibrationClipboardCalibrated;
    case N::GelCropPolygon: return c.gels == 1 && c.gelHasCropPolygon;
    case N::GelCalibration: return c.gels == 1 && c.gelCalibrated;
    case N::EditingStep: return c.hasSelection && c.currentStepId == 103;
    case N::Component: return c.hasCurrentComponent;
    }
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
    event.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(event);
    return true;
}

std::string ReplicateQualityMessage(const ReplicateQualityReport& q)
{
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
