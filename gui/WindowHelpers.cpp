/*
 * Gives the windows their shared helpers: starting the desktop's opener, showing popups and file
 * choosers, small changes to windows, and the test of whether background work may run now. The
 * launcher, the popup presenter and the file chooser each sit in a replaceable std::function held
 * by a local static; its setter swaps in a new one and returns the old, so a caller can put it
 * back. The launcher slot starts out filled, while the other two start empty, which selects the
 * wxWidgets dialog or menu. IsBetweenCommands draws on separate state: the progress scope, a hook
 * that lists modal dialogs, and the running event loop.
 */
#include "gui/WindowHelpers.h"

#include "gui/WindowConstants.h"
#include "core/base/ProgressScope.h"
#include "core/helpers/ChildEnvironment.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace {

bool IsWebAddress(const std::string& address)
{
    const auto hasScheme = [&](std::string_view scheme) {
        if (address.size() <= scheme.size())
            return false;
        for (std::size_t i = 0; i < scheme.size(); ++i) {
            // Only the address is lowered, so the scheme literals must be written in lower case.
            // The cast is needed because tolower is undefined for negative char values.
            if (std::tolower(static_cast<unsigned char>(address[i])) != scheme[i])
                return false;
        }
        return true;
    };
    return hasScheme("http://") || hasScheme("https://");
}

// The path of a program found in $PATH, or empty.
std::string FindInPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty entry, as in "/bin::/usr/bin", conventionally means the current directory;
        // skipping it keeps the opener from being taken from there.
        if (dir.empty())
            continue;
        const std::filesystem::path candidate = std::filesystem::path(dir) / program;
        // With an error code, a directory that cannot be examined counts as no match instead of
        // throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec))
            return candidate.string();
    }
    return {};
}

bool LaunchWithXdgOpen(const std::string& address)
{
    const std::string opener = FindInPath("xdg-open");
    if (opener.empty())
        return false;
    // An argument vector: the address is never read by a shell.
    const wxString program = wxString::FromUTF8(opener);
    const wxString argument = wxString::FromUTF8(address);
    // The array holds pointers into program and argument, so both must be named variables that
    // outlive the wxExecute call. The null ends the list.
    const wchar_t* argv[] = {program.wc_str(), argument.wc_str(), nullptr};
    // The opener and whatever it starts get the environment without the
    // program's secrets.
    wxExecuteEnv environment;
    for (const std::string& entry : ChildProcessEnvironment()) {
        // Splits at the first '=' only: "A=b=c" gives the name "A" and the value "b=c". An entry
        // without '=' or with nothing before it is left out.
        const std::size_t equals = entry.find('=');
        if (equals != std::string::npos && equals > 0) {
            const wxString name = wxString::FromUTF8(entry.substr(0, equals));
            environment.env[name] = wxString::FromUTF8(entry.substr(equals + 1));
        }
    }
    // An empty map would mean "this process's environment" to wxExecute.
    if (environment.env.empty())
        environment.env["PATH"] = "/usr/bin:/bin";
    // An asynchronous start returns the process id, or 0 on failure. True therefore means that the
    // opener was started, not that it managed to open the address.
    return wxExecute(argv, wxEXEC_ASYNC, nullptr, &environment) > 0;
}

UrlLauncher& CurrentLauncher()
{
    static UrlLauncher launcher = LaunchWithXdgOpen;
    return launcher;
}

}  // namespace

bool ShellOpen(const std::string& address)
{
    if (!IsWebAddress(address))
        return false;
    const UrlLauncher& launch = CurrentLauncher();
    // An empty launcher can be set, and calling an empty std::function throws, hence the test
    // first.
    return launch && launch(address);
}

bool OpenGeneratedFile(const std::filesystem::path& file)
{
    std::error_code ec;
    // On Linux an absolute path begins with a slash, so the opener cannot take it for an option.
    // The error code turns a failed lookup into a plain refusal.
    if (!file.is_absolute() || !std::filesystem::is_regular_file(file, ec))
        return false;
    const UrlLauncher& launch = CurrentLauncher();
    return launch && launch(file.string());
}

UrlLauncher SetUrlLauncher(UrlLauncher launcher)
{
    // The moved-from slot has an unspecified value until the next line assigns it. Setting an
    // empty launcher does not bring back xdg-open: ShellOpen and OpenGeneratedFile then return
    // false.
    UrlLauncher previous = std::move(CurrentLauncher());
    CurrentLauncher() = std::move(launcher);
    return previous;
}

namespace {

PopupPresenter& CurrentPresenter()
{
    static PopupPresenter presenter;
    return presenter;
}

}  // namespace

bool PopupMenuAt(wxWindow& window, wxMenu& menu, const wxPoint& point)
{
    // A copy: the presenter may replace itself while it runs.
    if (const PopupPresenter present = CurrentPresenter())
        return present(window, menu, point);
    // wxWidgets updates the items, tracks the menu modally and routes the
    // chosen command to the window.
    return window.PopupMenu(&menu, point);
}

PopupPresenter SetPopupPresenter(PopupPresenter presenter)
{
    PopupPresenter previous = std::move(CurrentPresenter());
    CurrentPresenter() = std::move(presenter);
    return previous;
}

void UpdateWindowNow(wxWindow& window) { window.Update(); }

