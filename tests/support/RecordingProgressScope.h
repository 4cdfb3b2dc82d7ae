#pragma once

#include "core/base/ProgressScope.h"

#include <functional>
#include <string>
#include <vector>

// A ProgressScope that records what the operation showed. A test can run
// code at every yield (as an event handler would) and cancel after a number
// of yields (as a user pressing Cancel would).
class RecordingProgressScope : public ProgressScope {
public:
    explicit RecordingProgressScope(bool allowYield = true) : ProgressScope(allowYield) {}

    void ShowDialog(bool show) override { dialogShows.push_back(show); }
    void ShowText(const std::string& text) override
    {
        texts.push_back(text);
        if (onText)
            onText(text);
    }
    void YieldToEventLoop() override;
    void ShowFraction(double fraction) override { fractions.push_back(fraction); }

    std::vector<bool> dialogShows;
    std::vector<std::string> texts;
    std::vector<double> fractions;
    int yields = 0;

    // Runs at every yield, after it was counted.
    std::function<void()> onYield;
    // Runs at every text shown, after it was recorded (as a person reading
    // the dialog may act at that moment).
    std::function<void(const std::string&)> onText;
    // Cancels at the yield with this number (1 = the first); 0 never.
    int cancelAtYield = 0;
};
