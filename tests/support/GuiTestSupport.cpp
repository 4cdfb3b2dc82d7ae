#include "tests/support/GuiTestSupport.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/debug.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/dirdlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/toplevel.h>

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

void InstallModalGuard()
{
    static ModalGuard* guard = [] {
        auto* g = new ModalGuard();  // lives for the process, like the hook list
        g->Register();
        return g;
    }();
    (void)guard;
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

void SaveScreenshot(wxWindow& window, const std::string& name)
{
    const char* folder = std::getenv("TESSARUNE_TEST_OUTPUT");
    if (folder == nullptr || *folder == '\0')
        return;
    // GTK paints from its main loop, which runs only while an event loop is
    // active: a window shown outside a modal dialog needs one here.
    std::unique_ptr<wxEventLoop> loop;
    std::unique_ptr<wxEventLoopActivator> active;
    if (wxEventLoopBase::GetActive() == nullptr) {
        loop = std::make_unique<wxEventLoop>();
        active = std::make_unique<wxEventLoopActivator>(loop.get());
    }
    window.Raise();
    // The X server maps and GTK paints on its frame clock: give them a
    // moment, with the events running, before reading the window.
    for (int i = 0; i < 15; ++i) {
        ProcessPendingEvents();
        window.Update();
        wxMilliSleep(20);
    }
    // The window's own surface rather than the root window's: the latter can
    // lag behind what GTK has drawn.
    const wxSize size = window.GetClientSize();
    wxBitmap shot(size.x, size.y, 24);
    {
        wxClientDC client(&window);
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, size.x, size.y, &client, 0, 0);
    }
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = std::filesystem::path(folder) / (name + ".png");
    EXPECT_TRUE(shot.SaveFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG)) << file;
}

}  // namespace testgui
