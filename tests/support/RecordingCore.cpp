#include "tests/support/RecordingCore.h"

void RecordingCore::SetStatusText(const std::string& text)
{
    statusTexts.push_back(text);
}

bool RecordingCore::Ask(const std::string& text, bool warning, bool question)
{
    askCalls.push_back({text, warning, question});
    if (tell)
        tell(text);
    if (answers_.empty())
        return defaultAnswer;
    const bool answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void RecordingCore::RefreshStepBar()
{
    ++stepBarRefreshes;
}

int RecordingCore::AskGelFolder(std::string& path)
{
    gelFolderPaths.push_back(path);
    if (gelFolderAnswers_.empty())
        return defaultGelFolderAnswer;
    const int answer = gelFolderAnswers_.front();
    gelFolderAnswers_.pop_front();
    if (answer != -1)
        path = gelFolders_.front();
    gelFolders_.pop_front();
    return answer;
}
