/*
 * Carries the model's status texts, questions and step-bar refreshes to the main frame. A status
 * text is marked as progress or plain by the work running when it arrives, and the main frame
 * reads that mark later. Both questions hold yielding while their box is open.
 */
#include "app/GuiServices.h"

#include "app/MainFrame.h"
#include "gui/MessageBox.h"
#include "gui/Unattended.h"
#include "workspace/ExperimentPathDialog.h"
#include "core/base/ProgressScope.h"

#include <wx/statusbr.h>

GuiServices::GuiServices(MainFrame& frame) : frame_(frame) { SetMainWindow(&frame); }

void GuiServices::SetStatusText(const std::string& text)
{
    // An empty text clears the mark even while work still runs.
    showsProgressText_ = (ProgressScope::Current() != nullptr || busyWork_ > 0) && !text.empty();
    if (frame_.GetStatusBar())
        frame_.SetStatusText(wxString::FromUTF8(text), 0);
}

bool GuiServices::RunBusyWork(const std::function<bool()>& work)
{
    // The destructor lowers the count even if the work throws. A count lets calls nest: an inner
    // one goes from 1 to 2 and back to 1.
    struct Running {
        int& count;
        ~Running() { --count; }
    } running{++busyWork_};
    return work();
}

bool GuiServices::Ask(const std::string& text, bool warning, bool question)
{
    // The box must not let the running operation's loop go on underneath it.
    const YieldBlock holdYielding;
    long style = wxOK | wxICON_INFORMATION;
    if (question)
        style = wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION;
    else if (warning)
        style = wxOK | wxICON_EXCLAMATION;
    return ShowMessageBox(wxString::FromUTF8(text), kProductName, style, &frame_) != wxNO;
}

void GuiServices::RefreshStepBar() { frame_.RefreshStepBar(); }

int GuiServices::AskGelFolder(std::string& path)
{
    const YieldBlock holdYielding;
    if (IsUnattended()) {
        // No one could answer: the gel stays unread.
        ReportUnattended(kProductName, "The gel image was not found: " + path);
        return -1;
    }
    ExperimentPathDialog dialog(&frame_, path);
    return dialog.ShowAndGetPath(path);
}
