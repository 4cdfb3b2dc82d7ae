#pragma once

// Installs what the lower layers reach through registries filled at start-up:
// the scan-file readers, the image analysis, the results table's batch
// routines and column values, the metadata services and windows, and the
// windows of gel views and of the results. The program's start-up calls it
// before the main frame is built; so does every test that starts the program
// through StartApplication, so that it runs with the program's own services.
void InstallProgramServices();
