#pragma once

#include "core/base/ServiceSlot.h"

class Gel;
class SpotOutline;

// What the core's spot services need of the spot editing in the analysis
// layer, which installs it at start-up (tests install their own).
struct SpotEditingServices {
    // Redraws an outline as a filled mask with a margin and traces it again;
    // without it the outline stays as drawn.
    void (*normalizeOutline)(SpotOutline& outline) = nullptr;
    // Adds one new spot with the outline at (x, y) on the gel and on the gels
    // linked to it, joins them by hand vectors and stores them; without it no
    // spot is added (false).
    bool (*addSpotToGels)(Gel& gel, float x, float y, const SpotOutline& outline) = nullptr;
};

ServiceSlot<SpotEditingServices>& GetSpotEditingServices();
