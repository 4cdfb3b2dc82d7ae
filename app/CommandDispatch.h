#pragma once

#include <string>

struct CommandContext;
class wxCommandEvent;
class wxWindow;

enum class CommandNeed;

// Whether the selection condition of `need` holds.
bool CommandNeedMet(CommandNeed need, const CommandContext& context);

// Passes a command on to another window, only when it came from the main
// frame's own input: the frame, a menu of its menu bar (GTK gives the menu
// as the source of a menu click and of its accelerator) or its tool bar. The
// target becomes the source, so a command that the target sends back up to
// the frame is not passed on a second time. True when the event was passed
// on.
bool ResendEvent(wxWindow& frame, wxCommandEvent& event, wxWindow* target);

// The text of the replicate quality result (the caption is "Minimal
// significant factor"); deviations are factors f shown as (f - 1) x 100.
struct ReplicateQualityReport {
    int spotPairs = 0;
    double replicateDeviation = 1.0;
    int groupSize = 0;
    double groupAverageDeviation = 1.0;
    double regulationDeviation = 1.0;
    double trustFactor = 0.0;
    double minimalFactor = 0.0;
};
std::string ReplicateQualityMessage(const ReplicateQualityReport& quality);
// The dialog's value field: the minimal significant factor as "%.4g".
std::string ReplicateQualityValue(const ReplicateQualityReport& quality);
// The number of spot pairs in the dialog's field: a positive whole number,
// else 500 (a negative count would ask for no pairs at all).
int SpotPairsFromField(const std::string& field);
