#include "export/ReportFolderChooser.h"

#include "core/base/ProgressScope.h"

#include <wx/dirdlg.h>

namespace {

// GTK's folder chooser shows its message as the window title, which holds
// one line: the message's lines are joined by blanks.
wxString TitleOf(const std::string& message)
{
    std::string title;
    bool blank = false;
    for (const char c : message) {
        if (c == '\n' || c == '\r' || c == ' ' || c == '\t') {
            blank = !title.empty();
            continue;
        }
        if (blank)
            title += ' ';
        blank = false;
        title += c;
    }
    return wxString::FromUTF8(title);
}

ReportFolderChooserFunction& Replacement()
{
    static ReportFolderChooserFunction chooser;
    return chooser;
}

}  // namespace

std::optional<std::string> ChooseReportFolder(wxWindow* parent, const std::string& message, const std::string& start)
{
    if (const ReportFolderChooserFunction& chooser = Replacement())
        return chooser(parent, message, start);
    // The status dialog's events wait while the folder dialog is up.
    const YieldBlock holdYielding;
    wxDirDialog dialog(parent, TitleOf(message), wxString::FromUTF8(start), wxDD_DEFAULT_STYLE);
    if (dialog.ShowModal() != wxID_OK || dialog.GetPath().empty())
        return std::nullopt;
    return dialog.GetPath().utf8_string();
}

ReportFolderChooserFunction SetReportFolderChooser(ReportFolderChooserFunction chooser)
{
    ReportFolderChooserFunction previous = std::move(Replacement());
    Replacement() = std::move(chooser);
    return previous;
}
