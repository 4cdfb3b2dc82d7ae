#pragma once

#include <functional>

class ExperimentCommandTarget;
class wxWindow;

// cmd::kSpotCutterWizard: opens the spot cutter wizard for the one selected
// gel of the experiment window, once its spots are detected (step 103 or
// later); else tells the user "No spots detected!" or "Please select on
// gel!". The wizard asks `activeWindow` for the selection whenever it needs
// it.
void OpenSpotCutterWizard(wxWindow* mainWindow, ExperimentCommandTarget& window,
                          std::function<ExperimentCommandTarget*()> activeWindow);

// Installs the "Spot Picker" page of the experiment windows.
void RegisterSpotPickerPage();
