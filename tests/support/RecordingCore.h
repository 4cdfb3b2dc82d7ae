#pragma once

#include "core/Core.h"

#include <deque>
#include <string>
#include <vector>

// A Core whose user-interface operations record what the model asked.
// Ask answers from a scripted queue (then `defaultAnswer`), AskGelFolder
// likewise (then `defaultGelFolderAnswer`, -1 = cancelled).
class RecordingCore : public Core {
public:
    struct AskCall {
        std::string text;
        bool warning = false;
        bool question = false;
    };

    void SetStatusText(const std::string& text) override;
    bool Ask(const std::string& text, bool warning, bool question) override;
    void RefreshStepBar() override;
    int AskGelFolder(const std::string& path) override;

    // Scripts the next answers, first in first out.
    void QueueAnswer(bool answer) { answers_.push_back(answer); }
    void QueueGelFolderAnswer(int answer) { gelFolderAnswers_.push_back(answer); }

    std::vector<std::string> statusTexts;
    std::vector<AskCall> askCalls;
    int stepBarRefreshes = 0;
    std::vector<std::string> gelFolderPaths;

    bool defaultAnswer = true;
    int defaultGelFolderAnswer = -1;

private:
    std::deque<bool> answers_;
    std::deque<int> gelFolderAnswers_;
};
