#pragma once

#include "app/ProgramSettings.h"
#include "app/ShellHooks.h"

#include <string>
#include <vector>

class MainFrame;

// What the start-up of the program takes from its process.
struct StartupParameters {
    std::vector<std::string> args;    // the process arguments, program file first
    int splashMilliseconds = 2000;    // least time the splash shows (tests: 0)
    settings::PasswordCipher passwordCipher;
    ShellHooks hooks = DefaultShellHooks();
};

// The start-up sequence: image handlers, settings migration, random seed,
// settings file, the database layer's windows, window geometry, the main frame
// built under the splash, and the frame's own start-up (database, batch
// file). Returns the main frame, shown; wxWidgets owns it.
MainFrame* StartApplication(StartupParameters parameters);

// The end: the settings go after the main frame (they are written on every
// change; this only releases them).
void StopApplication();

// Reads TESSARUNE_SPLASH_MS: a whole number of milliseconds up to 10000;
// anything else gives `fallback`.
int SplashMillisecondsFromEnvironment(int fallback);
