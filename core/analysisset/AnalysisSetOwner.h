#pragma once

#include "core/journal/JournaledExperiment.h"

class Experiment;
class Gel;

// AnalysisSetOwner: what an experiment's analysis sets need of it, given to
// their list when the experiment makes it: the journal's view of the
// experiment (core, database, id) and its gels by source. Experiment
// implements it, so the sets do not include the experiment they belong to.
class AnalysisSetOwner : public JournaledExperiment {
public:
    // The gel of a source experiment with that id, or null.
    virtual Gel* FindGelBySource(int sourceExperimentId, int gelId) = 0;
    // The experiment itself, for the windows that reach it through its sets.
    virtual Experiment* AsExperiment() = 0;
};
