#pragma once

// Installs the results model's routines where the core holds stand-ins for
// them (the group average intensity of superspot estimation). The
// application calls it once at start-up; tests call it to run the core
// with the real routines.
void RegisterColumnValueServices();
