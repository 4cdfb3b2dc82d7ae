// The desktop opener as the program starts it: a stand-in xdg-open early on
// PATH writes the environment it was given, which must not carry the
// database password.
#include "gui/WindowHelpers.h"

#include "tests/app/ScopedEnv.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestEnv.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

class ShellOpenChildGui : public GuiTest {};

// The password may come from TESSARUNE_DB_PASSWORD so that it need not
// stand on a command line; xdg-open (and the browser it starts) used to
// inherit it with the rest of the environment.
TEST_F(ShellOpenChildGui, TheOpenerGetsTheEnvironmentWithoutTheDatabasePassword)
{
    testenv::TempDir dir;
    const fs::path seen = dir / "environment.txt";
    const fs::path opener = dir.WriteFile("bin/xdg-open", "#!/bin/sh\nenv > \"$TQ_SEEN.part\"\n"
                                                          "echo \"$1\" >> \"$TQ_SEEN.part\"\n"
                                                          "mv \"$TQ_SEEN.part\" \"$TQ_SEEN\"\n");
    fs::permissions(opener, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    const ScopedEnv searchPath{"PATH", (dir / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")};
    const ScopedEnv password{"TESSARUNE_DB_PASSWORD", "s3cret"};
    const ScopedEnv mark{"TQ_SEEN", seen.string()};

    // The program's own launcher, not a test's recorder.
    const UrlLauncher launcher = SetUrlLauncher({});
    SetUrlLauncher(launcher);
    ASSERT_TRUE(launcher);
    ASSERT_TRUE(launcher("https://example.org/a?b=c"));
    // The child runs on its own; wait for what it wrote (a minute at most).
    for (int i = 0; i < 1200 && !fs::exists(seen); ++i) {
        testgui::ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ifstream in(seen);
    std::stringstream text;
    text << in.rdbuf();
    const std::string environment = text.str();
    ASSERT_NE(environment.find("TQ_SEEN=" + seen.string() + "\n"), std::string::npos) << environment;
    EXPECT_NE(environment.find("\nhttps://example.org/a?b=c\n"), std::string::npos) << "the one argument";
    EXPECT_EQ(environment.find("TESSARUNE_DB_PASSWORD"), std::string::npos);
    EXPECT_EQ(environment.find("s3cret"), std::string::npos);
}

}  // namespace
