#pragma once

#include <wx/bitmap.h>

// The spot cutter wizard's picture beside its pages: a stained gel on the
// cutter's stage, the cutting head over one of its spots, and the sample
// plate that takes the cut spots. Drawn here, 120 x 280 pixels.
wxBitmap SpotCutterWizardBitmap();
