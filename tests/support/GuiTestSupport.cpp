#include "tests/support/GuiTestSupport.h"

#include "tests/support/GtkLogWatch.h"

#include "gui/ListMessageDialog.h"

#include <cstdlib>
#include <dlfcn.h>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>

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
        // From here on the toolkit's criticals can be counted and traced.
        GtkLogWatch::Available();
        GtkLogWatch::SetDiagnostic(DescribeUndersizedWindows);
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
    // GTK shows a tooltip for the widget under the X pointer, another window
    // that would stand in the picture as a black box: the pointer goes past
    // the window's far corner first.
    const wxSize client = window.GetClientSize();
    window.WarpPointer(client.x + 1, client.y + 1);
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
    // Window tests of one executable on two engines run at once on displays
    // of their own and may save pictures of one name: each writes a file of
    // its own and renames it, so a picture is one test's, never a mix.
    std::filesystem::path part = file;
    part += ".part" + std::to_string(wxGetProcessId());
    if (!shot.SaveFile(wxString::FromUTF8(part.string()), wxBITMAP_TYPE_PNG))
        return false;
    std::filesystem::rename(part, file, error);
    return !error;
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
    if (auto* list = dynamic_cast<ListMessageDialog*>(&dialog))
        text += ": " + list->Text();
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

namespace {

// GTK's own minimum size of a widget, found at run time (the tests have no
// GTK headers); (-1, -1) when it cannot be asked.
wxSize ToolkitMinimum(wxWindow& window)
{
    struct Requisition {
        int width;
        int height;
    };
    using PreferredSize = void (*)(void*, Requisition*, Requisition*);
    static const auto preferred = reinterpret_cast<PreferredSize>(dlsym(RTLD_DEFAULT, "gtk_widget_get_preferred_size"));
    if (preferred == nullptr || window.GetHandle() == nullptr)
        return {-1, -1};
    Requisition minimum{-1, -1};
    preferred(window.GetHandle(), &minimum, nullptr);
    return {minimum.width, minimum.height};
}

void CollectUndersized(wxWindow& window, std::string& out)
{
    // Not wxGTK's IsShown, which is false for the pages a notebook does not
    // show: GTK allocates those too.
    if (!window.wxWindowBase::IsShown())
        return;
    const wxSize size = window.GetSize();
    const wxSize minimum = ToolkitMinimum(window);
    if (!window.IsTopLevel() && (size.x < minimum.x || size.y < minimum.y)) {
        out += wxString(window.GetClassInfo()->GetClassName()).utf8_string() + " '" + window.GetName().utf8_string() + "' " +
               std::to_string(size.x) + "x" + std::to_string(size.y) + " < " + std::to_string(minimum.x) + "x" +
               std::to_string(minimum.y);
        for (wxWindow* parent = window.GetParent(); parent != nullptr; parent = parent->GetParent())
            out += " in " + wxString(parent->GetClassInfo()->GetClassName()).utf8_string() + " '" +
                   parent->GetName().utf8_string() + "'";
        out += "\n";
    }
    for (wxWindow* child : window.GetChildren())
        CollectUndersized(*child, out);
}

}  // namespace

namespace {

// The few GTK and GLib calls needed to read a label, found at run time.
struct LabelReader {
    using TypeName = const char* (*)(void*);
    using GetChildren = void* (*)(void*);
    using GetText = const char* (*)(void*);
    using GetTab = void* (*)(void*, void*);
    using GetNth = void* (*)(void*, int);
    using FreeList = void (*)(void*);
    using GetType = unsigned long (*)();
    using IsA = int (*)(void*, unsigned long);
    TypeName typeName = reinterpret_cast<TypeName>(dlsym(RTLD_DEFAULT, "g_type_name_from_instance"));
    GetChildren children = reinterpret_cast<GetChildren>(dlsym(RTLD_DEFAULT, "gtk_container_get_children"));
    GetText labelText = reinterpret_cast<GetText>(dlsym(RTLD_DEFAULT, "gtk_label_get_text"));
    GetTab tabLabel = reinterpret_cast<GetTab>(dlsym(RTLD_DEFAULT, "gtk_notebook_get_tab_label"));
    GetNth nthPage = reinterpret_cast<GetNth>(dlsym(RTLD_DEFAULT, "gtk_notebook_get_nth_page"));
    FreeList freeList = reinterpret_cast<FreeList>(dlsym(RTLD_DEFAULT, "g_list_free"));
    GetType containerType = reinterpret_cast<GetType>(dlsym(RTLD_DEFAULT, "gtk_container_get_type"));
    IsA isA = reinterpret_cast<IsA>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));

    bool Usable() const
    {
        return typeName && children && labelText && tabLabel && nthPage && freeList && containerType &&
               isA;
    }

    std::string Type(void* widget) const { return widget != nullptr ? typeName(widget) : ""; }

    // Depth-first, the first GtkLabel at or below `widget`.
    void* FindLabel(void* widget, int depth = 0) const
    {
        if (widget == nullptr || depth > 6)
            return nullptr;
        const std::string type = Type(widget);
        if (type == "GtkLabel" || type == "GtkAccelLabel")
            return widget;
        struct GList {
            void* data;
            GList* next;
            GList* prev;
        };
        auto* list = static_cast<GList*>(isA(widget, containerType()) != 0 ? children(widget) : nullptr);
        void* found = nullptr;
        for (GList* item = list; item != nullptr && found == nullptr; item = item->next)
            found = FindLabel(item->data, depth + 1);
        if (list != nullptr)
            freeList(list);
        return found;
    }
};

const LabelReader& Reader()
{
    static const LabelReader reader;
    return reader;
}

}  // namespace

std::string DisplayedText(wxWindow& window)
{
    const LabelReader& reader = Reader();
    if (!reader.Usable() || window.GetHandle() == nullptr)
        return {};
    void* label = reader.FindLabel(window.GetHandle());
    return label != nullptr ? reader.labelText(label) : std::string();
}

std::string DisplayedTabText(wxWindow& notebook, int page)
{
    const LabelReader& reader = Reader();
    if (!reader.Usable() || notebook.GetHandle() == nullptr)
        return {};
    void* child = reader.nthPage(notebook.GetHandle(), page);
    void* tab = child != nullptr ? reader.tabLabel(notebook.GetHandle(), child) : nullptr;
    void* label = reader.FindLabel(tab);
    return label != nullptr ? reader.labelText(label) : std::string();
}

bool TabShown(wxWindow& notebook, int page)
{
    using Flag = int (*)(void*);
    static const auto childVisible = reinterpret_cast<Flag>(dlsym(RTLD_DEFAULT, "gtk_widget_get_child_visible"));
    static const auto mapped = reinterpret_cast<Flag>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
    const LabelReader& reader = Reader();
    if (!reader.Usable() || childVisible == nullptr || mapped == nullptr || notebook.GetHandle() == nullptr)
        return false;
    void* child = reader.nthPage(notebook.GetHandle(), page);
    void* tab = child != nullptr ? reader.tabLabel(notebook.GetHandle(), child) : nullptr;
    return tab != nullptr && childVisible(tab) != 0 && mapped(tab) != 0;
}

std::string DescribeUndersizedWindows()
{
    std::string out;
    for (wxWindow* window : wxTopLevelWindows)
        CollectUndersized(*window, out);
    return out;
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
