#pragma once

class Calibration;
class Experiment;

// The calibration template of an experiment: the calibration points that
// copying a gel's points fills and pasting applies to other gels. Memory
// only, kept per experiment id for the program run (no points at first).
Calibration& CalibrationTemplateOf(const Experiment& experiment);
// Empties every experiment's template (a new program run within the same
// process starts without them).
void ClearCalibrationTemplates();
