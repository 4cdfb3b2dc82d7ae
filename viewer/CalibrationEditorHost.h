#pragma once

class Gel;
class ViewSet;

// CalibrationEditorHost: what the calibration point editor needs of the gel
// view that opened it (GelView implements it): the gel, the view set whose
// views the plot centres on a point, a repaint of the view, the check item
// cmd::kShowCalibrationPoints "Show Points", and word that the editor is
// gone.
class CalibrationEditorHost {
public:
    virtual ~CalibrationEditorHost() = default;

    // The gel whose calibration is edited; null once the view shows none.
    virtual Gel* GetCalibrationGel() = 0;
    virtual ViewSet* GetCalibrationViewSet() = 0;
    virtual void RepaintCalibratedView() = 0;
    virtual void CheckShowPoints() = 0;
    // The editor was destroyed; the host forgets it.
    virtual void OnCalibrationEditorClosed() = 0;
};
