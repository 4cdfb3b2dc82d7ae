#pragma once

#include "core/helpers/GroupColour.h"

// The three colours that sets of regulation factors take in turn: the first
// call gives cyan, then magenta, then orange, then cyan again. The counter is
// process-wide so that sets made in different windows still alternate.
RgbColour NextRegulationColour();
