#pragma once

#include "core/database/DatabaseUi.h"

// The database layer's windows, carried out by the shell: the "Database
// Error" dialog (owned by the window that owns dialogs) and the folder
// chooser. While a dialog shows, the running operation does not yield. During
// an unattended run nothing is shown: the error goes to stderr and the batch
// protocol and is answered Ignore (OK without Terminate), and a folder choice
// is cancelled.
class ShellDatabaseUi : public DatabaseUi {
public:
    ErrorAnswer ShowDatabaseError(const std::string& message, const std::string& details,
                                  bool withTerminate) override;
    std::optional<std::string> ChooseFolder(const std::string& message, const std::string& startFolder) override;
    bool Unattended() const override;
};
