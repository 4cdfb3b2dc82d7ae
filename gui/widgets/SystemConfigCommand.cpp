/*
 * Runs the save dialog modally and hands a confirmed, non-empty path, converted to UTF-8, to
 * DumpSystemConfiguration with every section bit set, dropping the success flag it returns.
 */
#include "gui/widgets/SystemConfigCommand.h"

#include "gui/widgets/SystemConfigDump.h"

#include <wx/filedlg.h>

void OnDumpSystemConfiguration(wxWindow* parent)
{
    wxFileDialog dialog(parent, "Save system configuration", "./", "config.txt",
                        "Text file (*.txt)|*.txt|Files (*.*)|*.*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString path = dialog.GetPath();
    if (path.empty())
        return;
    DumpSystemConfiguration(std::filesystem::path(path.utf8_string()), sysconfig::kAll);
}
