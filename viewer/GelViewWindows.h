#pragma once

// Fills the gel view's window hooks (GetGelViewWindowHooks): tool 103 puts
// a 3-D window in the place of the view's canvas and flattens it again,
// cmd::kHistogram shows the histogram dialog of the view's gel (created once
// per view and kept), a Shift click marks the histogram, and
// cmd::kEditCalibrationPoints / cmd::kAddCalibrationPoint open the program's
// one calibration point editor. Called once at start-up.
void InstallGelViewWindows();
