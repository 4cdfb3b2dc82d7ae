#pragma once

#include <vector>

class Calibration;
class Experiment;
class Gel;

// Plain, non-owning lists of gels, and what the operations do with them.
using GelList = std::vector<Gel*>;

// Every gel of every group, in group order and gel order; the experiment and
// its groups are loaded first.
GelList CollectExperimentGels(Experiment& experiment);
// The same without loading anything: the gels of the groups that are loaded
// (or loading) now.
GelList LoadedExperimentGels(Experiment& experiment);

// Appends each gel of `other` that is not an MFA gel or is its own IPS gel,
// or every gel with `includeMfaPartners`; with `onlyNew` a gel already in the
// list is skipped.
void AddGelsToList(GelList& list, const GelList& other, bool onlyNew, bool includeMfaPartners);
// Removes the average gels (nothing is deleted).
void RemoveAverageGels(GelList& list);
// At least two gels, none an average gel.
bool HasNoAverageGels(const GelList& list);
// By puzzle fraction id, compared as byte strings; gels with equal ids keep
// their order.
void SortByPuzzleFraction(GelList& list);
// Every gel whose calibration differs from `calibration` takes (and stores)
// it.
void ApplyCalibrationToGels(const GelList& list, const Calibration& calibration);
