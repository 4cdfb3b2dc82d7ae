#include "core/gel/CalibrationAxes.h"

#include "core/gel/Calibration.h"

namespace {

// The axis fitted against the gel's x coordinate: MW (1) when the pI and MW
// positions are swapped, else pI (0). Calibration::AxisPosition tells which
// coordinate an axis uses, so a probe point answers without the setting.
bool Turned(const Calibration& calibration)
{
    CalibrationPoint probe;
    probe.x = 1.0f;
    probe.y = 2.0f;
    return calibration.AxisPosition(probe, 0) != probe.x;
}

}  // namespace

std::string GetXAxisLabel(const Calibration& calibration)
{
    if (Turned(calibration))
        return calibration.HasMwAxis() ? "MW" : "X";
    return calibration.HasIsoelectricAxis() ? "pI" : "X";
}

std::string GetYAxisLabel(const Calibration& calibration)
{
    if (Turned(calibration))
        return calibration.HasIsoelectricAxis() ? "pI" : "Y";
    return calibration.HasMwAxis() ? "MW" : "Y";
}

float GetXValue(Calibration& calibration, float x)
{
    const int axis = Turned(calibration) ? 1 : 0;
    return calibration.CountAxisPoints(axis) > 1 ? calibration.Evaluate(x, axis) : x;
}

float GetYValue(Calibration& calibration, float y)
{
    const int axis = Turned(calibration) ? 0 : 1;
    return calibration.CountAxisPoints(axis) > 1 ? calibration.Evaluate(y, axis) : y;
}

bool IsCalibrated(const Calibration& calibration)
{
    return calibration.HasIsoelectricAxis() || calibration.HasMwAxis() || calibration.HasThirdAxis();
}
