#include "app/Startup.h"

#include "app/Artwork.h"
#include "app/FileConfigStore.h"
#include "app/MainFrame.h"
#include "app/ShellDatabaseUi.h"
#include "app/WindowGeometry.h"
#include "gui/ScreenPlacement.h"
#include "core/database/PendingTakeBackRecord.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>

#include <wx/app.h>
#include <wx/confbase.h>
#include <wx/image.h>
#include <wx/dcclient.h>
#include <wx/frame.h>

namespace {

constexpr int kLongestSplashMs = 10000;

// The splash picture, centred on the screen above the other windows, without
// caption or time-out. Its title is never shown, but it keeps the desktop
// from naming the window after the program, as the main window is named.
class SplashWindow : public wxFrame {
public:
    SplashWindow(wxWindow* owner, const wxBitmap& picture)
        : wxFrame(owner, wxID_ANY, "Tessarune is starting", wxDefaultPosition, wxDefaultSize,
                  wxSIMPLE_BORDER | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW, "splash"),
          picture_(picture)
    {
        SetClientSize(picture_.GetSize());
        CentreOnScreen();
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            dc.DrawBitmap(picture_, 0, 0, false);
        });
        Show();
        Update();
    }

private:
    wxBitmap picture_;
};

std::unique_ptr<FileConfigStore>& CoreSettingsStore()
{
    static std::unique_ptr<FileConfigStore> store;
    return store;
}

}  // namespace

MainFrame* StartApplication(StartupParameters parameters)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
    // A settings file that is no regular file (a named pipe would hold the
    // start-up for ever) is left alone: the session works on settings in
    // memory, and the user is told.
    std::vector<std::string> notices;
    if (std::string problem = settings::SettingsFileProblem(settings::CurrentSettingsFile()); !problem.empty()) {
        std::fprintf(stderr, "tessarune: %s\n", problem.c_str());
        std::fflush(stderr);
        notices.push_back(std::move(problem));
    }
    settings::MigrateSettings(settings::EarlierSettingsFile(), settings::CurrentSettingsFile(),
                              parameters.passwordCipher);
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    if (wxTheApp) {
        wxTheApp->SetVendorName("Marvello");
        wxTheApp->SetAppName("Tessarune");
    }
    wxConfigBase& config = settings::InstallProgramSettings();
    CoreSettingsStore() = std::make_unique<FileConfigStore>(config);
    SetConfigStore(CoreSettingsStore().get());
    // Beside the settings, not beside the database: the database's disk may
    // be the full one that refused the take-back.
    PendingTakeBackRecord::SetFolder(settings::CurrentSettingsFile().parent_path());
    static ShellDatabaseUi databaseUi;
    SetDatabaseUi(&databaseUi);

    const WindowGeometry geometry = ReadWindowGeometry(config);
    auto* frame = new MainFrame("Tessarune", wxPoint(geometry.x, geometry.y),
                                wxSize(geometry.width, geometry.height), std::move(parameters.hooks));
    // A position stored on a larger screen would leave the window out of sight.
    MoveOnScreen(*frame, frame->GetPosition());

    auto* splash = new SplashWindow(frame, artwork::SplashPicture());
    if (wxTheApp)
        wxTheApp->Yield(true);  // paint the splash

    const auto started = std::chrono::steady_clock::now();
    frame->CreateMenusAndToolbars();
    const auto least = std::chrono::milliseconds(parameters.splashMilliseconds);
    const auto spent = std::chrono::steady_clock::now() - started;
    if (spent < least)
        std::this_thread::sleep_for(least - spent);
    splash->Destroy();

    frame->OnStartup(std::move(parameters.args), geometry.maximized, std::move(notices));
    return frame;
}

void StopApplication()
{
    PendingTakeBackRecord::SetFolder({});
    SetDatabaseUi(nullptr);
    SetConfigStore(nullptr);
    CoreSettingsStore().reset();
    settings::ReleaseProgramSettings();
}

int SplashMillisecondsFromEnvironment(int fallback)
{
    const char* text = std::getenv("TESSARUNE_SPLASH_MS");
    if (!text || !*text)
        return fallback;
    long value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9')
            return fallback;
        value = value * 10 + (*c - '0');
        if (value > kLongestSplashMs)
            return fallback;
    }
    return static_cast<int>(value);
}
