#pragma once

// Installs the results model's routines in the core's hooks (the group
// average intensity of superspot estimation, which the core otherwise forms
// as the plain arithmetic mean). The application calls it once at start-up;
// tests call it to run the core with the results table's routines.
void RegisterColumnValueServices();
