/*
 * Routes the database layer's dialogs to one process-wide installed object, or to a logging
 * fallback while none is installed.
 */
#include "core/database/DatabaseUi.h"

#include "core/base/Log.h"

namespace {

class NoWaitDatabaseUi final : public DatabaseUi {
public:
    ErrorAnswer ShowDatabaseError(const std::string& message, const std::string& details, bool withTerminate) override
    {
        LogError(message + "\n" + details);
        return withTerminate ? ErrorAnswer::Ignore : ErrorAnswer::Ok;
    }

    std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return std::nullopt; }
};

// Constant-initialised, so a call made during another file's static initialisation finds null and
// gets the fallback.
constinit DatabaseUi* installed = nullptr;

}  // namespace

DatabaseUi& GetDatabaseUi()
{
    static NoWaitDatabaseUi fallback;
    return installed != nullptr ? *installed : fallback;
}

DatabaseUi* SetDatabaseUi(DatabaseUi* ui)
{
    DatabaseUi* previous = installed;
    installed = ui;
    return previous;
}
