#pragma once

class wxWindow;

// The Help command "Dump System Configuration..."
// (cmd::kDumpSystemConfiguration): asks for a file ("config.txt" in the
// working folder by default, confirming before an existing file is
// replaced) and writes the whole report there. Cancel or an empty name does
// nothing; the outcome is not reported.
void OnDumpSystemConfiguration(wxWindow* parent);
