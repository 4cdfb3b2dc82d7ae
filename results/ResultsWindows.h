#pragma once

// Fills the hooks through which lower floors open the results windows:
// the gel view's pre-matching filter (cmd::kPreMatchingFilter). Called once
// at start-up.
void InstallResultsWindows();
