#include "tests/support/GuiTestSupport.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/debug.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

namespace testgui {
namespace {

constexpr int kModalWatchdogMs = 60000;

std::deque<ModalAnswer>& Answers()
{
    static std::deque<ModalAnswer> answers;
    return answers;
}

// Fails the test on an unexpected modal dialog; runs the queued answer on an
// expected one.
class ModalGuard : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override
    {
        if (Answers().empty()) {
            ADD_FAILURE() << "unexpected modal dialog: " << DescribeDialog(*dialog);
            return wxID_CANCEL;
        }
        ModalAnswer answer = std::move(Answers().front());
        Answers().pop_front();
        const int result = answer(*dialog);
        if (result == wxID_NONE)
            StartWatchdog(dialog);
        return result;
    }

    void Exit(wxDialog*) override
    {
        if (watchdog_)
            watchdog_->Stop();
    }

private:
    void StartWatchdog(wxDialog* dialog)
    {
        watchdog_ = std::make_unique<wxTimer>();
        watchdog_->Bind(wxEVT_TIMER, [dialog](wxTimerEvent&) {
            ADD_FAILURE() << "modal dialog left running: " << DescribeDialog(*dialog);
            dialog->EndModal(wxID_ABORT);
        });
        watchdog_->StartOnce(kModalWatchdogMs);
    }

    std::unique_ptr<wxTimer> watchdog_;
};

// A failed assertion of wxWidgets would open a modal dialog: fail the test.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE() << "wxWidgets assertion " << cond.utf8_string() << " failed in " << func.utf8_string() << " ("
                  << file.utf8_string() << ":" << line << "): " << msg.utf8_string();
}

}  // namespace

bool EnsureWx()
{
    static const bool ok = [] {
        static int argc = 1;
        static char name[] = "tessarune-tests";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp());
        if (!wxEntryStart(argc, argv))
            return false;
        wxSetAssertHandler(FailOnAssert);
        return wxTheApp != nullptr && wxTheApp->CallOnInit();
    }();
    return ok;
}

void ProcessPendingEvents()
{
    if (!wxTheApp)
        return;
    wxTheApp->ProcessPendingEvents();
    while (wxTheApp->Pending())
        wxTheApp->Dispatch();
    wxTheApp->ProcessIdle();
}

namespace {

// wxWidgets shows logged errors (a file it could not read, say) in a modal
// box at the next idle time, which may fall into a later test's modal loop
// and take that test's answer: the order of the tests would decide what
// they see. Tests log to stderr instead, whatever target the code under
// test installed.
void KeepLogOffTheScreen()
{
    if (dynamic_cast<wxLogStderr*>(wxLog::GetActiveTarget()) != nullptr)
        return;
    delete wxLog::SetActiveTarget(new wxLogStderr());
}

}  // namespace

void InstallModalGuard()
{
    KeepLogOffTheScreen();
    static ModalGuard* guard = [] {
        auto* g = new ModalGuard();  // lives for the process, like the hook list
        g->Register();
        return g;
    }();
    (void)guard;
}

void Settle(wxWindow& window)
{
    std::unique_ptr<wxEventLoop> loop;
    std::unique_ptr<wxEventLoopActivator> active;
    if (wxEventLoopBase::GetActive() == nullptr) {
        loop = std::make_unique<wxEventLoop>();
        active = std::make_unique<wxEventLoopActivator>(loop.get());
    }
    for (int i = 0; i < 8; ++i) {
        ProcessPendingEvents();
        window.Update();
        wxMilliSleep(15);
    }
}

bool SaveScreenshot(wxWindow& window, const std::string& name)
{
    const char* folder = std::getenv("TESSARUNE_TEST_OUTPUT");
    if (folder == nullptr || *folder == '\0')
        return false;
    // GTK paints from its main loop, which runs only while an event loop is
    // active: a window shown outside a modal dialog needs one here.
    std::unique_ptr<wxEventLoop> loop;
    std::unique_ptr<wxEventLoopActivator> active;
    if (wxEventLoopBase::GetActive() == nullptr) {
        loop = std::make_unique<wxEventLoop>();
        active = std::make_unique<wxEventLoopActivator>(loop.get());
    }
    // The X server shows a window only after it was mapped and painted;
    // taken earlier, the picture holds what an earlier test left there.
    window.Raise();
    for (int i = 0; i < 20; ++i) {
        ProcessPendingEvents();
        window.Update();
        wxMilliSleep(20);
    }
    ProcessPendingEvents();
    // The window's own surface rather than the screen's: cairo keeps its
    // first copy of the root window, so later pictures of the screen repeat
    // what an earlier test showed.
    const wxSize size = window.GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return false;
    wxBitmap shot(size.x, size.y, 24);
    {
        wxClientDC client(&window);
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, size.x, size.y, &client, 0, 0);
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path file = std::filesystem::path(folder) / (name + ".png");
    return shot.SaveFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG);
}

void ExpectModal(ModalAnswer answer) { Answers().push_back(std::move(answer)); }

void AnswerNextModal(int id, std::string* seen)
{
    ExpectModal([id, seen](wxDialog& dialog) {
        if (seen)
            *seen = DescribeDialog(dialog);
        return id;
    });
}

std::size_t UnusedModalAnswers() { return Answers().size(); }

void ClearModalAnswers() { Answers().clear(); }

std::string DescribeDialog(wxDialog& dialog)
{
    if (auto* folders = dynamic_cast<wxDirDialogBase*>(&dialog))
        return folders->GetMessage().utf8_string();  // GTK keeps its title in the native dialog
    if (auto* files = dynamic_cast<wxFileDialogBase*>(&dialog))
        return files->GetMessage().utf8_string();  // likewise
    std::string text = dialog.GetTitle().utf8_string();
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(&dialog))
        text += ": " + box->GetMessage().utf8_string();
    return text;
}

void Click(wxWindow& button)
{
    wxCommandEvent event(wxEVT_BUTTON, button.GetId());
    event.SetEventObject(&button);
    button.GetEventHandler()->ProcessEvent(event);
}

void SendMouse(wxWindow& window, int type, int x, int y)
{
    wxMouseEvent event(static_cast<wxEventType>(type));
    event.SetPosition(wxPoint(x, y));
    event.SetEventObject(&window);
    if (type == wxEVT_LEFT_DOWN)
        event.SetLeftDown(true);
    window.GetEventHandler()->ProcessEvent(event);
}

void SendMenuCommand(wxWindow& window, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(&window);
    window.GetEventHandler()->ProcessEvent(event);
}

void DestroyTopLevelWindows()
{
    for (int round = 0; round < 20 && !wxTopLevelWindows.empty(); ++round) {
        for (wxWindow* window : wxTopLevelWindows) {
            if (!window->IsBeingDeleted())
                window->Destroy();
        }
        ProcessPendingEvents();
    }
}

ModalAnswer RunModalThen(std::function<void(wxDialog&)> action)
{
    return [action](wxDialog& dialog) {
        dialog.CallAfter([&dialog, action] { action(dialog); });
        return wxID_NONE;
    };
}

void SelectListRow(wxListCtrl& list, long row)
{
    list.SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    wxListEvent selected(wxEVT_LIST_ITEM_SELECTED, list.GetId());
    selected.SetEventObject(&list);
    selected.m_itemIndex = row;
    list.GetEventHandler()->ProcessEvent(selected);
}

}  // namespace testgui
