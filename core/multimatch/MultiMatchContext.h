#pragma once

#include <string>
#include <vector>

class Experiment;
class GelGroup;
class JournaledExperiment;
class PairMatch;

// MultiMatchContext: what a multi-match and its superspots need of the
// experiment whose gels they compare, beyond what its pair matches have of it
// (MatchContext: the match matrix, the open database, loading the groups,
// finding a gel) and its gels (GelContext: the settings). The experiment
// implements it; the multimatch topic lies below the experiment and never
// includes it.
class MultiMatchContext {
public:
    // The experiment as its journal knows it: its core and services, its
    // database id, whether it is in MFA mode or built from others.
    virtual JournaledExperiment& MultiMatchJournal() = 0;
    // The group's position in the experiment, or -1.
    virtual int MultiMatchGroupIndex(const GelGroup* group) = 0;
    virtual std::string MultiMatchGroupName(const GelGroup& group) const = 0;
    // Every pair match of the matrix whose two gels both carry that MFA
    // index.
    virtual std::vector<PairMatch*> MultiMatchMfaMatches(int mfaIndex) = 0;
    // The experiment window shows database ids in its titles, and so in
    // superspot ids.
    virtual bool ShowsMultiMatchIds() const = 0;

protected:
    ~MultiMatchContext() = default;
};

// How the multimatch topic finds the context of the experiment a multi-match
// keeps: the experiment installs the conversion when its first object is
// made. A multi-match built among the experiment's members looks it up when
// it is used, not while it is built.
using MultiMatchContextOfExperiment = MultiMatchContext* (*)(Experiment* experiment);
void InstallMultiMatchContextOf(MultiMatchContextOfExperiment conversion);
// The experiment's context, or null (no experiment).
MultiMatchContext* MultiMatchContextOf(Experiment* experiment);
