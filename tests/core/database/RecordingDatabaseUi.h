#pragma once

#include "core/database/DatabaseUi.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// A DatabaseUi that records every dialog and answers from a script: error
// dialogs with `errorAnswer` (Ignore; OK for a dialog without Terminate),
// folder choices from a queue and then "cancelled".
class RecordingDatabaseUi : public DatabaseUi {
public:
    struct ErrorDialog {
        std::string message;
        std::string details;
        bool withTerminate = false;
    };

    ErrorAnswer ShowDatabaseError(const std::string& message, const std::string& details, bool withTerminate) override
    {
        errors.push_back({message, details, withTerminate});
        if (onError)
            onError();
        if (!withTerminate)
            return ErrorAnswer::Ok;
        return errorAnswer;
    }

    std::optional<std::string> ChooseFolder(const std::string& message, const std::string& startFolder) override
    {
        folderQuestions.push_back(message + "|" + startFolder);
        if (folders.empty())
            return std::nullopt;
        std::string f = folders.front();
        folders.pop_front();
        return f;
    }

    std::vector<ErrorDialog> errors;
    std::vector<std::string> folderQuestions;
    std::deque<std::string> folders;
    ErrorAnswer errorAnswer = ErrorAnswer::Ignore;
    // Runs when an error is shown, after it was recorded (as the person
    // reading the box may act meanwhile).
    std::function<void()> onError;
};
