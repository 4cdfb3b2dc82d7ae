#pragma once

#include "core/gel/GelImageAnalysis.h"

// Installs plain reference versions of the display-range routines (sorting
// the central window for its percentiles) while it lives, so that core tests
// load gels the way the program does without the analysis layer.
class ReferenceGelAnalysis {
public:
    ReferenceGelAnalysis();
    ~ReferenceGelAnalysis();
    ReferenceGelAnalysis(const ReferenceGelAnalysis&) = delete;
    ReferenceGelAnalysis& operator=(const ReferenceGelAnalysis&) = delete;

private:
    gelanalysis::Services previous_;
};
