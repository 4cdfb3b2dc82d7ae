#pragma once

#include "core/experiment/Core.h"

#include <deque>
#include <functional>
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
    int AskGelFolder(std::string& path) override;

    // Scripts the next answers, first in first out.
    void QueueAnswer(bool answer) { answers_.push_back(answer); }
    // A folder answer other than -1 comes with the folder the user chose.
    void QueueGelFolderAnswer(int answer, std::string folder = {})
    {
        gelFolderAnswers_.push_back(answer);
        gelFolders_.push_back(std::move(folder));
    }

    std::vector<std::string> statusTexts;
    std::vector<AskCall> askCalls;
    int stepBarRefreshes = 0;
    std::vector<std::string> gelFolderPaths;

    bool defaultAnswer = true;
    int defaultGelFolderAnswer = -1;
    // Also hands every text to this, as the program hands what a batch run
    // would show a person to the run's protocol.
    std::function<void(const std::string&)> tell;

private:
    std::deque<bool> answers_;
    std::deque<int> gelFolderAnswers_;
    std::deque<std::string> gelFolders_;
};