void HideAutohideDialogs()
{
    for (wxWindow* top : wxTopLevelWindows) {
        // Destroy normally only queues a top-level window for deletion, so the list can be walked
        // meanwhile. Windows already queued by an earlier call are passed over.
        if (top->GetName() == "autohide_dialog" && !top->IsBeingDeleted())
            top->Destroy();
    }
}

wxWindow* SetStandardFont(wxWindow* window)
{
    if (window)
        window->SetFont(window_constants::StandardBoldFont());
    return window;
}

wxBitmap& SetGreyMask(wxBitmap& bitmap)
{
    // A mask can only be attached to a valid bitmap, which then owns it; an invalid one is
    // returned unchanged.
    if (bitmap.IsOk())
        bitmap.SetMask(new wxMask(bitmap, wxColour(192, 192, 192)));
    return bitmap;
}

void BindCloseWindowCommand(wxWindow& window, int id)
{
    // Capturing the window by reference is sound because the handlers are bound to that same
    // window and go away with it.
    const auto close = [&window](wxCommandEvent&) { window.Close(false); };
    window.Bind(wxEVT_MENU, close, id);
    window.Bind(wxEVT_BUTTON, close, id);
}

namespace {

FilesToOpenChooser& CurrentFilesToOpenChooser()
{
    static FilesToOpenChooser chooser;
    return chooser;
}

}  // namespace

FilesToOpenChooser SetFilesToOpenChooser(FilesToOpenChooser chooser)
{
    FilesToOpenChooser previous = std::move(CurrentFilesToOpenChooser());
    CurrentFilesToOpenChooser() = std::move(chooser);
    return previous;
}

std::vector<std::string> ChooseFilesToOpen(wxWindow* parent, const std::string& title, const std::string& wildcard,
                                           long extraStyle)
{
    // A chooser that was set receives only the title and wildcard; the parent and the extra style
    // play no part then.
    if (const FilesToOpenChooser& chooser = CurrentFilesToOpenChooser())
        return chooser(title, wildcard);
    wxFileDialog chooser(parent, wxString::FromUTF8(title), wxEmptyString, wxEmptyString, wxString::FromUTF8(wildcard),
                         wxFD_OPEN | wxFD_MULTIPLE | extraStyle);
    std::vector<std::string> files;
    if (chooser.ShowModal() != wxID_OK)
        return files;
    wxArrayString paths;
    // GetPaths is the call that goes with wxFD_MULTIPLE; GetPath is meant for single selection.
    chooser.GetPaths(paths);
    for (const wxString& path : paths)
        files.push_back(path.utf8_string());
    return files;
}

std::string ChooseFileToOpen(wxWindow* parent, const std::string& title, const std::string& wildcard)
{
    if (const FilesToOpenChooser& chooser = CurrentFilesToOpenChooser()) {
        const std::vector<std::string> files = chooser(title, wildcard);
        // No files from the chooser is treated like a cancelled dialog.
        return files.empty() ? std::string() : files.front();
    }
    wxFileDialog dialog(parent, wxString::FromUTF8(title), wxEmptyString, wxEmptyString, wxString::FromUTF8(wildcard),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath().utf8_string() : std::string();
}

namespace {

// The modal dialogs open now. A dialog that another hook answered without
// showing it gets no Exit call; it is dropped once it is destroyed, which
// the weak reference sees.
class ModalDialogWatch : public wxModalDialogHook {
public:
    bool AnyOpen()
    {
        // Destroyed dialogs are cleared out at the moment of asking; a stale entry would otherwise
        // make the answer true for good.
        std::erase_if(open_, [](const wxWeakRef<wxDialog>& dialog) { return !dialog; });
        return !open_.empty();
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        open_.emplace_back(dialog);
        // wxID_NONE lets the dialog appear as usual; another value would become the result of
        // ShowModal without showing it.
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        const auto found = std::find_if(open_.begin(), open_.end(),
                                        [dialog](const wxWeakRef<wxDialog>& d) { return d.get() == dialog; });
        // A dialog that was already open when the hook was registered has no entry, so finding
        // none is normal.
        if (found != open_.end())
            open_.erase(found);
    }

private:
    std::vector<wxWeakRef<wxDialog>> open_;
};

ModalDialogWatch& Watch()
{
    // Lives for the process, like wxWidgets' list of hooks.
    static ModalDialogWatch* watch = [] {
        auto* w = new ModalDialogWatch();
        w->Register();
        return w;
    }();
    return *watch;
}

}  // namespace

void WatchModalDialogs()
{
    static_cast<void>(Watch());  // registering is all that is wanted here
}

bool IsBetweenCommands()
{
    // The test of wxTheApp has to come before GetMainLoop is called on it below. Watch() registers
    // the hook if nothing has done so yet.
    if (ProgressScope::Current() != nullptr || wxTheApp == nullptr || Watch().AnyOpen())
        return false;
    wxEventLoopBase* running = wxEventLoopBase::GetActive();
    // During a yield, events are handled while the code that yielded is still on the stack, even
    // though the loop itself may be the main one.
    if (running != nullptr && running->IsYielding())
        return false;
    // Tests drive the windows from loops of their own and have no main loop.
    wxEventLoopBase* main = wxTheApp->GetMainLoop();
    // A nested loop makes the two pointers differ. With a main loop present but none active, the
    // answer is false.
    return main == nullptr || running == main;
}
