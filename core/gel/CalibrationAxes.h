#pragma once

#include <string>

class Calibration;

// The axes of a gel as a view shows them: x is pI (MW when the calibration
// is turned), y is MW (pI when turned). While an axis has no fit (one point
// or none) its label is "X" or "Y" and its value the pixel coordinate.
std::string GetXAxisLabel(const Calibration& calibration);
std::string GetYAxisLabel(const Calibration& calibration);
float GetXValue(Calibration& calibration, float x);
float GetYValue(Calibration& calibration, float y);
// Any of the three axes has more than one point.
bool IsCalibrated(const Calibration& calibration);
