#pragma once

#include <vector>

class Gel;
class MultiMatch;
class wxWindow;

// The main window's "Replicate Quality Test...": asks for the parameters in
// the "All spots confidence statistic" dialog (owned by `parent`, the main
// window), computes the minimal significant regulation factor of the first
// two gels over the superspots of `match` (the match data the user looks at)
// and shows the result with its derivation in a box whose value can be
// copied.
//
// Nothing happens without match data or with fewer than two gels; a match
// without superspots, or a statistic that cannot be computed, is told in a
// message box.
void RunReplicateQualityTest(wxWindow* parent, MultiMatch* match, const std::vector<Gel*>& gels);
