#pragma once

#include "core/base/Image16.h"

// The disc median of small radii (1 to 3: 9, 21 or 37 values) by a selection
// network over 16 neighbouring pixels at once, with the processor's 256-bit
// minimum and maximum of 16-bit lanes. The network is Batcher's odd-even
// merge sort of 64 wires with the values on the middle wires, the wires
// below taken as smaller and those above as larger than any value; every
// comparator whose result cannot reach the median's wire is left out (224
// of 543 remain for radius 3). The value is the disc's median, exactly as
// the histogram filter finds it, at a tenth of the cost.

// Whether MedianRowsByNetwork serves the radius and a target this wide on
// this processor (it needs AVX2 and 16 target columns).
bool MedianNetworkFits(int radius, int targetColumns);

// Target rows [firstRow, endRow) of the disc median of `source` into
// `target`, sized as the disc filters size it. Only where MedianNetworkFits.
void MedianRowsByNetwork(const Image16& source, Image16& target, int radius, int firstRow, int endRow);
