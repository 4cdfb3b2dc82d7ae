/*
 * Turns requests of the database layer into modal dialogs, or into immediate answers when the run
 * is unattended. Both requests check for that first and return before a window is built; otherwise
 * they hold yielding, run the dialog and translate its result for the caller.
 */
#include "app/ShellDatabaseUi.h"

#include "app/DatabaseErrorDialog.h"
#include "gui/MessageBox.h"
#include "gui/Unattended.h"
#include "core/base/ProgressScope.h"

#include <wx/dirdlg.h>

DatabaseUi::ErrorAnswer ShellDatabaseUi::ShowDatabaseError(const std::string& message, const std::string& details,
                                                           bool withTerminate)
{
    if (IsUnattended()) {
        // With Terminate the box is a question ("Terminate application?"):
        // like every question of a run, its protocol names the answer taken.
        std::string text = message + (details.empty() ? "" : "\n" + details);
        // For message "A" and details "B" the report reads "A", "B" and "Answered: Ignore" on
        // three lines; without Terminate the last is left out.
        if (withTerminate)
            text += "\nAnswered: Ignore";
        ReportUnattended("Database Error", text);
        return withTerminate ? ErrorAnswer::Ignore : ErrorAnswer::Ok;
    }
    // Declared before the dialog and so destroyed after it: the hold lasts until the window is
    // gone.
    const YieldBlock holdYielding;
    DatabaseErrorDialog dialog(GetDialogParent(nullptr), wxString::FromUTF8(message), wxString::FromUTF8(details),
                               withTerminate);
    switch (dialog.ShowModal()) {
    case DatabaseErrorDialog::kTerminateId:
        return ErrorAnswer::Terminate;
    case DatabaseErrorDialog::kOkId:
        return ErrorAnswer::Ok;
    default:
        return ErrorAnswer::Ignore;  // Ignore, the close box, Escape
    }
}

std::optional<std::string> ShellDatabaseUi::ChooseFolder(const std::string& message, const std::string& startFolder)
{
    if (IsUnattended()) {
        ReportUnattended(kProductName, message);
        return std::nullopt;
    }
    const YieldBlock holdYielding;
    wxDirDialog dialog(GetDialogParent(nullptr), wxString::FromUTF8(message), wxString::FromUTF8(startFolder),
                       wxDD_DEFAULT_STYLE);
    // An empty path counts as a cancel, so a returned folder is never an empty text.
    if (dialog.ShowModal() != wxID_OK || dialog.GetPath().empty())
        return std::nullopt;
    return dialog.GetPath().utf8_string();
}

bool ShellDatabaseUi::Unattended() const
{
    return IsUnattended();
}
